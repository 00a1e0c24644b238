// Kernels and images to test with.
#pragma once

#include <string_view>

#include "tools/emulator/probe.hpp"
#include "tools/image/elf_file.hpp"

// Real ARM code, so that the branch filter has work to do.
Bytes sample_code(std::size_t size);

bool contains(const Bytes& whole, const Bytes& part);
Bytes bytes_of(std::string_view text);
Bytes le16(std::uint16_t value);
Bytes le32(std::uint32_t value);

// The 16 bytes of a GUID that is written as "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
Bytes guid_bytes(std::string text);

// The probe, filled up to `kernel_size` and wrapped as `make image` does.
struct SampleImage {
  explicit SampleImage(std::size_t kernel_size = 20'001);
  explicit SampleImage(Bytes finished_kernel);

  TemporaryFolder folder;
  Bytes kernel;
  Path file;
  ElfFile elf;
};
