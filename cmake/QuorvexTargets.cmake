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

# quorvex_test(NAME SOURCES ... DEPS ...)
# A GoogleTest binary named test_NAME, with "e2e" in NAME where it runs the game; each test case
# becomes a CTest test, and a unit binary as a whole one more. Tests run in their own build
# directory so that files they write stay out of the tree.
function(quorvex_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} quorvex_test_support GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        QUORVEX_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
        QUORVEX_BINARY="$<TARGET_FILE:quorvex>")
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QUORVEX_HOST=headless" TIMEOUT 300)
    # The binary once more as one process in shuffled order, so that no test leans on what
    # another left behind. An end-to-end binary runs the game in a process of its own for each
    # test, so nothing is left behind in its own process: the run would only repeat every game.
    if(NOT name MATCHES "e2e")
        add_test(NAME ${name}.whole_shuffled COMMAND ${name} --gtest_shuffle
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${name}.whole_shuffled PROPERTIES ENVIRONMENT "QUORVEX_HOST=headless" TIMEOUT 600)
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
# the processor reports it. Tests run again on each, so that every path is held to the same pixels.
set(QUORVEX_SPAN_PATHS sse2)
if(EXISTS /proc/cpuinfo)
    file(STRINGS /proc/cpuinfo quorvex_avx2_flags REGEX "^flags.* avx2( |$)" LIMIT_COUNT 1)
    if(quorvex_avx2_flags)
        list(APPEND QUORVEX_SPAN_PATHS avx2)
    endif()
endif()
