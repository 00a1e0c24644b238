// Each rule of the link must be able to fail: here a mistake of each kind is linked into the image.
#include <gmock/gmock.h>

#include <optional>

#include "tests/support/samples.hpp"

namespace {

// The message need only be part of what the link prints. The assembly is added to the image as an
// object of its own, and the option, if there is one, goes to the link command.
struct Mistake {
  const char* name;
  const char* message;
  const char* assembly;  // What must stay in the image is marked "R", or is reached from such.
  const char* linker_option = nullptr;
};

// Offsets such as "counter - ." store no absolute address, so the rule under test has to object,
// not the one on absolute addresses. In the first entry, .ltorg emits the literal that holds the
// address of "here". The entry with empty assembly makes its mistake through the option alone: it
// redefines a symbol that existing code calls. The armv5t entry raises the architecture for
// itself, because armv4t has no BLX and the assembler would refuse it before the link could.
const Mistake mistakes[] = {
    {"AbsoluteAddressInCode", "an absolute address is stored",
     R"(.section .text.x, "axR"; ldr r0, =here; here: .ltorg)"},
    {"TableOfPointers", "an absolute address is stored",
     R"(.section .data.x, "awR"; .word kernel_payload)"},
    {"GotBeforeTheFixUp", "before the fix-up uses the GOT",
     R"(.section .text.x, "axR"; .word kernel_payload(GOT))"},
    {"ZeroInitialisedDataBeforeTheFixUp", "before the fix-up uses zero-initialised data",
     R"(.section .text.x, "axR"; .word counter - .; .bss; counter: .word 0)"},
    {"CallIntoCodeThatNeedsTheGot", "calls code that needs the GOT",
     R"(.section .text.x, "axR"; bl arena_alloc)"},
    {"CallIntoTheStub", "leads into the UEFI stub",
     R"(.section .text.x, "axR"; bl uefi_boot_main)"},
    {"BranchAndExchange", "ARMv4 has no BX", R"(.section .text.x, "axR"; bx lr)"},
    {"BranchWithLinkAndExchange", "ARMv4 has no BX or BLX",
     R"(.arch armv5t; .section .text.x, "axR"; blx r3)"},
    {"BranchToOverwrittenCode", "lies below prepare_and_decompress",
     R"(.section .text.x, "axR"; b move_image_above_kernel)"},
    {"AddressOfOverwrittenCode", "lies below prepare_and_decompress",
     R"(.section .text.x, "axR"; .word boot_entry - .)"},
    {"LiteralInOverwrittenCode", "lies below prepare_and_decompress",
     R"(.section .text.cache_table, "axR"; ldr r0, [pc, #-0x100])"},
    {"BranchToThePlacementCheck", "lies below prepare_and_decompress",
     R"(.section .text.x, "axR"; b check_placement)"},
    {"CallFromTheCopyToWhatItLeaves", "lies below check_placement", "",
     "--defsym=hyp_call_set_vector_base=boot_entry"},
    {"CleanCodeBeyondTheGap", "it ends beyond the gap",
     R"(.section .text.cache_clean, "axR"; .zero 0x400)"},
    {"CleanCodeThatCallsOut", "outside the stretch that the relocation gap protects",
     R"(.section .text.cache_clean, "axR"; b memset)"},
    {"DataTooLarge", ".data has outgrown", R"(.section .data.x, "awR"; .zero 0x200)"},
    {"CodeAheadOfTheEntry", "the entry sequence directly after its page",
     R"(.section .text.entry, "axR"; nop)"},
    {"StraySection", "a stray section", R"(.section .stray, "awR"; .word 1)"},
    {"Constructor", "nothing runs constructors", R"(.section .init_array, "aw"; .word 0)"},
};

class ImageChecks : public testing::TestWithParam<Mistake> {};

// The names become part of the test names, so they must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(, ImageChecks, testing::ValuesIn(mistakes),
                         [](const auto& test) { return test.param.name; });

// Returns the link's objections, or nothing if it has made an image.
std::optional<std::string> link_with(const std::string& assembly, const char* option = nullptr) {
  // A fresh folder for each link, so no image from an earlier one can be mistaken for this one's.
  const TemporaryFolder folder;
  // The payload need not be a real stream, because the image is linked but never run.
  write_file(folder / "kernel.xz", "any stream");
  write_file(folder / "kernel.size", le32(1));
  write_file(folder / "added.s", assembly + "\n");
  run({"arm-none-eabi-as", "-march=armv4t", "added.s", "-o", "added.o"}, folder.path());

  Arguments command{arm_build("link_image"), folder.path(), "0", "added.o"};
  if (option != nullptr) command.emplace_back(option);
  Process link{command, folder.path()};
  const bool succeeded = link.wait() == 0;
  // A refused link must not leave an image behind, and a successful one must have written it. This
  // checks both ways for each caller.
  EXPECT_EQ(exists(folder / "image.bin"), succeeded);
  return succeeded ? std::nullopt : std::optional{link.console()};
}

// A link that succeeds yields nullopt, which Optional does not match. So the test fails both when
// the mistake goes unnoticed and when it is refused for another reason.
TEST_P(ImageChecks, Refuse) {
  EXPECT_THAT(link_with(GetParam().assembly, GetParam().linker_option),
              testing::Optional(testing::HasSubstr(GetParam().message)));
}

// Adds 8 KiB of read-only data. Here nullopt is the wanted result: the image was made. What the
// link printed is not looked at.
TEST(SizeBudget, DoesNotStopTheLink) {
  EXPECT_EQ(link_with(R"(.section .rodata.x, "aR"; .zero 0x2000)"), std::nullopt);
}

}  // namespace
