# Shared helpers: every folder declares its library, tests and benchmarks with these,
# so the compile flags and output folders stay the same everywhere.

set(BRIMVALE_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ 12 at -O3 reports std::string's own copies as overlapping (a known false positive of
    # -Wrestrict in libstdc++ 12); it would fail every Release build.
    list(APPEND BRIMVALE_WARNINGS -Wno-restrict)
endif()

# brimvale_library(NAME SOURCES <files> [DEPS <targets>])
# No library may reach itself through its dependencies (checked after every folder was added).
function(brimvale_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${BRIMVALE_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY BRIMVALE_LIBRARIES ${name})
endfunction()

# brimvale_test(NAME SOURCES <files> [DEPS <targets>])
# One GoogleTest binary per folder; CTest sees every case on its own.
function(brimvale_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(${name} PRIVATE ${BRIMVALE_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "BRIMVALE_ASSETS=${PROJECT_SOURCE_DIR}/assets")
endfunction()

# brimvale_benchmark(NAME SOURCES <files> [DEPS <targets>])
function(brimvale_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${BRIMVALE_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# Adds every folder below `root` that holds a CMakeLists.txt, so each area owns its own
# build file and nobody edits a shared list to add one.
function(brimvale_add_subfolders root)
    file(GLOB_RECURSE lists FOLLOW_SYMLINKS CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
    list(SORT lists)
    foreach(list_file ${lists})
        get_filename_component(dir ${list_file} DIRECTORY)
        add_subdirectory(${dir})
    endforeach()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/library_cycles.cmake)
