# fw_add_test_suite(NAME DIR <dir> LIBS <libs...> [LABELS <labels...>])
# Every .cpp below DIR becomes part of one GoogleTest program; each test case is a CTest test.
include(GoogleTest)
find_package(GTest REQUIRED)

# fw_test_program_options(<target>): test programs in an optimised build are compiled lightly
# optimised with line tables only: their code generation is most of the build's time, and what they
# test (the libraries) keeps the build's own options.
function(fw_test_compile_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og -g1>)
endfunction()
function(fw_test_program_options target)
  fw_test_compile_options(${target})
  fw_unity_batches(${target})
endfunction()

# fw_register_tests(<target> [LABELS <labels...>]): the suite's cases for ctest, labelled with the
# suite's name. With FW_TESTS_PER_SUITE (the sanitizer builds, where starting an instrumented
# process costs more than most cases) the program runs as FW_TEST_SHARDS ctest entries, each a
# GoogleTest shard (every FW_TEST_SHARDS-th case), so that a long suite (one that mostly waits for
# the processes it starts) does not hold up the run alone; otherwise there is one entry per case.
option(FW_TESTS_PER_SUITE "One ctest entry per test program (or per shard of it) instead of one per case" OFF)
set(FW_TEST_SHARDS 4 CACHE STRING "ctest entries per test program with FW_TESTS_PER_SUITE")
function(fw_register_tests target)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  if(FW_TESTS_PER_SUITE)
    math(EXPR last "${FW_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${target}.${shard} COMMAND ${target})
      set_tests_properties(${target}.${shard} PROPERTIES LABELS "${target};${ARG_LABELS}" TIMEOUT 1800
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${FW_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${target};${ARG_LABELS}" TIMEOUT 300)
  endif()
endfunction()

function(fw_add_test_suite name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  # Shared test helpers come from their libraries (tests/CMakeLists.txt).
  get_property(support GLOBAL PROPERTY FW_TEST_SUPPORT_SOURCES)
  if(support)
    list(REMOVE_ITEM srcs ${support})
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  fw_test_program_options(${name})
  fw_register_tests(${name} LABELS ${ARG_LABELS})
endfunction()

# fw_add_benchmark(NAME SOURCES <srcs...> LIBS <libs...>)
function(fw_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

find_package(Threads REQUIRED)
