# Every compiler flag, on a few named targets. The ARM ones are empty in a host build, so the same
# sources and the same target names serve the image and its host tests.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_C_STANDARD 11)
add_compile_options(-g
  "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."    # No path of the checkout reaches the ELF file.
  "-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.")  # GCC 12 hands only this form to the assembler.

# What we wrote ourselves.
add_library(own_code INTERFACE)
target_include_directories(own_code INTERFACE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/include")
target_compile_options(own_code INTERFACE
  -Werror -Wall -Wextra
  "$<$<COMPILE_LANGUAGE:CXX>:-Wconversion;-Wshadow;-Wno-missing-field-initializers>"
  "$<$<COMPILE_LANGUAGE:ASM>:-Wa,--fatal-warnings>")

add_library(armv4 INTERFACE)           # The boot-loader road: runs on every processor of the table.
add_library(armv7 INTERFACE)           # The UEFI stub: its calls and returns reach Thumb firmware.
add_library(pc_relative INTERFACE)     # Runs at any address without help.
add_library(through_got INTERFACE)     # Runs once the entry sequence has adjusted the GOT.
add_library(whole_program INTERFACE)   # One unit with one entry point: the stub is 1.4 KB smaller.
add_library(tuned_for_speed INTERFACE) # Decoding, which is nearly all of a boot's time.

if(CMAKE_CROSSCOMPILING)
  enable_language(ASM)
  add_compile_options(
    -Os -marm -ffreestanding
    -ffunction-sections -fdata-sections   # The linker drops what nothing uses.
    -mfloat-abi=soft -mgeneral-regs-only  # The floating-point unit may be absent or off.
    -mno-unaligned-access                 # With the MMU off an unaligned access aborts.
    -fno-short-enums                      # UEFI's enums have 32 bits.
    -fno-delete-null-pointer-checks       # Address 0 can be RAM.
    "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti;-fno-threadsafe-statics>")

  target_compile_options(armv4 INTERFACE -march=armv4)
  target_compile_options(armv7 INTERFACE -march=armv7-a)

  target_compile_options(pc_relative INTERFACE
    -fpie
    -fno-zero-initialized-in-bss  # Nobody has cleared the zero-initialised area yet.
    "$<$<COMPILE_LANGUAGE:C,CXX>:-include;${PROJECT_SOURCE_DIR}/include/pc_relative.h>")

  target_compile_options(through_got INTERFACE -fPIC)
  target_compile_options(whole_program INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:-fwhole-program>")

  target_compile_options(tuned_for_speed INTERFACE
    -O3
    -fno-schedule-insns  # Scheduling ahead of register allocation spills the range decoder.
    -mtune=cortex-a5     # Still ARMv4 code, but it branches round rare work instead of skipping it.
    -fschedule-fusion)   # Neighbouring loads and stores become LDM and STM.
elseif(DORVU_TESTS)
  add_compile_options(-O1 -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
else()
  add_compile_options(-O2)
endif()
