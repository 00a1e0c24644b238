#pragma once

// Stops the processor for good, in whatever mode and cache state it has.
extern "C" [[noreturn]] void halt_with_message(const char* message);
