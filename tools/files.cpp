/*
 * Reads and writes whole files, encodes numbers, and keeps a scratch folder that lasts as long as
 * its object.
 */
#include "tools/files.hpp"

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

// Takes the reason from errno, so it has to come before any call that could change it.
[[noreturn]] void fail(const std::string& what, const Path& file) {
  throw std::system_error{errno, std::generic_category(), "cannot " + what + " " + file.string()};
}

}  // namespace

Bytes read_file(const Path& file) {
  std::ifstream stream{file, std::ios::binary};
  Bytes contents;
  std::array<char, 65536> piece{};
  // The last piece is usually short and sets the end-of-file flag, but its bytes still count:
  // 70000 bytes arrive as 65536, 4464 and then 0. A file that did not open never sets that flag,
  // which tells it from an empty one.
  while (stream.read(piece.data(), piece.size()).gcount() > 0) {
    contents.insert(contents.end(), piece.begin(), piece.begin() + stream.gcount());
  }
  if (!stream.eof()) fail("read", file);
  return contents;
}

Path write_file(const Path& file, std::string_view text) {
  std::ofstream stream{file, std::ios::binary};
  // Flushing here brings out errors that the stream's destructor would swallow.
  if (!(stream << text << std::flush)) fail("write", file);
  return file;
}

Path write_file(const Path& file, std::span<const std::uint8_t> contents) {
  return write_file(file, {reinterpret_cast<const char*>(contents.data()), contents.size()});
}

void append_le32(Bytes& bytes, std::uint32_t value) {
  // Lowest byte first: 0x12345678 is appended as 78 56 34 12.
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

std::string hex(std::uint64_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

TemporaryFolder::TemporaryFolder() {
  std::string name = std::filesystem::temp_directory_path() / "dorvu.XXXXXX";
  // mkdtemp replaces the Xs in place, so `name` is the real path only after the call.
  if (mkdtemp(name.data()) == nullptr) fail("create", name);
  path_ = name;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}
