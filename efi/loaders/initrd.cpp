#include "efi/loaders/initrd.hpp"

#include <utility>

#include "efi/firmware/console.hpp"
#include "efi/firmware/services.hpp"
#include "uefi/files.hpp"

namespace {

constexpr EFI_GUID DORVU_EFI_INITRD_MEDIA_GUID{
    0x5568E427, 0x68FC, 0x4F3D, {0xAC, 0x74, 0xCA, 0x55, 0x52, 0x31, 0xCC, 0x68}};

constexpr struct {
  VENDOR_DEVICE_PATH vendor{{MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP, {sizeof vendor, 0}},
                            DORVU_EFI_INITRD_MEDIA_GUID};
  EFI_DEVICE_PATH_PROTOCOL end{
      END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {sizeof end, 0}};
} initrd_media_device_path;
static_assert(sizeof initrd_media_device_path == 24);

constexpr BOOLEAN not_a_boot_option = 0;

EFI_STATUS load(PageRange& pages, UINTN& size, Address limit) {
  const EFI_DEVICE_PATH_PROTOCOL* path = &initrd_media_device_path.vendor.Header;
  EFI_HANDLE handle = nullptr;
  EFI_LOAD_FILE2_PROTOCOL* provider = nullptr;
  EFI_STATUS status =
      boot_services().LocateDevicePath(&EFI_LOAD_FILE2_PROTOCOL_GUID, &path, &handle);
  if (!failed(status)) status = handle_protocol(handle, provider);
  if (failed(status)) return status;

  status = provider->LoadFile(provider, path, not_a_boot_option, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL) return EFI_LOAD_ERROR;
  status = pages.allocate_below(size, limit);
  if (failed(status)) return status;
  status = provider->LoadFile(provider, path, not_a_boot_option, &size, pages.bytes());
  return failed(status) ? EFI_LOAD_ERROR : EFI_SUCCESS;
}

}  // namespace

EFI_STATUS load_initrd_from_media_path(const EFI_LOADED_IMAGE_PROTOCOL& /*image*/, PageRange* pages,
                                       std::uint32_t* size, Address /*soft_limit*/,
                                       Address hard_limit) {
  if (pages == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;

  PageRange loaded;
  UINTN transferred = 0;
  const EFI_STATUS status = load(loaded, transferred, hard_limit);
  if (status == EFI_NOT_FOUND) {
    transferred = 0;  // Having no RAM disk is no failure.
  } else if (failed(status)) {
    return status;
  } else {
    log_message(LEVEL_INFO "Loaded initrd from DORVU_EFI_INITRD_MEDIA_GUID device path\n");
  }

  *pages = std::move(loaded);
  *size = transferred;
  return EFI_SUCCESS;
}
