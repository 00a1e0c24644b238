// pack_payload kernel|payload FILE ZERO_INIT_SIZE FOLDER
//
// Judges the inputs of `make image`. A bad payload would hang a board without a word, so every
// stream is tried here on the very decoder that the image carries. Writes kernel.xz and kernel.size
// into FOLDER, and prints the zero-initialised size in a form that the linker cannot misread.
#include <xz.h>

#include <charconv>
#include <iostream>
#include <stdexcept>

#include "address.hpp"
#include "boot/unpack/arena.hpp"
#include "image_layout.h"
#include "tools/image/xz_encoder.hpp"

namespace {

// std::from_chars takes no 0x prefix, so the prefix is skipped and only chooses the base: 0x100
// gives 256, 010 gives ten. Text left over, as in 12k, fails the pointer test; missing digits, a
// sign or a value from 2^32 up set the error code.
std::uint32_t parse_zero_init_size(const std::string& text) {
  const bool is_hex = text.starts_with("0x") || text.starts_with("0X");
  const char* end = text.data() + text.size();
  std::uint32_t size = 0;
  const auto result = std::from_chars(text.data() + (is_hex ? 2 : 0), end, size, is_hex ? 16 : 10);
  if (result.ec != std::errc{} || result.ptr != end) {
    throw std::runtime_error{
        "KERNEL_ZERO_INIT_SIZE must be a decimal or 0x hexadecimal number "
        "below 2^32, not '" +
        text + "'"};
  }
  return size;
}

struct Decoding {
  xz_ret result;
  std::size_t bytes_read;
  std::size_t bytes_written;
};

// Decodes the whole stream in one call. In XZ_SINGLE mode the output buffer serves as the
// dictionary, so the limit given to xz_dec_init is 0. The arena bounds and the CRC table must be
// set before the decoder runs. The two positions tell something only when the result is
// XZ_STREAM_END.
Decoding decode(const Bytes& stream, std::size_t capacity) {
  alignas(8) static std::uint8_t arena[ARENA_SIZE];
  arena_start = reinterpret_cast<std::uintptr_t>(arena);
  arena_end = arena_start + sizeof arena;
  xz_crc32_init();

  Bytes output(capacity);
  xz_buf buffers{
      .in = stream.data(), .in_size = stream.size(), .out = output.data(), .out_size = capacity};
  xz_dec* decoder = xz_dec_init(XZ_SINGLE, 0);
  const xz_ret result = xz_dec_run(decoder, &buffers);
  xz_dec_end(decoder);
  return {result, buffers.in_pos, buffers.out_pos};
}

std::uint32_t decoded_size(const Bytes& stream, const std::string& name) {
  // The decoder cannot tell how much room it needs, only that it has run out.
  std::size_t capacity = 16 * std::size_t{MiB};
  Decoding decoding = decode(stream, capacity);
  // Each try starts over with twice the room: a kernel of 40 MiB fails at 16 and 32 and fits in
  // 64. The cap at UINT32_MAX ends the loop and keeps the cast to 32 bits below lossless.
  while (decoding.result == XZ_BUF_ERROR && capacity < UINT32_MAX) {
    capacity = std::min<std::size_t>(2 * capacity, UINT32_MAX);
    decoding = decode(stream, capacity);
  }

  const auto refuse = [&name](const char* why) { throw std::runtime_error{name + " " + why}; };
  if (decoding.result == XZ_FORMAT_ERROR) refuse("is not an XZ stream");
  if (decoding.result == XZ_OPTIONS_ERROR) {
    refuse(
        "uses a check or filter that the image cannot decode; "
        "compress with: xz --check=crc32 --arm --lzma2");
  }
  if (decoding.result == XZ_BUF_ERROR) refuse("decodes to 4 GiB or more");
  // This takes what the named cases above leave, so it must follow them; the counts tested below
  // hold only once the stream has ended.
  if (decoding.result != XZ_STREAM_END) refuse("is damaged or cut short");
  if (decoding.bytes_read != stream.size()) refuse("has more bytes after its XZ stream");
  if (decoding.bytes_written == 0) refuse("holds an empty kernel");
  return static_cast<std::uint32_t>(decoding.bytes_written);
}

// Only a warning: a flat binary may begin with any bytes.
void warn_unless_flat(const Bytes& kernel, const std::string& name) {
  const std::string_view text{reinterpret_cast<const char*>(kernel.data()), kernel.size()};
  // An octal escape takes at most three digits, so the second pattern below is the byte 0xFD
  // followed by 7zXZ.
  if (text.starts_with("\177ELF")) {
    std::cerr << "warning: " << name << " is an ELF file and will not run; "
              << "make a flat binary of it with: arm-none-eabi-objcopy -O binary\n";
  } else if (text.starts_with("\3757zXZ")) {
    std::cerr << "warning: " << name << " is an XZ stream and will not run; "
              << "pass it as PAYLOAD= instead\n";
  }
}

void pack(bool is_compressed, const std::string& input, const std::string& zero_init_text,
          const Path& folder) {
  const std::uint32_t zero_init_size = parse_zero_init_size(zero_init_text);
  Bytes stream = read_file(input);
  if (stream.empty()) throw std::runtime_error{input + " is empty"};
  if (!is_compressed) {
    warn_unless_flat(stream, input);
    stream = xz_compress(stream);
  }
  // A stream made here takes the same trial as one handed in, and nothing is written before it has
  // passed, so a refused input leaves the folder as it was.
  const std::uint32_t size = decoded_size(stream, input);

  // The sum is taken in 64 bits because two 32-bit sizes can wrap.
  if (const auto needed = std::uint64_t{size} + zero_init_size; needed > UEFI_KERNEL_ROOM) {
    std::cerr << "warning: the kernel needs " << needed
              << " bytes with its zero-initialised memory, "
              << "but a UEFI start reserves " << UEFI_KERNEL_ROOM << "; use a boot loader\n";
  }

  Bytes size_word;
  append_le32(size_word, size);
  write_file(folder / "kernel.xz", stream);
  write_file(folder / "kernel.size", size_word);
  // Standard output carries only this number; warnings and errors go to standard error, so a
  // caller can capture it.
  std::cout << hex(zero_init_size) << '\n';
}

}  // namespace

// A refusal reaches the handler as an exception and gives status 1; falling off the end gives 0.
int main(int argc, char** argv) try {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() != 4 || (arguments[0] != "kernel" && arguments[0] != "payload")) {
    throw std::runtime_error{"usage: pack_payload kernel|payload FILE ZERO_INIT_SIZE FOLDER"};
  }
  pack(arguments[0] == "payload", arguments[1], arguments[2], arguments[3]);
} catch (const std::exception& failure) {
  std::cerr << "error: " << failure.what() << '\n';
  return 1;
}
