// Where RAM starts, on the boot-loader road.
#pragma once

#include <cstdint>

#include "address.hpp"

// Keeps `guess` unless `tree` is a device tree whose memory banks all miss it; then answers with
// the lowest bank's start, rounded up to 2 MiB.
extern "C" Address select_memory_base(Address guess, const void* tree);

// The root's "#address-cells" or "#size-cells", or 1 if it states none.
std::uint32_t read_root_cell_count(const void* tree, const char* name);
