# quorvex_library(NAME SOURCES ... DEPS ...)
# One static library per folder; includes are rooted at the source tree ("foundation/log.h").
function(quorvex_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
endfunction()

# quorvex_test(NAME SOURCES ... DEPS ...)
# A GoogleTest binary; each test case becomes a CTest test. Tests run in
# their own build directory so that files they write stay out of the tree.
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
        PROPERTIES ENVIRONMENT "QUORVEX_HOST=headless")
endfunction()

# quorvex_benchmark(NAME SOURCES ... DEPS ...)
function(quorvex_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
