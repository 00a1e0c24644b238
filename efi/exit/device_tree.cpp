#include "efi/exit/device_tree.hpp"

#include <libfdt.h>

#include <cstring>

#include "efi/firmware/console.hpp"
#include "efi/firmware/services.hpp"
#include "uefi/configuration_tables.hpp"

namespace {

constexpr int root_node = 0;

constexpr char map_start_property[] = "dorvu,uefi-mmap-start";
constexpr char map_size_property[] = "dorvu,uefi-mmap-size";
constexpr char descriptor_size_property[] = "dorvu,uefi-mmap-desc-size";
constexpr char descriptor_version_property[] = "dorvu,uefi-mmap-desc-ver";

// Writes the properties of one node; each answers whether it succeeded.
struct Node {
  void* tree;
  int offset;

  bool set(const char* name, const void* value, std::size_t size) const {
    return fdt_setprop(tree, offset, name, value, static_cast<int>(size)) == 0;
  }
  bool set32(const char* name, std::uint32_t value) const {
    return fdt_setprop_u32(tree, offset, name, value) == 0;
  }
  bool set64(const char* name, std::uint64_t value) const {
    return fdt_setprop_u64(tree, offset, name, value) == 0;
  }
  bool replace32(const char* name, std::uint32_t value) const {
    return fdt_setprop_inplace_u32(tree, offset, name, value) == 0;
  }
  bool replace64(const char* name, std::uint64_t value) const {
    return fdt_setprop_inplace_u64(tree, offset, name, value) == 0;
  }
};

// fdt_check_header does not look at this. Without it fdt_open_into would load unaligned words, or
// take an error code for the number of reservations and copy over all of memory.
bool has_sound_blocks(const void* tree) {
  return fdt_off_mem_rsvmap(tree) % sizeof(fdt64_t) == 0 &&
         fdt_off_dt_struct(tree) % FDT_TAGSIZE == 0 && fdt_num_mem_rsv(tree) >= 0;
}

bool copy_supplied_tree(void* tree, int room, const TreeContents& contents) {
  const void* supplied = contents.supplied_tree;
  if (fdt_check_header(supplied) != 0) {
    log_message(LEVEL_ERROR "ERROR: Device Tree header not valid!\n");
    return false;
  }
  if (contents.supplied_size != 0 && contents.supplied_size < fdt_totalsize(supplied)) {
    log_message(LEVEL_ERROR "ERROR: Truncated device tree! foo!\n");
    return false;
  }
  return has_sound_blocks(supplied) && fdt_open_into(supplied, tree, room) == 0;
}

bool create_empty_tree(void* tree, int room) {
  if (fdt_create_empty_tree(tree, room) != 0) return false;
  const Node root{tree, fdt_path_offset(tree, "/")};
  root.set32("#address-cells", 2);
  root.set32("#size-cells", 2);
  return true;
}

// Under UEFI the memory map alone says what is reserved.
void delete_memory_reservations(void* tree) {
  for (int entry = fdt_num_mem_rsv(tree) - 1; entry >= 0; --entry) fdt_del_mem_rsv(tree, entry);
}

bool fill_chosen(void* tree, const TreeContents& contents) {
  Node chosen{tree, fdt_subnode_offset(tree, root_node, "chosen")};
  if (chosen.offset < 0) chosen.offset = fdt_add_subnode(tree, root_node, "chosen");
  if (chosen.offset < 0) return false;

  const std::size_t length = std::strlen(contents.command_line);
  if (length != 0 && !chosen.set("bootargs", contents.command_line, length + 1)) return false;

  if (contents.initrd_size != 0 &&
      !(chosen.set64("dorvu,initrd-start", contents.initrd_start) &&
        chosen.set64("dorvu,initrd-end", contents.initrd_start + contents.initrd_size))) {
    return false;
  }

  return chosen.set64("dorvu,uefi-system-table", address_of(saved_system_table)) &&
         chosen.set64(map_start_property, UINT64_MAX) &&
         chosen.set32(map_size_property, UINT32_MAX) &&
         chosen.set32(descriptor_size_property, UINT32_MAX) &&
         chosen.set32(descriptor_version_property, UINT32_MAX);
}

}  // namespace

const void* find_firmware_fdt(std::uint32_t& size) {
  const void* tree = lookup_configuration_table(EFI_DTB_TABLE_GUID);
  if (tree == nullptr) return nullptr;
  if (fdt_check_header(tree) != 0) {
    log_message(LEVEL_ERROR "ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\n");
    return nullptr;
  }
  size = fdt_totalsize(tree);
  return tree;
}

bool build_kernel_tree(const PageRange& buffer, const TreeContents& contents) {
  void* tree = buffer.bytes();
  const auto room = static_cast<int>(buffer.size());
  const bool begun = contents.supplied_tree != nullptr ? copy_supplied_tree(tree, room, contents)
                                                       : create_empty_tree(tree, room);
  if (!begun) return false;
  delete_memory_reservations(tree);
  if (!fill_chosen(tree, contents)) return false;
  fdt_pack(tree);
  return true;
}

bool record_memory_map(void* tree, const memory_map_request& request) {
  const Node chosen{tree, fdt_path_offset(tree, "/chosen")};
  return chosen.offset >= 0 &&
         chosen.replace64(map_start_property, address_of(request.map->get())) &&
         chosen.replace32(map_size_property, *request.map_size) &&
         chosen.replace32(descriptor_size_property, *request.descriptor_size) &&
         chosen.replace32(descriptor_version_property, *request.descriptor_version);
}
