// The memory map, pages, and the kernel's place.
#include <array>

#include "efi/memory/kernel_area.hpp"
#include "efi/memory/memory_map.hpp"
#include "tests/host/firmware/firmware.hpp"

namespace {

using Regions = std::vector<EFI_MEMORY_DESCRIPTOR>;
using Runs = FakeMemory::Runs;

constexpr Address ram = FakeMemory::ram;
// Not on a page boundary, so no allocation can return it. Address 0 would not do, as it is a valid
// result below.
constexpr Address unwritten = 0x1234;

// Fetches a map on construction. The members are initialised in order, so status must stay last: a
// member declared after it would have its result overwritten by its own initial 0.
struct Fetch {
  MemoryMapBuffer map;
  UINTN map_size = 0;
  UINTN descriptor_size = 0;
  UINTN buffer_size = 0;
  EFI_STATUS status =
      fetch_memory_map({&map, &map_size, &descriptor_size, nullptr, nullptr, &buffer_size});
};

TEST(MemoryMap, ItsBufferHasRoomForEightMoreDescriptors) {
  // The buffer is (count + 8) * stride: 32 * 40 = 1280 and 58 * 48 = 2784.
  const std::array<UINTN, 3> cases[] = {
      {40, 24, 1280}, {40, 25, 1320}, {48, 20, 1344}, {48, 50, 2784}};
  for (const auto& [stride, count, buffer_size] : cases) {
    Firmware firmware;
    firmware.descriptor_size = stride;
    firmware.memory.regions = Regions(count, runtime_region(0, MiB));
    const Fetch fetch;
    EXPECT_EQ(fetch.status, EFI_SUCCESS);
    EXPECT_EQ(fetch.map_size, count * stride);
    EXPECT_EQ(fetch.buffer_size, buffer_size);
    // The one buffer still held is that of the map, so a buffer from an earlier attempt would
    // appear as a second element.
    EXPECT_THAT(firmware.leaks(),
                testing::ElementsAre(std::to_string(buffer_size) + " bytes of pool"));
  }
}

TEST(MemoryMap, DescriptorsThatAreTooSmallAreRefused) {
  // Our descriptor takes 40 bytes, so 39 is one short. With 0, a walk through the map would never
  // advance.
  for (const UINTN stride : {0U, 39U}) {
    Firmware firmware;
    firmware.descriptor_size = stride;
    const Fetch fetch;
    EXPECT_EQ(fetch.status, EFI_LOAD_ERROR);
    EXPECT_NO_LEAKS(firmware);
  }
}

TEST(Pages, AreWholeAndEndAtOrBelowTheMaximum) {
  Firmware firmware;
  Address address = unwritten;
  // The maximum is the last usable byte. A page at ram ends at ram + 0xFFF, so 0xFFE is one byte
  // too low.
  EXPECT_EQ(allocate_pages_below(1, address, ram + 0xFFE), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(allocate_pages_below(1, address, 0xFFE), EFI_OUT_OF_RESOURCES);
  // Rounding this size up to whole pages gives 2^32, which does not fit in 32 bits.
  EXPECT_EQ(allocate_pages_below(0xFFFFFFFF, address, 0xFFFFFFFF), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(address, unwritten);

  // 0x2001 bytes take three pages. The last whole page below the maximum ends at ram + 0x7FFF, so
  // they start at ram + 0x8000 - 0x3000.
  EXPECT_EQ(allocate_pages_below(0x2001, address, ram + 0x8123), EFI_SUCCESS);
  EXPECT_EQ(firmware.memory.allocated_pages(), (Runs{{ram + 0x5000, 0x3000}}));
  // Size 0 must release nothing, or the release after it would find its pages gone.
  release_pages(0, address);
  release_pages(0x2001, address);
  EXPECT_NO_LEAKS(firmware);
}

TEST(Pages, FirstFitTakesTheFirstRangeThatHoldsThem) {
  const auto large = free_region(0x80000000, 64 * MiB);
  // The request is again 0x3000 bytes after rounding. From 0x1000, a 2 MiB alignment skips to 2
  // MiB, where the larger region leaves exactly 0x3000 and the smaller 0x2000. A region that
  // starts at 0xFFFFE000 has only 0x2000 bytes below 4 GiB, so it is passed over even though it is
  // longer.
  const struct {
    Regions regions;
    std::uint32_t alignment;
    Address minimum;
    Address expected;
  } cases[] = {
      {{}, 0, 0, unwritten},
      {{runtime_region(0x1000, MiB), free_region(MiB, 0x2000), large}, 16, 0, 0x80000000},
      {{large, free_region(0, 0x3000)}, 0, 0, 0x80000000},
      {{free_region(0, 0x3000), large}, 2 * MiB, 0, 0},
      {{free_region(0x1000, 2 * MiB + 0x2000)}, 2 * MiB, 0, 2 * MiB},
      {{free_region(0x1000, 2 * MiB + 0x1000)}, 2 * MiB, 0, unwritten},
      {{large}, 0, 0x80001001, 0x80002000},
      {{free_region(1ULL << 32, MiB), free_region(0xFFFFE000, MiB), large}, 0, 0, 0x80000000},
      {{free_region(0xFFFFD000, MiB)}, 0, 0, 0xFFFFD000},
  };
  for (const auto& [regions, alignment, minimum, expected] : cases) {
    Firmware firmware;
    firmware.memory.regions = regions;
    Address address = unwritten;
    const bool fits = expected != unwritten;
    EXPECT_EQ(allocate_first_fit(0x2001, alignment, address, minimum),
              fits ? EFI_SUCCESS : EFI_NOT_FOUND);
    EXPECT_EQ(address, expected);
    if (fits) release_pages(0x3000, address);
    EXPECT_NO_LEAKS(firmware);
  }
}

TEST(Pages, FirstFitGoesOnAfterARefusal) {
  Firmware firmware;
  firmware.memory.regions = {free_region(MiB, MiB), free_region(4 * MiB, MiB)};
  // The firmware may refuse a range that its own map calls free; the search must then move to the
  // next region.
  firmware.fail("AllocatePages", EFI_OUT_OF_RESOURCES);
  Address address = 0;
  EXPECT_EQ(allocate_first_fit(1, 0, address, 0), EFI_SUCCESS);
  EXPECT_EQ(address, 4 * MiB);
}

TEST(Pages, AnImageIsCopiedToItsPreferredPlaceOrTheFirstFit) {
  Firmware firmware;
  Address image = address_of(firmware.memory.place(bytes_of("image")));
  EXPECT_EQ(copy_image_to_allocation(nullptr, 5, 5, ram, 0, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(copy_image_to_allocation(&image, 0, 5, ram, 0, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(copy_image_to_allocation(&image, 5, 4, ram, 0, 0), EFI_INVALID_PARAMETER);

  // The first copy occupies the preferred place, so the second goes to the next 1 MiB boundary.
  // Its source is the first copy, because image is updated.
  for (const Address expected : {ram, ram + MiB}) {
    EXPECT_EQ(copy_image_to_allocation(&image, 5, 5000, ram, MiB, 0), EFI_SUCCESS);
    ASSERT_EQ(image, expected);
    EXPECT_EQ(std::string(pointer_to<char>(image), 5), "image");
  }
  EXPECT_EQ(copy_image_to_allocation(&image, 5, 200 * MiB, ram, 0, 0), EFI_NOT_FOUND);
  EXPECT_EQ(firmware.console(), error("Failed to allocate usable memory for kernel."));
}

// The area starts at base + 0x3000 and the image at base + 0x8000. A free start up to base +
// 0x3000 still allows that base, whereas 0x4000 pushes it to the next 2 MiB boundary.
TEST(KernelArea, Keeps32MibFromJustAboveAnAlignedBase) {
  const struct {
    Address free_start;
    Address base;
  } cases[] = {
      {ram, ram}, {ram + 0x3000, ram}, {ram + 0x4000, ram + 2 * MiB}, {0xFDE00000, 0xFDE00000}};
  for (const auto& [free_start, base] : cases) {
    Firmware firmware;
    // In the last row the region ends exactly at 4 GiB, so its end does not fit in 32 bits.
    firmware.memory.regions = {free_region(free_start, 34 * MiB)};
    // The largest kernel that fits: 0x5000 bytes before the image plus 0x1FFB000 make 32 MiB.
    Firmware::set_kernel_size(0x1FFB000);
    KernelArea area;
    ASSERT_EQ(reserve_kernel_area(area, firmware.image), EFI_SUCCESS);
    EXPECT_EQ(area.image.address(), base + 0x8000);
    EXPECT_EQ(firmware.memory.allocated_pages(), (Runs{{base + 0x3000, 32 * MiB}}));
    const std::string moved =
        info("Free memory starts at " + hex(free_start) + ", setting kernel_base to " + hex(base));
    EXPECT_EQ(firmware.console(), base > free_start ? moved : "");
  }
}

}  // namespace
