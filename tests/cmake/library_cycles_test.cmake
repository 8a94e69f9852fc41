cmake_minimum_required(VERSION 3.20)
# cmake -P: the cycle finder on small graphs, each row a graph and the cycle it must report.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/library_cycles.cmake)

function(expect_cycle expected)
    brimvale_find_library_cycle(found ${ARGN})
    if(NOT "${found}" STREQUAL "${expected}")
        message(FATAL_ERROR "expected cycle '${expected}', found '${found}'")
    endif()
endfunction()

# A diamond (a needs b and c, both need d) and an outside name: no cycle.
set(BRIMVALE_DEPS_a b c)
set(BRIMVALE_DEPS_b d glm::glm)
set(BRIMVALE_DEPS_c d)
set(BRIMVALE_DEPS_d "")
expect_cycle("" a b c d)

# d needing a closes a loop through b.
set(BRIMVALE_DEPS_d a)
expect_cycle("a -> b -> d -> a" a b c d)

# A loop that does not pass the first library, and one of length one.
set(BRIMVALE_DEPS_x y)
set(BRIMVALE_DEPS_y z)
set(BRIMVALE_DEPS_z y)
expect_cycle("y -> z -> y" x y z)
set(BRIMVALE_DEPS_s s)
expect_cycle("s -> s" s)
