# The fuzz build: clang with libFuzzer's coverage instrumentation on every target, under
# AddressSanitizer and UndefinedBehaviorSanitizer. Only the fuzz targets and what they link
# are built there; their short runs are registered with the test build (fuzz/CMakeLists.txt).
if(HW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "HW_FUZZ needs clang (libFuzzer): configure with CMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -O1 -g)
  add_link_options(-fsanitize=address,undefined)
endif()
if(HW_FUZZ OR HW_FUZZ_RUN_DIR)
  enable_testing()
endif()
