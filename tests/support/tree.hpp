// A flattened device tree that a test builds or reads. Failures throw.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/files.hpp"

class Tree {
 public:
  Tree();
  explicit Tree(const void* flattened);

  // These create the node, but not its parents.
  Tree& set(const std::string& node, const char* name, const std::vector<std::uint32_t>& cells);
  Tree& set_text(const std::string& node, const char* name, const std::string& text);
  Tree& set_bytes(const std::string& node, const char* name, const Bytes& value);
  Tree& add_memory(const std::string& node, const std::vector<std::uint32_t>& reg);
  Tree& reserve(std::uint64_t address, std::uint64_t size);

  [[nodiscard]] std::optional<Bytes> find(const char* node, const char* name) const;
  [[nodiscard]] std::string text(const char* node, const char* name) const;
  [[nodiscard]] std::uint64_t number(const char* node, const char* name, std::size_t size) const;
  [[nodiscard]] int reservation_count() const;

  [[nodiscard]] Bytes packed() const;

 private:
  Bytes blob_;
};

// The packed tree with its reservation and structure blocks moved up by so many bytes.
Bytes with_shifted_blocks(const Tree& tree, std::uint32_t reservations, std::uint32_t structure);
