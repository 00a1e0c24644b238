/*
 * Runs the image's HYP mode routines on the model and checks their coprocessor writes, results and
 * final mode. Tests that make a hypervisor call need set_up first: it leaves the vector base in
 * the model, which looks there for the handler when it plays an hvc.
 */
#include <gmock/gmock.h>

#include "tests/model/model.hpp"

namespace {

using testing::IsEmpty;
using testing::IsSubsetOf;

const std::string icc_hsre = "4,c12,c9,5";

class HypStub : public testing::Test {
 protected:
  // The mode is assigned directly, so no registers are banked and the routine's caller sees the
  // same stack pointer and link register in both modes. SCTLR starts with all bits but bit 5 set,
  // to show which bits are cleared.
  Operations set_up() {
    model.status = hyp_mode;
    model.cp15[sctlr] = 0xFFFFFFDF;
    EXPECT_THAT(model.call("setup_hyp_mode_stub"), IsSubsetOf({4, 7}));
    model.status = svc_mode;
    return model.operations;
  }

  const SampleImage image{2001};
  Model model{image, 0x40000020};
};

TEST_F(HypStub, MakesTheConfigurationPlainAndOpensTheGicIfThereIsOne) {
  const Operations plain{write(hvbar, model["hyp_mode_vector_table"]),
                         write("4,c1,c1,0"),
                         write("4,c1,c1,2"),
                         write("4,c1,c1,3"),
                         write(hsctlr),
                         write("4,c1,c1,1", 6),
                         write(sctlr, 0xFFE7FE7F),
                         write("4,c0,c0,0", cortex_a15),
                         write("4,c0,c0,5", 0x80000102)};
  EXPECT_EQ(set_up(), plain);

  model.cp15["c0,c1,1"] |= 0x10000000;
  model.cp15[icc_hsre] = 0x6;
  const Operations open_gic = plain + Operations{write(icc_hsre, 0xF), "isb"};
  EXPECT_EQ(set_up(), open_gic + Operations{write("4,c12,c11,0")});

  // The write is recorded as 0xF but stored as 0xE. The routine must notice that bit 0 did not
  // stick and leave out the last write.
  model.bits_that_stay_clear[icc_hsre] = 1;
  EXPECT_EQ(set_up(), open_gic);
}

TEST_F(HypStub, DoesNothingInOtherModes) {
  EXPECT_THAT(model.call("setup_hyp_mode_stub"), IsSubsetOf({4, 7}));
  EXPECT_THAT(model.operations, IsEmpty());
}

TEST_F(HypStub, MovesTheVectors) {
  set_up();
  model.set(0, 0x12345660);
  EXPECT_THAT(model.call("hyp_call_set_vector_base"), IsSubsetOf({0, 1}));
  EXPECT_EQ(model.operations, (Operations{"hvc", write(hvbar, 0x12345660), "eret"}));
  EXPECT_EQ(model.get(0), 0);
  EXPECT_EQ(model.mode(), svc_mode);
}

TEST_F(HypStub, JumpsInHypMode) {
  set_up();
  model.set(0, 0x40100000);
  model.run(model["hyp_call_jump"], 0x40100000);
  EXPECT_EQ(model.mode(), hyp_mode);
}

TEST_F(HypStub, RejectsOtherCalls) {
  set_up();
  constexpr Address caller = 0x40100000;
  model.load(caller, le32(0xE1400070));  // hvc #0
  model.set(0, 2);
  model.run(caller, caller + 4);
  EXPECT_EQ(model.get(0), 0x0BADCA11);
  EXPECT_EQ(model.operations, (Operations{"hvc", "eret"}));
}

TEST_F(HypStub, EveryUnexpectedExceptionStopsAtItsVector) {
  constexpr std::uint32_t branch_to_itself = 0xEAFFFFFE;
  // Slot 0x14 is left out because an hvc from another mode arrives there. The word is a branch by
  // -2 words, which the program counter's lead of 8 bytes turns into a branch to itself.
  for (const Address slot : {0x00U, 0x04U, 0x0CU, 0x10U, 0x18U, 0x1CU}) {
    EXPECT_EQ(model.word_at(model["hyp_mode_vector_table"] + slot), branch_to_itself);
    EXPECT_EQ(model.word_at(model["kernel_entry_hyp_vectors"] + slot), branch_to_itself);
  }
  EXPECT_EQ(model.word_at(model["hyp_mode_vector_table"] + 0x08), branch_to_itself);
}

}  // namespace
