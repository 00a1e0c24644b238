#pragma once

// The decompressor's output hook. Writes no memory, so it is safe at any point of a boot.
void boot_print(const char* text);
