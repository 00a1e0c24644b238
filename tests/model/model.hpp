// A processor for the image's real machine code. An ARMv4 core runs the ordinary instructions, so
// anything newer is an error. The model itself plays coprocessor 15, the modes and the exceptions,
// and can thus be any processor and write down what is asked of it.
#pragma once

#include <unicorn/unicorn.h>

#include <array>
#include <map>
#include <optional>
#include <set>

#include "tests/support/samples.hpp"

// "c7,c10,4=0x0" for a write, with opc1 in front if it is not 0: "4,c12,c0,0=0x20".
// Also "read back", "test and clean", "isb", "hvc", "eret" and "svc".
using Operations = std::vector<std::string>;

inline std::string write(const std::string& name, std::uint32_t value = 0) {
  return name + "=" + hex(value);
}

constexpr std::uint32_t usr_mode = 0x10;
constexpr std::uint32_t svc_mode = 0x13;
constexpr std::uint32_t hyp_mode = 0x1A;
constexpr std::uint32_t cortex_a15 = 0x412FC0F1;

inline const std::string sctlr = "c1,c0,0";
inline const std::string ctr = "c0,c0,1";
inline const std::string id_mmfr0 = "c0,c1,4";
inline const std::string ttbr0 = "c2,c0,0";
inline const std::string clean_line = "c7,c14,1";
inline const std::string hsctlr = "4,c1,c0,0";
inline const std::string hvbar = "4,c12,c0,0";

// Throws on whatever a board would not survive: an unaligned access, an address without RAM, an
// unknown register or instruction, a run without end.
class Model {
 public:
  static constexpr int sp = 13;
  static constexpr int lr = 14;

  // With 4 MiB of RAM from the megabyte of `load_address` on, and junk in every register.
  Model(const SampleImage& image, Address load_address, std::uint32_t midr = cortex_a15);
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  ~Model();

  void add_ram(Address start, std::uint32_t size);
  void load(Address address, const Bytes& bytes);
  [[nodiscard]] Bytes read(Address address, std::size_t size) const;
  [[nodiscard]] std::uint32_t word_at(Address address) const;

  [[nodiscard]] std::uint32_t get(int index) const;
  void set(int index, std::uint32_t value);
  [[nodiscard]] std::uint32_t mode() const { return status & 0x1F; }

  // The run-time address of a symbol, before any relocation.
  Address operator[](std::string_view symbol) const { return load_address_ + elf_[symbol]; }

  // Stops ahead of the instruction at `until`. What earlier runs wrote down is forgotten.
  void run(Address from, Address until);

  // Returns the registers that the routine has changed.
  std::set<int> call(std::string_view routine);

  std::uint32_t status = svc_mode;  // The CPSR without its flags.
  std::map<std::string, std::uint32_t> cp15;
  std::map<std::string, std::uint32_t> bits_that_stay_clear;

  Operations operations;
  std::vector<Address> loads;
  std::vector<Address> stores;

 private:
  struct Bank {
    std::uint32_t sp = 0xBAD0;
    std::uint32_t lr = 0xBAD0;
    std::uint32_t spsr = 0xBAD0;
  };

  void on_instruction(Address pc);
  void on_access(Address address, unsigned size, bool is_store);
  void stop(const std::string& error);

  std::optional<Address> play(std::uint32_t word, Address pc);
  void play_coprocessor(std::uint32_t word, Address pc);
  void play_status_write(std::uint32_t word);
  void change_status(std::uint32_t new_status);
  [[nodiscard]] std::uint32_t flags() const;
  void set_flags(std::uint32_t value);
  [[nodiscard]] bool condition_holds(std::uint32_t word) const;

  const ElfFile& elf_;
  Address load_address_;
  uc_engine* core_ = nullptr;
  std::map<std::uint32_t, Bank> banks_;
  Address elr_hyp_ = 0;

  Address until_ = 0;
  Address last_control_write_ = 0;
  std::uint64_t instructions_ = 0;
  int dirty_lines_ = 0;
  std::optional<std::string> outcome_;  // Empty text: arrived.
};
