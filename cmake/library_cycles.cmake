# Finds a cycle among the project's libraries: a library that, through the libraries it links,
# ends up linking itself. Static libraries in a cycle still link (CMake repeats them), so nothing
# else would notice one; the configure step fails on it instead.
#
# brimvale_find_library_cycle(<out> <libraries>...) reads each library's dependencies from the
# variable BRIMVALE_DEPS_<library> (names that are not in <libraries> are ignored) and sets
# <out> to one cycle written "a -> b -> a", or to "" when there is none.

function(_brimvale_visit_library library trail)
    get_property(done GLOBAL PROPERTY _brimvale_done_${_brimvale_search}_${library})
    if(BRIMVALE_CYCLE OR done)
        return()
    endif()
    list(FIND trail ${library} at)
    if(at GREATER_EQUAL 0)
        list(SUBLIST trail ${at} -1 loop)
        list(APPEND loop ${library})
        list(JOIN loop " -> " text)
        set(BRIMVALE_CYCLE "${text}" PARENT_SCOPE)
        return()
    endif()
    list(APPEND trail ${library})
    foreach(dependency IN LISTS BRIMVALE_DEPS_${library})
        if(dependency IN_LIST _brimvale_libraries)
            _brimvale_visit_library(${dependency} "${trail}")
            if(BRIMVALE_CYCLE)
                set(BRIMVALE_CYCLE "${BRIMVALE_CYCLE}" PARENT_SCOPE)
                return()
            endif()
        endif()
    endforeach()
    set_property(GLOBAL PROPERTY _brimvale_done_${_brimvale_search}_${library} TRUE)
endfunction()

function(brimvale_find_library_cycle out)
    set(_brimvale_libraries ${ARGN})
    # Each search marks the libraries it finished under its own number.
    get_property(_brimvale_search GLOBAL PROPERTY _brimvale_searches)
    math(EXPR _brimvale_search "${_brimvale_search} + 1")
    set_property(GLOBAL PROPERTY _brimvale_searches ${_brimvale_search})
    set(BRIMVALE_CYCLE "")
    foreach(library IN LISTS _brimvale_libraries)
        _brimvale_visit_library(${library} "")
        if(BRIMVALE_CYCLE)
            break()
        endif()
    endforeach()
    set(${out} "${BRIMVALE_CYCLE}" PARENT_SCOPE)
endfunction()

# Every library made with brimvale_library, checked once all folders were added.
function(brimvale_check_library_cycles)
    get_property(libraries GLOBAL PROPERTY BRIMVALE_LIBRARIES)
    foreach(library IN LISTS libraries)
        get_target_property(linked ${library} LINK_LIBRARIES)
        set(BRIMVALE_DEPS_${library} ${linked})
    endforeach()
    brimvale_find_library_cycle(cycle ${libraries})
    if(cycle)
        message(FATAL_ERROR "The project's libraries depend on each other in a cycle: ${cycle}")
    endif()
endfunction()
