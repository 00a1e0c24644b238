// Whole files and scratch folders, for the host programs. Failures throw.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using Path = std::filesystem::path;

// Joins bytes, or the arguments of a command.
template <typename T>
std::vector<T> operator+(std::vector<T> left, const std::vector<T>& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

Bytes read_file(const Path& file);

// Both return `file`.
Path write_file(const Path& file, std::span<const std::uint8_t> contents);
Path write_file(const Path& file, std::string_view text);

void append_le32(Bytes& bytes, std::uint32_t value);

// With "0x".
std::string hex(std::uint64_t value);

class TemporaryFolder {
 public:
  TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  [[nodiscard]] const Path& path() const { return path_; }
  Path operator/(const Path& name) const { return path_ / name; }

 private:
  Path path_;
};
