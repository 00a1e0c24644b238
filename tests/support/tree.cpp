/*
 * Builds and reads a device tree through libfdt, inside one buffer that keeps its full size while
 * the tree grows. The setters all end in set_bytes, which finds or creates the node, and they
 * return the tree so that calls can be chained. The readers go through find and check the form of
 * what it returns. Node offsets are looked up anew in each call, because an edit can move whatever
 * follows it.
 */
#include "tests/support/tree.hpp"

#include <libfdt.h>

#include <stdexcept>

namespace {

// 4 MiB for the whole tree. An edit that no longer fits makes libfdt return an error, which
// checked() throws.
constexpr int room = 4 << 20;

// libfdt returns errors as negative numbers; zero and above are offsets, counts or success.
int checked(int result) {
  if (result < 0) throw std::runtime_error{"libfdt error " + std::to_string(result)};
  return result;
}

}  // namespace

Tree::Tree() : blob_(room) { checked(fdt_create_empty_tree(blob_.data(), room)); }

Tree::Tree(const void* flattened) : blob_(room) {
  checked(fdt_open_into(flattened, blob_.data(), room));
}

Tree& Tree::set_bytes(const std::string& node, const char* name, const Bytes& value) {
  int offset = fdt_path_offset(blob_.data(), node.c_str());
  if (offset < 0) {
    // For "/soc/uart" the leaf starts at 5, so the parent is looked up as "/soc/" and the new node
    // is named "uart". A missing parent throws.
    const std::size_t leaf = node.rfind('/') + 1;
    const int parent = checked(fdt_path_offset(blob_.data(), node.substr(0, leaf).c_str()));
    offset = checked(fdt_add_subnode(blob_.data(), parent, &node[leaf]));
  }
  checked(fdt_setprop(blob_.data(), offset, name, value.data(), static_cast<int>(value.size())));
  return *this;
}

Tree& Tree::set(const std::string& node, const char* name,
                const std::vector<std::uint32_t>& cells) {
  Bytes value;
  // Device tree cells are big-endian. On a little-endian host the swap and append_le32 together
  // store 0x40000000 as 40 00 00 00.
  for (const std::uint32_t cell : cells) append_le32(value, cpu_to_fdt32(cell));
  return set_bytes(node, name, value);
}

Tree& Tree::set_text(const std::string& node, const char* name, const std::string& text) {
  // The extra byte is the terminating zero, which text() insists on and strips again.
  return set_bytes(node, name, {text.c_str(), text.c_str() + text.size() + 1});
}

Tree& Tree::add_memory(const std::string& node, const std::vector<std::uint32_t>& reg) {
  return set_text(node, "device_type", "memory").set(node, "reg", reg);
}

Tree& Tree::reserve(std::uint64_t address, std::uint64_t size) {
  checked(fdt_add_mem_rsv(blob_.data(), address, size));
  return *this;
}

std::optional<Bytes> Tree::find(const char* node, const char* name) const {
  int size = 0;
  // A missing node gives a negative offset, for which fdt_getprop returns null just as for a
  // missing property. A property without a value is found, as empty bytes.
  const auto* value = static_cast<const std::uint8_t*>(
      fdt_getprop(blob_.data(), fdt_path_offset(blob_.data(), node), name, &size));
  if (value == nullptr) return std::nullopt;
  return Bytes{value, value + size};
}

std::string Tree::text(const char* node, const char* name) const {
  const Bytes value = find(node, name).value_or(Bytes{});
  if (value.empty() || value.back() != 0) throw std::runtime_error{name + std::string{": no text"}};
  return {value.begin(), value.end() - 1};
}

std::uint64_t Tree::number(const char* node, const char* name, std::size_t size) const {
  const Bytes value = find(node, name).value_or(Bytes{});
  if (value.size() != size) throw std::runtime_error{name + std::string{": wrong size"}};
  std::uint64_t number = 0;
  // Most significant byte first: 00 00 01 02 becomes 0x102.
  for (const std::uint8_t byte : value) number = number << 8 | byte;
  return number;
}

int Tree::reservation_count() const { return checked(fdt_num_mem_rsv(blob_.data())); }

Bytes Tree::packed() const {
  // Packs a copy, since packing the buffer itself would take away the room for later edits.
  Bytes copy = blob_;
  checked(fdt_pack(copy.data()));
  return {copy.begin(), copy.begin() + fdt_totalsize(copy.data())};
}

Bytes with_shifted_blocks(const Tree& tree, std::uint32_t reservations, std::uint32_t structure) {
  Bytes blob = tree.packed();
  // The later block goes first, so that the offset of the earlier one still holds. With 8 and 24,
  // 16 zeros go before the structure block and 8 before the reservations: these move by 8, the
  // structure and strings by 24. `structure` must not be less than `reservations`.
  blob.insert(blob.begin() + fdt_off_dt_struct(blob.data()), structure - reservations, 0);
  blob.insert(blob.begin() + fdt_off_mem_rsvmap(blob.data()), reservations, 0);
  // Taken only now, because the insertions may have reallocated the bytes.
  void* header = blob.data();
  fdt_set_off_mem_rsvmap(header, fdt_off_mem_rsvmap(header) + reservations);
  fdt_set_off_dt_struct(header, fdt_off_dt_struct(header) + structure);
  fdt_set_off_dt_strings(header, fdt_off_dt_strings(header) + structure);
  fdt_set_totalsize(header, fdt_totalsize(header) + structure);
  return blob;
}
