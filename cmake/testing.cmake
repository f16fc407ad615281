# hw_add_test(<name> [QT | XVFB] SOURCES <files...> LIBS <targets...>
#             [DEFINITIONS <NAME="value"...>] [PROPERTIES <ctest properties...>])
# Builds one GoogleTest executable and registers its tests with ctest. DEFINITIONS are the
# test's own compile definitions, such as the folder of its test data.
#
# QT:   the test runs with a Qt application on the offscreen platform.
# XVFB: the test starts its own Xvfb and runs Qt on xcb against it; an X server
#       that does not come up is a failure, never a skip.
# XVFB_HIDPI: the same on a 3840 x 2160 screen whose desktop asks for a scale of 2.
# Both get their main from platform/forms (testing_main.cpp), which also
# carries the leak suppressions for third-party libraries.
# What every leak-checked test runs with. intercept_tls_get_addr=0: the sanitizer of Debian's
# GCC 12 guesses a header before each block of a module's thread storage, and where a block
# starts 16 bytes into a page it scans from a wild address and dies at exit ("Tracer caught
# signal 11") after a passing test, depending only on the order of earlier allocations. The
# storage is still scanned through each thread's module vector.
set(HW_LEAK_CHECK_OPTIONS "detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0")

if(HW_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

function(hw_add_test name)
  if(NOT HW_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "QT;XVFB;XVFB_HIDPI" "" "SOURCES;LIBS;DEFINITIONS;PROPERTIES" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  if(arg_XVFB_HIDPI)
    target_link_libraries(${name} PRIVATE ${arg_LIBS} forms_xvfb_hidpi_test_main GTest::gtest)
  elseif(arg_XVFB)
    target_link_libraries(${name} PRIVATE ${arg_LIBS} forms_xvfb_test_main GTest::gtest)
  elseif(arg_QT)
    target_link_libraries(${name} PRIVATE ${arg_LIBS} forms_qt_test_main GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ASAN_OPTIONS=${HW_LEAK_CHECK_OPTIONS}"
                                  ${arg_PROPERTIES})
endfunction()
