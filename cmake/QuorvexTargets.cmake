# quorvex_include_root(TARGET SCOPE)
# Includes are spelled from the top of the tree ("foundation/log.h"), but a library sees only its
# own folder and the folders of the targets it links: its include root in the build tree holds
# one symbolic link, named like the folder, to the folder itself. Linked targets pass their
# roots on, so a header of a folder nothing links is not found.
function(quorvex_include_root name scope)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(root ${PROJECT_BINARY_DIR}/include_roots/${name})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${folder})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    endif()
    target_include_directories(${name} ${scope} ${root})
endfunction()

# quorvex_library(NAME SOURCES ... DEPS ...)
# One static library per folder.
function(quorvex_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    quorvex_include_root(${name} PUBLIC)
    if(ARG_DEPS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
endfunction()

# quorvex_header_library(NAME)
# A folder of headers only.
function(quorvex_header_library name)
    add_library(${name} INTERFACE)
    quorvex_include_root(${name} INTERFACE)
endfunction()

# quorvex_test_code(TARGET)
# Flags of the test code (the test binaries and their helpers). Under the sanitizers it is
# built without optimisation: the instrumentation of its many assertions at -O1 made it the
# dearest part of the tree to compile, five times its cost at -O0, while the code it tests keeps
# the tree's -O1 and every access stays checked. GCC 12 sees bounds errors in std::string
# concatenation that is not wrong once the headers come from the precompiled header; the
# warning is left to the code outside the tests.
function(quorvex_test_code target)
    if(QUORVEX_SANITIZE)
        target_compile_options(${target} PRIVATE -O0)
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-array-bounds)
    endif()
endfunction()

# quorvex_test(NAME SOURCES ... DEPS ... [COST SECONDS] [EVERY_TREE])
# A GoogleTest binary named test_NAME, with "e2e" in NAME where it runs the game. A unit binary
# is one CTest test: the whole binary as one process in shuffled order, so that no test leans
# on what another left behind (a process a test would cost more than most tests do). An
# end-to-end binary runs the game in processes of its own for each test: each of its tests is a
# CTest test, so that the long ones spread over the cores. Tests run in their own build
# directory so that files they write stay out of the tree. The test binaries share one
# precompiled header (tests/support). COST, about the seconds of its longest test, starts the
# long ones first on a tree that has not timed them yet (a fresh clone), so that the suite does
# not end waiting for one. With QUORVEX_UNIT_TESTS off, a unit binary is built only when asked
# for (its files still reach the tidy check), unless EVERY_TREE: code that the optimiser or
# the speed of the threads can change.
function(quorvex_test name)
    cmake_parse_arguments(ARG "EVERY_TREE" "COST" "SOURCES;DEPS" ${ARGN})
    if(NOT ARG_COST)
        set(ARG_COST 0)
    endif()
    set(run TRUE)
    if(NOT name MATCHES "e2e" AND NOT ARG_EVERY_TREE AND NOT QUORVEX_UNIT_TESTS)
        set(run FALSE)
    endif()
    if(run)
        add_executable(${name} ${ARG_SOURCES})
    else()
        add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    endif()
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} quorvex_test_support GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        QUORVEX_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
        QUORVEX_BINARY="$<TARGET_FILE:quorvex>")
    quorvex_test_code(${name})
    target_precompile_headers(${name} REUSE_FROM quorvex_test_support)
    if(NOT run)
        return()
    endif()
    if(name MATCHES "e2e")
        gtest_discover_tests(${name}
            WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
            DISCOVERY_MODE PRE_TEST
            PROPERTIES ENVIRONMENT "QUORVEX_HOST=headless" TIMEOUT 300 COST ${ARG_COST})
    else()
        add_test(NAME ${name} COMMAND ${name} --gtest_shuffle WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "QUORVEX_HOST=headless" TIMEOUT 600 COST ${ARG_COST})
    endif()
endfunction()

# quorvex_benchmark(NAME SOURCES ... DEPS ...)
# A Google Benchmark binary, with the summary reporter of bench/support at hand.
function(quorvex_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} quorvex_bench_summary benchmark::benchmark)
endfunction()

# The rasterizer's span paths this machine runs, in QUORVEX_SPAN_PATHS: SSE2 always, AVX2 where
# the processor reports it. The widest is the default, which a plain run of the tests takes;
# the tests run again on each of QUORVEX_OTHER_SPAN_PATHS, so that every path is held to the
# same pixels.
set(QUORVEX_SPAN_PATHS sse2)
if(EXISTS /proc/cpuinfo)
    file(STRINGS /proc/cpuinfo quorvex_avx2_flags REGEX "^flags.* avx2( |$)" LIMIT_COUNT 1)
    if(quorvex_avx2_flags)
        list(APPEND QUORVEX_SPAN_PATHS avx2)
    endif()
endif()
set(QUORVEX_OTHER_SPAN_PATHS ${QUORVEX_SPAN_PATHS})
list(POP_BACK QUORVEX_OTHER_SPAN_PATHS)
