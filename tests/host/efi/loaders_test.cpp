// Tree files and the RAM disk.
#include "efi/loaders/files.hpp"
#include "efi/loaders/initrd.hpp"
#include "tests/host/firmware/devices.hpp"

namespace {

using namespace std::string_literals;

// What a loader hands back: the pages, which go back to the firmware when this is destroyed or
// overwritten, and the number of bytes in use, which may be less than they hold.
struct Loaded {
  [[nodiscard]] Bytes contents() const { return {pages.bytes(), pages.bytes() + size}; }

  PageRange pages;
  std::uint32_t size = 0;
};

// Less than a page, while the other takes more than one, so joined files begin in the middle of a
// page.
const Bytes small = sample_code(3000);
const Bytes large = bytes_of(std::string(5001, 'L'));

// The order of the members matters: loaded is destroyed first, while the firmware that takes its
// pages back still exists.
struct Files {
  EFI_STATUS load(std::u16string_view options, Address soft_limit = highest_address) {
    firmware.set_load_options(options);
    return load_cmdline_files(firmware.image, u"dtb=", soft_limit, highest_address, &loaded.pages,
                              &loaded.size);
  }

  Firmware firmware;
  FakeVolume volume{{{u"a", small},
                     {u"boot\\b", large},
                     {u"tab\t\"", {1}},
                     {u"empty", {}},
                     {std::u16string(255, 'n'), {2}}}};
  Loaded loaded;
};

TEST(TreeFiles, AreFoundAnywhereInTheOptionsAndJoined) {
  // A name ends at a space, a newline or a null character, but a tab or a quote belongs to it.
  // Leading slashes are skipped, and a slash inside counts as a backslash. The option is found
  // even within xdtb=. A name stops at 255 characters, so the dtb=a that follows directly is read
  // as the next option.
  const std::pair<std::u16string, Bytes> cases[] = {
      {u"quiet dtb=", {}},
      {u"dtb=empty", {}},
      {u"dtb=\\/\\a", small},
      {u"xdtb=a\ndtb=empty\0dtb=/boot/b dtb=a"s, small + large + small},
      {u"\"dtb=tab\t\" dtb=a", Bytes{1} + small},
      {u"dtb=" + std::u16string(255, 'n') + u"dtb=a", Bytes{2} + small},
  };
  for (const auto& [options, expected] : cases) {
    Files files;
    ASSERT_EQ(files.load(options), EFI_SUCCESS) << files.firmware.console();
    EXPECT_EQ(files.loaded.contents(), expected);
    std::uint64_t allocated = 0;
    for (const auto& run : files.firmware.memory.allocated_pages()) allocated += run.second;
    // Joining must not leave pages behind: 3000 + 5001 + 3000 = 11001 bytes occupy three pages,
    // 12288 bytes.
    EXPECT_EQ(allocated, align_up(expected.size(), 4096));
    // Gives the pages back, since after a success they belong to the caller and would be reported.
    files.loaded = {};
    EXPECT_NO_LEAKS(files.firmware);
  }
}

TEST(TreeFiles, NullOptionsNameNone) {
  Files files;
  // Claims 100 bytes of options while the pointer to them is still null, so the pointer must be
  // checked and not just the size.
  files.firmware.image.LoadOptionsSize = 100;
  EXPECT_EQ(load_cmdline_files(files.firmware.image, u"dtb=", 0, 0, &files.loaded.pages,
                               &files.loaded.size),
            EFI_SUCCESS);
  EXPECT_EQ(load_cmdline_files(files.firmware.image, u"dtb=", 0, 0, nullptr, nullptr),
            EFI_INVALID_PARAMETER);
  EXPECT_THAT(files.firmware.calls, testing::IsEmpty());
}

TEST(TreeFiles, GoAboveTheSoftLimitOnlyForLackOfRoom) {
  Files files;
  EXPECT_EQ(files.load(u"dtb=a dtb=boot/b", FakeMemory::ram + 0xFFF), EFI_SUCCESS);
  // One page lies below the soft limit. The first file fits in it; both together need 8001 bytes,
  // two pages, so the second request fails there and is repeated with the hard limit.
  EXPECT_THAT(files.firmware.memory.limits_asked_for,
              testing::ElementsAre(0x40000FFF, 0x40000FFF, 0xFFFFFFFF));
  // Fails the first request of the next load. That is not a lack of room, so there is no second
  // try, which would have succeeded.
  files.firmware.fail("AllocatePages", EFI_NOT_FOUND, 4);
  EXPECT_EQ(files.load(u"dtb=a", FakeMemory::ram + 0xFFF), EFI_NOT_FOUND);
}

TEST(TreeFiles, AFailureDropsThemAll) {
  const auto failing = [](const char* service, std::size_t occurrence) {
    return [=](Files& files) { files.firmware.fail(service, EFI_TIMEOUT, occurrence); };
  };
  const char* const no_memory = "Failed to allocate memory for files";
  // EFI_TIMEOUT stands for whatever the firmware answers and must come back unchanged. A read that
  // reports 0 bytes, or 3001 for a file of 3000, is a device error although the call itself
  // succeeds.
  const std::tuple<std::function<void(Files&)>, EFI_STATUS, const char*> cases[] = {
      {failing("HandleProtocol", 1), EFI_TIMEOUT, "Failed to handle fs_proto"},
      {failing("OpenVolume", 1), EFI_TIMEOUT, "Failed to open volume"},
      {failing("Open", 2), EFI_TIMEOUT, "Failed to open file: boot\\b"},
      {failing("GetInfo", 2), EFI_TIMEOUT, "Failed to get file info"},
      {failing("AllocatePages", 2), EFI_TIMEOUT, no_memory},
      {failing("Read", 4), EFI_TIMEOUT, "Failed to read file"},
      {[](Files& files) { files.volume.read_answer = 0; }, EFI_DEVICE_ERROR, "Failed to read file"},
      {[](Files& files) { files.volume.read_answer = 3001; }, EFI_DEVICE_ERROR,
       "Failed to read file"},
      {[](Files& files) { files.volume.size_error = 1ULL << 32; }, EFI_OUT_OF_RESOURCES, no_memory},
      {[](Files& files) { files.volume.size_error = 0xFFFFF000; }, EFI_OUT_OF_RESOURCES, no_memory},
  };
  for (const auto& [arrange, status, message] : cases) {
    Files files;
    arrange(files);
    EXPECT_EQ(files.load(u"dtb=a dtb=boot/b"), status);
    EXPECT_EQ(files.firmware.console(), error(message));
    // The result is still alive here, so the pages of the first file must have been released by
    // the loader itself.
    EXPECT_NO_LEAKS(files.firmware);
  }
}

// The upper limit is 1 MiB into RAM, which is why an announced 2 MiB cannot be placed.
EFI_STATUS load_initrd(Loaded& loaded) {
  return load_initrd_from_media_path(Firmware::current().image, &loaded.pages, &loaded.size, 0,
                                     FakeMemory::ram + MiB);
}

TEST(RamDisk, IsWhatWasTransferredAndOwnsWhatWasAnnounced) {
  Firmware firmware;
  FakeInitrd provider{small};
  // Three pages are announced, but 3000 bytes arrive. The size must be the latter, while the pages
  // cover the former.
  provider.announced_size = 0x3000;
  {
    Loaded loaded;
    EXPECT_EQ(load_initrd(loaded), EFI_SUCCESS);
    EXPECT_EQ(loaded.contents(), small);
    // Placed as high as the limit allows: the three pages end exactly at it.
    EXPECT_EQ(loaded.pages.address(), FakeMemory::ram + MiB - 0x3000);
  }
  EXPECT_EQ(firmware.console(), info("Loaded initrd from DORVU_EFI_INITRD_MEDIA_GUID device path"));
  EXPECT_NO_LEAKS(firmware);
}

TEST(RamDisk, NotFoundMeansThereIsNoneAndAllElseIsAFailure) {
  // Up to the transfer, a firmware answer of not found means that there is no RAM disk: success
  // with size 0. From LoadFile the same answer is a failure, because a provider was found. An
  // announcement of 100 bytes is too small for the 5001 that follow.
  const std::tuple<const char*, EFI_STATUS, UINTN, EFI_STATUS> cases[] = {
      {"LocateDevicePath", EFI_NOT_FOUND, 5001, EFI_SUCCESS},
      {"HandleProtocol", EFI_NOT_FOUND, 5001, EFI_SUCCESS},
      {"AllocatePages", EFI_NOT_FOUND, 5001, EFI_SUCCESS},
      {"HandleProtocol", EFI_TIMEOUT, 5001, EFI_TIMEOUT},
      {"LoadFile", EFI_NOT_FOUND, 5001, EFI_LOAD_ERROR},
      {"", EFI_SUCCESS, 2 * MiB, EFI_OUT_OF_RESOURCES},
      {"", EFI_SUCCESS, 100, EFI_LOAD_ERROR},  // It grows between the two calls.
      {"", EFI_SUCCESS, 0, EFI_LOAD_ERROR},
  };
  for (const auto& [service, answer, announced_size, expected] : cases) {
    Firmware firmware;
    FakeInitrd provider{announced_size == 0 ? Bytes{} : large};
    provider.announced_size = announced_size;
    firmware.fail(service, answer);
    Loaded loaded;
    EXPECT_EQ(load_initrd(loaded), expected) << service << announced_size;
    // Holds for the successes too, so a caller can tell by the size that nothing was loaded.
    EXPECT_EQ(loaded.size, 0);
    EXPECT_EQ(firmware.console(), "");
    EXPECT_NO_LEAKS(firmware);
  }
}

}  // namespace
