// How library and run-time code stops the boot when it cannot go on.
#pragma once

extern "C" {
[[noreturn]] void report_divide_by_zero();
[[noreturn]] void report_buffer_overflow(const char* routine);
[[noreturn]] void report_stack_guard_failure();
}
