# Compiler settings shared by every target.
#
# Single-precision colour arithmetic must give the same results on every
# machine: no fast-math, no host-specific instruction sets, no fused
# multiply-add contraction.
add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers
                    -ffp-contract=off -fno-fast-math)
# Our code builds without a warning and is kept so: a warning fails the build. A compiler
# newer than Debian 12's may warn where this one does not; -DHW_WERROR=OFF (`make ... WERROR=OFF`)
# builds with it all the same.
option(HW_WERROR "Treat compiler warnings as errors" ON)
if(HW_WERROR)
  add_compile_options(-Werror)
endif()
# GCC 12 reports impossible overlaps in inlined std::string concatenation at -O2
# (GCC bug 105329); the warning says nothing about our code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

if(HW_SANITIZE)
  set(hw_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
  add_compile_options(${hw_sanitize_flags} -O1 -g)
  add_link_options(${hw_sanitize_flags})
endif()
# The ThreadSanitizer build (`make test` builds only the component's thread test there): the
# component used from several threads at once.
option(HW_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
if(HW_SANITIZE_THREAD)
  if(HW_SANITIZE)
    message(FATAL_ERROR "HW_SANITIZE_THREAD and HW_SANITIZE are separate builds")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g)
  add_link_options(-fsanitize=thread)
endif()
