// The fatal stop. The UEFI stub can end here too, so nothing in this file may need the GOT.
#include "boot/halt.hpp"

#include "boot/output.hpp"
#include "fatal_reports.hpp"

void halt_with_message(const char* message) {
  boot_print("\n\n");
  boot_print(message);
  boot_print("\n\n -- System halted");
  for (;;) asm volatile("");  // C++ may remove an endless loop that does nothing.
}

void report_divide_by_zero() { halt_with_message("Attempting division by 0!"); }

void report_buffer_overflow(const char* /*routine*/) {
  halt_with_message("detected buffer overflow");
}

void report_stack_guard_failure() {
  halt_with_message("stack-protector: Kernel stack is corrupted\n");
}
