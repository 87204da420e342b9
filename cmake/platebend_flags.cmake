# SPDX-License-Identifier: MIT
# Compiler settings every platebend target shares.
#
# The tables are compared digit for digit, so every double operation must be
# one IEEE binary64 operation, rounded to nearest, in source order: no fused
# multiply-add, no extended precision, no reassociation.
add_library(platebend_flags INTERFACE)
add_library(platebend::flags ALIAS platebend_flags)

# Only compilers whose flags for exact arithmetic are known: another one
# could build a library that prints other digits.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  message(FATAL_ERROR "platebend needs GCC or Clang: the flags that keep every double operation "
                      "exact are not known for ${CMAKE_CXX_COMPILER_ID}")
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(platebend_flags INTERFACE
    -ffp-contract=off
    -fno-fast-math
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wdouble-promotion
                                -Wcast-qual -Wformat=2 -Wundef -Wnon-virtual-dtor -Wno-psabi>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wpedantic -Wshadow>)
  # x87 arithmetic keeps 80-bit intermediates and changes the digits; 32-bit
  # x86 must use SSE2 for doubles.
  # (WebAssembly reports itself as x86 but has no x87.)
  if((CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" OR CMAKE_SIZEOF_VOID_P EQUAL 4)
     AND NOT EMSCRIPTEN)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "86")
      target_compile_options(platebend_flags INTERFACE -msse2 -mfpmath=sse)
    endif()
  endif()
endif()

if(PLATEBEND_SANITIZE)
  target_compile_options(platebend_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(platebend_flags INTERFACE -fsanitize=address,undefined)
endif()

if(PLATEBEND_SANITIZE_THREAD)
  target_compile_options(platebend_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(platebend_flags INTERFACE -fsanitize=thread)
endif()

if(PLATEBEND_WERROR)
  target_compile_options(platebend_flags INTERFACE -Werror)
endif()
