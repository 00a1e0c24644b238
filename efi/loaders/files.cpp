#include "efi/loaders/files.hpp"

#include <cstring>
#include <span>
#include <utility>

#include "efi/firmware/console.hpp"
#include "efi/firmware/services.hpp"
#include "efi/options/command_line.hpp"
#include "uefi/files.hpp"

namespace {

constexpr std::uint32_t largest_total = align_down(highest_address, EFI_PAGE_SIZE);

class OpenFile {
 public:
  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (is_open()) (void)file_->Close(file_);
  }

  [[nodiscard]] bool is_open() const { return file_ != nullptr; }

  EFI_STATUS open_root(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* volume) {
    EFI_FILE_PROTOCOL* opened = nullptr;
    const EFI_STATUS status = volume->OpenVolume(volume, &opened);
    if (!failed(status)) file_ = opened;
    return status;
  }

  EFI_STATUS open(const OpenFile& directory, const char16_t* name) {
    EFI_FILE_PROTOCOL* opened = nullptr;
    const EFI_STATUS status =
        directory.file_->Open(directory.file_, &opened, name, EFI_FILE_MODE_READ, 0);
    if (!failed(status)) file_ = opened;
    return status;
  }

  EFI_STATUS get_info(EFI_FILE_INFO& info) {
    UINTN size = sizeof info;
    return file_->GetInfo(file_, &EFI_FILE_INFO_ID, &size, &info);
  }

  EFI_STATUS read_exactly(std::span<std::uint8_t> missing) {
    while (!missing.empty()) {
      auto count = static_cast<UINTN>(missing.size());
      if (auto status = file_->Read(file_, &count, missing.data()); failed(status)) return status;
      if (count == 0 || count > missing.size()) return EFI_DEVICE_ERROR;
      missing = missing.subspan(count);
    }
    return EFI_SUCCESS;
  }

 private:
  EFI_FILE_PROTOCOL* file_ = nullptr;
};

// The files read so far, in no more pages than they need.
struct Contents {
  Address soft_limit;
  Address hard_limit;
  PageRange pages;
  std::uint32_t total = 0;

  EFI_STATUS make_room_for(std::uint64_t more) {
    if (more > largest_total - total) return EFI_OUT_OF_RESOURCES;
    const std::uint32_t new_total = total + static_cast<std::uint32_t>(more);
    if (new_total <= align_up(total, EFI_PAGE_SIZE)) return EFI_SUCCESS;

    PageRange larger;
    EFI_STATUS status = EFI_OUT_OF_RESOURCES;
    if (soft_limit < hard_limit) status = larger.allocate_below(new_total, soft_limit);
    if (status == EFI_OUT_OF_RESOURCES) status = larger.allocate_below(new_total, hard_limit);
    if (failed(status)) return status;

    if (total != 0) std::memcpy(larger.bytes(), pages.bytes(), total);
    pages = std::move(larger);
    return EFI_SUCCESS;
  }
};

bool is_separator(char16_t unit) { return unit == '/' || unit == '\\'; }
bool ends_name(char16_t unit) { return unit == 0 || unit == '\n' || unit == ' '; }

// Moves `options` past the next name, which is cut where `name` is full.
bool take_name(std::u16string_view& options, std::u16string_view prefix, std::span<char16_t> name) {
  const std::size_t found = options.find(prefix);
  if (found == std::u16string_view::npos || found + prefix.size() == options.size()) return false;
  options.remove_prefix(found + prefix.size());
  while (!options.empty() && is_separator(options.front())) options.remove_prefix(1);

  std::size_t length = 0;
  while (length < name.size() - 1 && !options.empty()) {
    const char16_t unit = options.front();
    options.remove_prefix(1);
    if (ends_name(unit)) break;
    name[length++] = is_separator(unit) ? u'\\' : unit;
  }
  name[length] = 0;
  return true;
}

EFI_STATUS open_volume(EFI_HANDLE device, OpenFile& root) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* volume = nullptr;
  if (auto status = handle_protocol(device, volume); failed(status)) {
    return fail_with(status, LEVEL_ERROR "ERROR: Failed to handle fs_proto\n");
  }
  if (auto status = root.open_root(volume); failed(status)) {
    return fail_with(status, LEVEL_ERROR "ERROR: Failed to open volume\n");
  }
  return EFI_SUCCESS;
}

// `info` brings the name, and is overwritten.
EFI_STATUS append_file(const OpenFile& root, EFI_FILE_INFO& info, Contents& contents) {
  OpenFile file;
  if (auto status = file.open(root, info.FileName); failed(status)) {
    log_message(LEVEL_ERROR "ERROR: Failed to open file: %ls\n", info.FileName);
    return status;
  }
  if (auto status = file.get_info(info); failed(status)) {
    return fail_with(status, LEVEL_ERROR "ERROR: Failed to get file info\n");
  }
  if (auto status = contents.make_room_for(info.FileSize); failed(status)) {
    return fail_with(status, LEVEL_ERROR "ERROR: Failed to allocate memory for files\n");
  }

  const auto size = static_cast<std::uint32_t>(info.FileSize);
  if (auto status = file.read_exactly({contents.pages.bytes() + contents.total, size});
      failed(status)) {
    return fail_with(status, LEVEL_ERROR "ERROR: Failed to read file\n");
  }
  contents.total += size;
  return EFI_SUCCESS;
}

}  // namespace

void adjust_load_options(const void** /*options*/, std::uint32_t* /*size*/) {}

EFI_STATUS load_cmdline_files(const EFI_LOADED_IMAGE_PROTOCOL& image, std::u16string_view prefix,
                              Address soft_limit, Address hard_limit, PageRange* pages,
                              std::uint32_t* size) {
  if (pages == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;

  const void* raw_options = image.LoadOptions;
  std::uint32_t raw_size = image.LoadOptionsSize;
  adjust_load_options(&raw_options, &raw_size);
  std::u16string_view options = load_options_text(raw_options, raw_size);

  Contents contents{.soft_limit = soft_limit, .hard_limit = hard_limit};
  OpenFile root;
  EFI_FILE_INFO info;
  while (take_name(options, prefix, info.FileName)) {
    if (!root.is_open()) {
      if (auto status = open_volume(image.DeviceHandle, root); failed(status)) return status;
    }
    if (auto status = append_file(root, info, contents); failed(status)) return status;
  }

  *pages = std::move(contents.pages);
  *size = contents.total;
  return EFI_SUCCESS;
}
