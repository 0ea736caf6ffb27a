# Shared helpers for the subsystem folders.

# fw_wanted(sub OUT): OUT is true when FW_ONLY is empty or names sub.
function(fw_wanted sub out)
  if(FW_ONLY STREQUAL "")
    set(${out} TRUE PARENT_SCOPE)
  elseif(sub IN_LIST FW_ONLY)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Warnings on our own code; errors only when FW_WERROR is on (CI), so that a newer compiler's new
# warning never stops a user's build.
function(fw_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${FW_WERROR}>:-Werror>)
endfunction()

# fw_library(NAME name [SOURCES ...] [DEPS ...]): a static library from every .cpp in this folder
# (or the SOURCES given), public include root src/.
function(fw_library)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_library(${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
  fw_warnings(${A_NAME})
endfunction()

# fw_build_helpers(exe): exe, built away from the helper programs (a test, a benchmark), finds the
# build's helpers, beside the build's fenwick.
function(fw_build_helpers exe)
  if(NOT TARGET fw_foundation)
    return()
  endif()
  if(NOT TARGET fw_build_helpers)
    add_library(fw_build_helpers OBJECT ${PROJECT_SOURCE_DIR}/tests/build_helpers.cpp)
    target_link_libraries(fw_build_helpers PRIVATE fw_foundation)
    target_compile_definitions(fw_build_helpers PRIVATE FW_HELPERS="${CMAKE_BINARY_DIR}/src/app")
    fw_warnings(fw_build_helpers)
  endif()
  target_link_libraries(${exe} PRIVATE fw_build_helpers fw_foundation)
endfunction()

# fw_tests(DEPS ...): one GoogleTest executable per *_test.cpp in this folder; every test case is a CTest test.
# Helpers shared by the tests of a folder go in *_fixture.cpp / *.h beside them (SUPPORT sources).
# The test entry point (tests/test_main.cpp) pins TZ=Asia/Shanghai, LC_ALL=C.UTF-8 and
# QT_QPA_PLATFORM=offscreen (unless set) before any test runs.
function(fw_tests)
  if(NOT TARGET fw_test_main)
    add_library(fw_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/test_main.cpp)
    target_link_libraries(fw_test_main PUBLIC GTest::gtest)
  endif()
  cmake_parse_arguments(A "" "" "DEPS;SUPPORT" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(src IN LISTS tests)
    get_filename_component(base ${src} NAME_WE)
    set(exe test_${folder}_${base})
    add_executable(${exe} ${src} ${A_SUPPORT})
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${exe} PRIVATE ${A_DEPS} fw_test_main GTest::gtest GTest::gmock Threads::Threads)
    fw_build_helpers(${exe})
    target_compile_definitions(${exe} PRIVATE FW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                              FW_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
    fw_warnings(${exe})
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()

# fw_bench(NAME name SOURCES ... DEPS ...): a Google Benchmark program.
function(fw_bench)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  # Helpers shared by the benchmarks of several folders: "shell/bench_window.h" and the like.
  target_include_directories(${A_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  fw_build_helpers(${A_NAME})
  fw_warnings(${A_NAME})
  # Under ctest every benchmark program runs once, one short round of each benchmark, so that one
  # that crashes or reports an error fails the suite; the figures are for make bench.
  add_test(NAME bench.${A_NAME} COMMAND ${A_NAME} --benchmark_min_time=0.001 --benchmark_repetitions=1)
  set_tests_properties(bench.${A_NAME} PROPERTIES LABELS bench TIMEOUT 300
                       FAIL_REGULAR_EXPRESSION "ERROR OCCURRED"
                       ENVIRONMENT "TZ=Asia/Shanghai;LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen")
  set_property(GLOBAL APPEND PROPERTY FW_BENCH_PROGRAMS ${A_NAME})
endfunction()

# The benchmark programs of the build, one path a line, in bench/programs.txt for make bench; written
# once every folder is read, wherever its benchmarks were declared.
function(fw_write_bench_list)
  get_property(names GLOBAL PROPERTY FW_BENCH_PROGRAMS)
  set(content "")
  foreach(name IN LISTS names)
    string(APPEND content "$<TARGET_FILE:${name}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench/programs.txt CONTENT "${content}")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL fw_write_bench_list)
