/*
 * Runs machine code on a Unicorn core and plays the system instructions itself. `run` starts the
 * core, whose hooks call on_instruction ahead of each instruction and on_access for loads and
 * stores. `play` either carries out an instruction and names the next address, or leaves it to the
 * core. Exceptions must not pass through Unicorn's C code, so the hooks keep the first outcome in
 * outcome_ and `run` throws it after the core has stopped. The core holds the current registers
 * and flags, while the mode, the banked registers and coprocessor 15 live in the Model.
 */
#include "tests/model/model.hpp"

#include <stdexcept>

namespace {

constexpr std::uint64_t instruction_limit = 5'000'000;
constexpr std::uint32_t undefined_instruction = 0xE7FFDEFE;
constexpr std::uint32_t flag_bits = 0xF0000000;
constexpr std::uint32_t zero_flag = 0x40000000;
constexpr std::uint32_t irq_mask = 0x80;
constexpr std::uint32_t all_masks = 0x1C0;
constexpr std::uint32_t barrier_enable = 0x20;
constexpr int pc_index = 15;

void check(uc_err error) {
  if (error != UC_ERR_OK) throw std::runtime_error{uc_strerror(error)};
}

int core_register(int index) {
  constexpr std::array special{UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_PC};
  return index < Model::sp ? UC_ARM_REG_R0 + index : special.at(std::size_t(index - Model::sp));
}

int register_at(std::uint32_t word, int shift) { return static_cast<int>(word >> shift & 15); }

// Builds the key under which cp15 and the operations know a register. 0xEE070F9A has opc1 0, then
// 7, 10 and 4 in its fields, and becomes "c7,c10,4"; a nonzero opc1 goes in front.
std::string coprocessor_register(std::uint32_t word) {
  const auto field = [word](int shift, unsigned mask) {
    return std::to_string(word >> shift & mask);
  };
  const std::string opc1 = field(21, 7);
  return (opc1 == "0" ? "" : opc1 + ",") + "c" + field(16, 15) + ",c" + field(0, 15) + "," +
         field(5, 7);
}

}  // namespace

// Unicorn loses a small block whenever a program overwrites code that has run.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() { return "leak:libunicorn"; }

Model::Model(const SampleImage& image, Address load_address, std::uint32_t midr)
    : elf_{image.elf}, load_address_{load_address} {
  cp15 = {{"c0,c0,0", midr},       {ctr, midr},
          {"c0,c0,5", 0x80000102}, {"c0,c1,1", 0x00011011},
          {id_mmfr0, 5},           {"c0,c1,5", 0},
          {sctlr, 0x00C50078},     {"c2,c0,2", 0xFFFFFFFF},
          {hsctlr, 0x30C50818},    {"4,c1,c1,1", 0xFFFFFFE6}};
  if ((midr >> 16 & 15) == 15) cp15[ctr] = 0x8444C004;  // The ARMv7 form, with lines of 64 bytes.

  check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &core_));
  // The processor type has to be chosen before anything else makes Unicorn set up the core.
  check(uc_ctl(core_, static_cast<uc_control_type>(UC_CTL_WRITE(UC_CTL_CPU_MODEL, 1)),
               UC_CPU_ARM_SA1100));
  const uc_cb_hookcode_t instruction_hook = [](uc_engine*, std::uint64_t pc, std::uint32_t,
                                               void* self) {
    static_cast<Model*>(self)->on_instruction(static_cast<Address>(pc));
  };
  const uc_cb_hookmem_t access_hook = [](uc_engine*, uc_mem_type type, std::uint64_t address,
                                         int size, std::int64_t, void* self) {
    static_cast<Model*>(self)->on_access(static_cast<Address>(address), static_cast<unsigned>(size),
                                         type == UC_MEM_WRITE);
  };
  uc_hook hook = 0;
  // A range that begins at 1 and ends at 0 tells Unicorn to call the hook for all addresses. The
  // hooks hold `this`, so the object must stay where it is.
  check(uc_hook_add(core_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(instruction_hook), this,
                    std::uint64_t{1}, std::uint64_t{0}));
  check(uc_hook_add(core_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                    reinterpret_cast<void*>(access_hook), this, std::uint64_t{1},
                    std::uint64_t{0}));

  const Address ram_start = align_down(load_address, MiB);
  // The + 1 comes after the minimum so that nothing overflows near the top: with a highest address
  // of 0xFFFFFFFF, RAM from 0xFFF00000 gets 0xFFFFF + 1 bytes, or 1 MiB.
  add_ram(ram_start, std::min(4 * MiB - 1, highest_address - ram_start) + 1);
  load(load_address, read_file(image.file));
  for (int index = 0; index < pc_index; ++index) {
    set(index, 0xBAD00000 + 0x1010 * static_cast<std::uint32_t>(index));
  }
}

