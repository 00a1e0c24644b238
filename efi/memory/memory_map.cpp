#include "efi/memory/memory_map.hpp"

#include "efi/firmware/services.hpp"

namespace {

constexpr UINTN first_guess_descriptors = 32;

// The map may still grow before the exit from boot services, when nothing can be allocated.
constexpr UINTN spare_descriptors = 8;

struct MapIdentity {
  UINTN key = 0;
  std::uint32_t descriptor_version = 0;
};

EFI_STATUS read_map(const memory_map_request& request, MapIdentity& identity) {
  *request.map_size = *request.buffer_size;
  *request.descriptor_size = 0;
  const EFI_STATUS status =
      boot_services().GetMemoryMap(request.map_size, request.map->get(), &identity.key,
                                   request.descriptor_size, &identity.descriptor_version);
  if (failed(status)) return status;
  return *request.descriptor_size < sizeof(EFI_MEMORY_DESCRIPTOR) ? EFI_LOAD_ERROR : EFI_SUCCESS;
}

EFI_STATUS accept_map(const memory_map_request& request, const MapIdentity& identity) {
  if (request.map_key != nullptr) *request.map_key = identity.key;
  if (request.descriptor_version != nullptr) {
    *request.descriptor_version = identity.descriptor_version;
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS fetch_memory_map(const memory_map_request& request) {
  UINTN& buffer_size = *request.buffer_size;
  buffer_size = first_guess_descriptors * sizeof(EFI_MEMORY_DESCRIPTOR);

  for (;;) {
    if (auto status = request.map->allocate(buffer_size); failed(status)) return status;
    MapIdentity identity;
    const EFI_STATUS status = read_map(request, identity);
    const UINTN wanted_size = *request.map_size + spare_descriptors * *request.descriptor_size;
    if (!failed(status) && wanted_size <= buffer_size) return accept_map(request, identity);

    request.map->reset();
    if (failed(status) && status != EFI_BUFFER_TOO_SMALL) return status;
    buffer_size = wanted_size;
  }
}

EFI_STATUS refresh_memory_map(const memory_map_request& request) {
  MapIdentity identity;
  if (auto status = read_map(request, identity); failed(status)) return status;
  return accept_map(request, identity);
}
