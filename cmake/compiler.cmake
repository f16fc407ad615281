# Compiler settings shared by every target.
#
# Single-precision colour arithmetic must give the same results on every
# machine: no fast-math, no host-specific instruction sets, no fused
# multiply-add contraction.
add_compile_options(-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers
                    -ffp-contract=off -fno-fast-math)

if(HW_SANITIZE)
  set(hw_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
  add_compile_options(${hw_sanitize_flags} -O1 -g)
  add_link_options(${hw_sanitize_flags})
endif()
