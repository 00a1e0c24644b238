// The decompressor has no output device. To see its messages on a board, write each character to a
// UART here.
#include "boot/output.hpp"

void boot_print(const char* text) {
  // Volatile, so that the call and its text stay in the image for a debugger to find.
  for (const volatile char* character = text; *character != '\0'; ++character) {
  }
}