Model::~Model() { uc_close(core_); }

// Unicorn maps whole pages of 4 KiB and refuses an overlap with RAM that is already there, which
// then throws. The filling makes execution fail if it strays into unused memory.
void Model::add_ram(Address start, std::uint32_t size) {
  check(uc_mem_map(core_, start, size, UC_PROT_ALL));
  const std::vector<std::uint32_t> junk(size / 4, undefined_instruction);
  check(uc_mem_write(core_, start, junk.data(), size));
}

void Model::load(Address address, const Bytes& bytes) {
  check(uc_mem_write(core_, address, bytes.data(), bytes.size()));
}

Bytes Model::read(Address address, std::size_t size) const {
  Bytes bytes(size);
  check(uc_mem_read(core_, address, bytes.data(), size));
  return bytes;
}

std::uint32_t Model::word_at(Address address) const {
  std::uint32_t word = 0;
  check(uc_mem_read(core_, address, &word, sizeof word));
  return word;
}

std::uint32_t Model::get(int index) const {
  std::uint32_t value = 0;
  check(uc_reg_read(core_, core_register(index), &value));
  return value;
}

void Model::set(int index, std::uint32_t value) {
  check(uc_reg_write(core_, core_register(index), &value));
}

void Model::run(Address from, Address until) {
  operations.clear();
  loads.clear();
  stores.clear();
  until_ = until;
  instructions_ = 0;
  dirty_lines_ = 2;
  outcome_.reset();

  const uc_err error = uc_emu_start(core_, from, highest_address, 0, 0);
  // If no hook has set an outcome, Unicorn's own text takes its place. Even its text for success
  // is not empty, so a run that ends without reaching `until` throws as well.
  const std::string outcome = outcome_.value_or(uc_strerror(error));
  if (!outcome.empty()) {
    throw std::runtime_error{outcome + " in " + elf_.describe(get(pc_index) - load_address_)};
  }
}

// The load address serves as the return address, and arriving there ends the run. Registers 0 to
// 14 are compared with a snapshot taken after the link register is set, so a routine that returns
// with its link register intact does not report 14.
std::set<int> Model::call(std::string_view routine) {
  const Address caller = load_address_;
  set(lr, caller);
  std::array<std::uint32_t, pc_index> before{};
  for (int index = 0; auto& value : before) value = get(index++);

  run((*this)[routine], caller);

  std::set<int> changed;
  for (int index = 0; const auto value : before) {
    if (get(index) != value) changed.insert(index);
    ++index;
  }
  return changed;
}

void Model::stop(const std::string& error) {
  // The first outcome wins, as the core may still call hooks after it was asked to stop.
  if (!outcome_) outcome_ = error;
  uc_emu_stop(core_);
}

void Model::on_access(Address address, unsigned size, bool is_store) {
  if (address % size != 0) stop("unaligned access to " + hex(address));
  (is_store ? stores : loads).push_back(address);
}

void Model::on_instruction(Address pc) {
  if (outcome_) return;
  // The count lets a run start at its own end address: the first instruction there is executed,
  // and the next arrival stops.
  if (pc == until_ && instructions_ > 0) return stop("");
  if (++instructions_ > instruction_limit) return stop("no end");
  try {
    const std::uint32_t word = word_at(pc);
    // An instruction whose condition fails is left to the core, which skips it too.
    if (!condition_holds(word)) return;
    if (const auto next = play(word, pc)) set(pc_index, *next);
  } catch (const std::exception& failure) {
    stop(failure.what());
  }
}

// Where to go on, or nothing if the instruction is the core's.
std::optional<Address> Model::play(std::uint32_t word, Address pc) {
  const auto require = [](bool condition, const char* error) {
    if (!condition) throw std::runtime_error{error};
  };

  if ((word & 0x0F000F10) == 0x0E000F10) {  // MCR, MRC
    require(mode() != usr_mode, "coprocessor 15 in User mode");
    play_coprocessor(word, pc);
  } else if ((word & 0x0FBF0FFF) == 0x010F0000) {  // MRS
    set(register_at(word, 12), word & 1 << 22 ? banks_[mode()].spsr : flags() | status);
  } else if ((word & 0x0FB0FFF0) == 0x0120F000) {  // MSR
    play_status_write(word);
  } else if ((word & 0x0FFFFFF0) == 0x012EF300) {  // MSR ELR_hyp
    require(mode() == hyp_mode, "ELR_hyp outside HYP mode");
    elr_hyp_ = get(register_at(word, 0));
  } else if (word == 0xF57FF06F) {
    operations.emplace_back("isb");
  } else if (word == 0xE160006E) {
    require(mode() == hyp_mode, "ERET outside HYP mode");
    operations.emplace_back("eret");
    // SPSR holds flags and mode together, but `status` has no flags, so the two are restored
    // separately.
    set_flags(banks_[hyp_mode].spsr);
    change_status(banks_[hyp_mode].spsr & ~flag_bits);
    return elr_hyp_;
  } else if (word == 0xE1400070) {
    operations.emplace_back("hvc");
    const Address vector = align_down(cp15.at(hvbar), 32) + (mode() == hyp_mode ? 0x08 : 0x14);
    // The old status must be saved before change_status replaces it. The vector above likewise
    // depends on the old mode: 0x08 from HYP mode, 0x14 from any other.
    banks_[hyp_mode].spsr = flags() | status;
    elr_hyp_ = pc + 4;
    change_status(all_masks | hyp_mode);
    return vector;
  } else if ((word & 0x0FFFFFFF) == 0x0F123456) {  // The debug monitor's one request.
    require(get(0) == 0x17, "unknown request to the debug monitor");
    operations.emplace_back("svc");
    change_status(irq_mask | svc_mode);
  } else {
    return std::nullopt;
  }
  return pc + 4;
}

