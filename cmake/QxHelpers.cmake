# Build helpers shared by every room of the project.

# Warnings are errors in CI (the presets and scripts/test.d turn this on); a
# plain build with another compiler or optimisation level still builds when
# that compiler finds something new.
option(QX_WERROR "Treat compiler warnings as errors" OFF)

# Warnings (errors with QX_WERROR) in our own code only; targets made from
# system or third-party sources do not use this.
function(qx_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
    if(QX_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    if(QX_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
  if(QX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(QX_FUZZ)
    # Coverage tracking in every library a fuzz target reaches.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(MINGW)
    # Programs and libraries carry their runtime so that they run under Wine
    # and on a bare Windows without extra DLLs.
    # -static (not only -static-libstdc++) so that winpthread, which
    # libstdc++ pulls in at the end of the link line, is linked statically
    # too; the system DLLs are still imported through their import libraries.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
  # GCC 12 at -O3 reports a false -Wrestrict on "literal" + std::string
  # (GCC bug 105329); the Release builds (the cross builds and the plain
  # Release build) would fail on it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
     AND (MINGW OR CMAKE_BUILD_TYPE STREQUAL "Release"))
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

macro(qx_setup_test_framework)
  if(CMAKE_CROSSCOMPILING OR QX_SANITIZE OR NOT QX_SYSTEM_GTEST)
    # Build GoogleTest from the sources Debian ships, with the same compiler
    # and flags as the code under test (needed for MinGW and sanitizers).
    set(QX_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(${QX_GTEST_SRC} ${CMAKE_BINARY_DIR}/_gtest EXCLUDE_FROM_ALL)
    if(QX_SANITIZE)
      foreach(t gtest gtest_main gmock gmock_main)
        target_compile_options(${t} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
      endforeach()
    endif()
    if(MINGW)
      foreach(t gtest gtest_main gmock gmock_main)
        target_compile_options(${t} PRIVATE -Wno-error)
      endforeach()
    endif()
    set(QX_GTEST_LIBS gtest gmock)
    set(QX_GTEST_MAIN gtest_main)
  else()
    find_package(GTest REQUIRED)
    set(QX_GTEST_LIBS GTest::gtest GTest::gmock)
    set(QX_GTEST_MAIN GTest::gtest_main)
  endif()
endmacro()

# Where GoogleTest binaries write their results (one XML file per CTest
# test): scripts/test.sh reads them after ctest to list every case that was
# skipped, with its reason, since CTest counts a binary whose cases skipped
# as passed.
set(QX_TEST_RESULTS_DIR ${CMAKE_BINARY_DIR}/test-results)

# qx_add_test(NAME name SOURCES ... LIBS ... [ARGS ...] [TIMEOUT seconds] [NO_MAIN])
# One test binary is one CTest test: under Wine a process start costs about
# half a second, so cases are not split into separate processes.
function(qx_add_test)
  cmake_parse_arguments(T "NO_MAIN" "NAME;TIMEOUT" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  qx_warnings(${T_NAME})
  if(T_NO_MAIN)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qxtesting ${QX_GTEST_LIBS})
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qxtesting ${QX_GTEST_LIBS} ${QX_GTEST_MAIN})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  qx_add_gtest_run(NAME ${T_NAME} TARGET ${T_NAME} TIMEOUT ${T_TIMEOUT} ARGS ${T_ARGS})
endfunction()

# qx_add_gtest_run(NAME test TARGET binary TIMEOUT seconds [ARGS ...])
# One CTest test that runs a GoogleTest binary (another run of a binary, e.g.
# a filter of its cases under other conditions, gets a NAME of its own) and
# keeps its results in QX_TEST_RESULTS_DIR/NAME.xml (named relative to the
# working folder bin/, which Windows programs under Wine read as well).
function(qx_add_gtest_run)
  cmake_parse_arguments(R "" "NAME;TARGET;TIMEOUT" "ARGS" ${ARGN})
  file(MAKE_DIRECTORY ${QX_TEST_RESULTS_DIR})
  add_test(NAME ${R_NAME} COMMAND ${R_TARGET} ${R_ARGS} --gtest_output=xml:../test-results/${R_NAME}.xml
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(${R_NAME} PROPERTIES TIMEOUT ${R_TIMEOUT})
endfunction()

# qx_add_fuzzer(NAME name SOURCES ... LIBS ... [CORPUS dir] [RUNS n] [MAX_LEN bytes]
#               [MALLOC_LIMIT_MB mb])
# Built only in the clang sanitizer configuration; CI runs each target for a
# bounded number of inputs from its seed corpus.
function(qx_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS;RUNS;MAX_LEN;MALLOC_LIMIT_MB" "SOURCES;LIBS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 65536)
  endif()
  # One allocation above this fails the run (default: the memory limit).
  if(NOT F_MALLOC_LIMIT_MB)
    set(F_MALLOC_LIMIT_MB 2048)
  endif()
  if(NOT QX_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  qx_warnings(${F_NAME})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  # Support shared by the harnesses (testing/).
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} qxtesting)
  # New inputs go to a scratch folder of the build; seed folders are only read.
  set(work ${CMAKE_BINARY_DIR}/fuzz-work/${F_NAME})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${F_NAME} COMMAND ${F_NAME} -runs=${F_RUNS} -max_len=${F_MAX_LEN} -rss_limit_mb=2048 -malloc_limit_mb=${F_MALLOC_LIMIT_MB} -timeout=30 ${work} ${F_CORPUS}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

# qx_add_benchmark(NAME name SOURCES ... LIBS ...)
function(qx_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT QX_BENCH OR CMAKE_CROSSCOMPILING OR QX_SANITIZE)
    return()
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  qx_warnings(${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
