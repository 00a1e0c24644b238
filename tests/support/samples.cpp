/*
 * Makes byte strings for tests, and kernels that are wrapped into a temporary folder and opened
 * again as ELF files.
 */
#include "tests/support/samples.hpp"

#include <algorithm>

Bytes sample_code(std::size_t size) {
  static const Bytes code = read_file(u_boot_file);
  Bytes sample;
  while (sample.size() < size) sample.insert(sample.end(), code.begin(), code.end());
  sample.resize(size);
  return sample;
}

bool contains(const Bytes& whole, const Bytes& part) {
  return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

Bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

Bytes le16(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

Bytes le32(std::uint32_t value) {
  Bytes bytes;
  append_le32(bytes, value);
  return bytes;
}

Bytes guid_bytes(std::string text) {
  std::erase(text, '-');
  Bytes bytes;
  // The first three fields of a GUID are stored little-endian, the last eight bytes as written:
  // "00112233-4455-..." begins 33 22 11 00 55 44.
  for (const int index : {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15}) {
    const std::string digits = text.substr(2 * static_cast<std::size_t>(index), 2);
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits, nullptr, 16)));
  }
  return bytes;
}

// `kernel_size` includes the probe and must not be smaller than it, or the unsigned subtraction
// wraps.
SampleImage::SampleImage(std::size_t kernel_size)
    : SampleImage{probe_kernel(sample_code(kernel_size - probe_kernel().size()))} {}

// Relies on the order of the members: the folder exists before the kernel is wrapped in it, and
// the ELF file before it is opened.
SampleImage::SampleImage(Bytes finished_kernel)
    : kernel{std::move(finished_kernel)},
      file{wrap_kernel(kernel, folder.path())},
      elf{file.string() + ".elf"} {}
