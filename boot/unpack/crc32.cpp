// The CRC-32 that the XZ decoder asks of its surroundings. It sees every byte of the kernel.
#include <xz.h>

#include <array>
#include <bit>

#include "address.hpp"

std::array<std::uint32_t, 256> crc32_table;

namespace {

constexpr std::uint32_t reflected_polynomial = 0xEDB88320;

std::uint32_t shift_out_byte(std::uint32_t crc) { return crc32_table[crc & 0xFF] ^ crc >> 8; }

// Four bytes enter the sum with one load and one exclusive-or.
std::uint32_t add_word(std::uint32_t crc, const std::uint8_t* aligned_bytes) {
  static_assert(std::endian::native == std::endian::little);
  std::uint32_t word = 0;
  __builtin_memcpy(&word, __builtin_assume_aligned(aligned_bytes, sizeof word), sizeof word);
  return shift_out_byte(shift_out_byte(shift_out_byte(shift_out_byte(crc ^ word))));
}

}  // namespace

void xz_crc32_init() {
  for (std::uint32_t byte = 0; byte < crc32_table.size(); ++byte) {
    std::uint32_t entry = byte;
    for (int bit = 0; bit < 8; ++bit) entry = entry >> 1 ^ (entry & 1 ? reflected_polynomial : 0);
    crc32_table[byte] = entry;
  }
}

std::uint32_t xz_crc32(const std::uint8_t* buf, std::size_t size, std::uint32_t crc) {
  constexpr std::size_t word_size = sizeof crc;
  const std::uint8_t* const end = buf + size;

  crc = ~crc;
  while (buf != end && address_of(buf) % word_size != 0) crc = shift_out_byte(crc ^ *buf++);
  const std::uint8_t* const words_end = end - static_cast<std::size_t>(end - buf) % word_size;
  for (; buf != words_end; buf += word_size) crc = add_word(crc, buf);
  while (buf != end) crc = shift_out_byte(crc ^ *buf++);
  return ~crc;
}