void Model::play_coprocessor(std::uint32_t word, Address pc) {
  const std::string name = coprocessor_register(word);
  const int operand = register_at(word, 12);
  if (name.starts_with("4,") && mode() != hyp_mode) {
    throw std::runtime_error{name + " outside HYP mode"};
  }
  const bool is_barrier = name == "c7,c10,4" || name == "c7,c5,4";
  if (is_barrier && mode() == hyp_mode && (cp15.at(hsctlr) & barrier_enable) == 0) {
    throw std::runtime_error{name + " is undefined while HSCTLR.CP15BEN is clear"};
  }

  if ((word & 1 << 20) == 0) {
    // The list shows the value as the program wrote it, while cp15 keeps it without the bits that
    // do not stick. A register with no such bits gets an empty mask here.
    operations.push_back(write(name, get(operand)));
    cp15[name] = get(operand) & ~bits_that_stay_clear[name];
    if (name == sctlr) last_control_write_ = pc;
  } else if (name == "c7,c14,3" && operand == pc_index) {
    operations.emplace_back("test and clean");
    set_flags(--dirty_lines_ > 0 ? 0 : zero_flag);
  } else {
    if (!cp15.contains(name)) throw std::runtime_error{"read of unknown register " + name};
    if (name == sctlr && pc == last_control_write_ + 4) operations.emplace_back("read back");
    set(operand, cp15[name]);
  }
}

// Accepts a write of a whole SPSR, or of the low byte of the CPSR. The latter leaves the A bit,
// 0x100, as it was and has no effect in User mode. In HYP mode it is an error, since that mode is
// left by eret.
void Model::play_status_write(std::uint32_t word) {
  const std::uint32_t value = get(register_at(word, 0));
  const std::uint32_t fields = word >> 16 & 15;
  if ((word & 1 << 22) != 0 && fields == 15) {
    banks_[mode()].spsr = value;
  } else if ((word & 1 << 22) == 0 && fields == 1 && mode() != hyp_mode) {
    if (mode() != usr_mode) change_status((status & ~0xFFU) | (value & 0xFF));
  } else {
    throw std::runtime_error{"a status write that the model does not know"};
  }
}

// The old mode's stack pointer and link register are saved before `status` changes, and the new
// mode's are loaded after it, because mode() selects the bank. A mode entered for the first time
// gets junk in both.
void Model::change_status(std::uint32_t new_status) {
  banks_[mode()].sp = get(sp);
  banks_[mode()].lr = get(lr);
  status = new_status;
  set(sp, banks_[mode()].sp);
  set(lr, banks_[mode()].lr);
}

std::uint32_t Model::flags() const {
  std::uint32_t value = 0;
  check(uc_reg_read(core_, UC_ARM_REG_APSR_NZCV, &value));
  return value & flag_bits;
}

void Model::set_flags(std::uint32_t value) {
  value &= flag_bits;
  check(uc_reg_write(core_, UC_ARM_REG_APSR_NZCV, &value));
}

bool Model::condition_holds(std::uint32_t word) const {
  // For each condition, one bit for each of the sixteen values of NZCV.
  constexpr std::array<std::uint16_t, 16> truth{0xF0F0, 0x0F0F, 0xCCCC, 0x3333, 0xFF00, 0x00FF,
                                                0xAAAA, 0x5555, 0x0C0C, 0xF3F3, 0xAA55, 0x55AA,
                                                0x0A05, 0xF5FA, 0xFFFF, 0xFFFF};
  // The top four bits pick the row and NZCV picks the bit, with N worth 8, Z 4, C 2 and V 1. With
  // just Z set, bit 4 of 0xF0F0 is 1, so EQ holds, and bit 4 of 0x0F0F is 0, so NE fails.
  return (truth.at(word >> 28) >> (flags() >> 28) & 1) != 0;
}
