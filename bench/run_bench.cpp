// What `make bench` runs: the guest instructions from reset to the kernel, and the image's sizes.
// QEMU advances its clock by instructions here, so the counts repeat exactly. It fails if a size
// is over its budget.
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "image_layout.h"
#include "tools/emulator/probe.hpp"
#include "tools/image/elf_file.hpp"

namespace {

constexpr std::uint64_t instructions_per_tick = 16;
constexpr std::uint32_t read_counter_into_r10_r11 = 0xEC5BAF0E;  // mrrc p15, 0, r10, r11, c14

constexpr Address kernel_address = virt_base + TEXT_OFFSET;
constexpr Address clear_of_kernel = virt_base + 64 * MiB;

constexpr std::uint32_t image_budget = 48 * KiB;    // Headers, code and read-only data.
constexpr std::uint32_t decoder_budget = 16 * KiB;  // A small core's instruction cache.

bool report_size(const char* name, std::uint32_t size, std::uint32_t budget) {
  std::printf("%-20s %6u of %u bytes\n", name, size, budget);
  return size <= budget;
}

// Plain repeats would cost next to nothing, so each copy of the code is scrambled in another
// way. Calls stay as they are, for the branch filter to find.
Bytes enlarge(const Bytes& code, std::size_t size) {
  constexpr std::uint8_t call_opcode = 0xEB;
  Bytes body;
  for (std::uint8_t copy = 0; body.size() < size; ++copy) {
    for (std::size_t word = 0; word + 4 <= code.size(); word += 4) {
      const std::uint8_t scramble = code[word + 3] == call_opcode ? 0 : copy;
      for (std::size_t byte = 0; byte < 4; ++byte) body.push_back(code[word + byte] ^ scramble);
    }
  }
  return body;
}

class Subject {
 public:
  explicit Subject(const Bytes& body) {
    append_le32(kernel_, read_counter_into_r10_r11);
    std::ranges::copy(probe_kernel(body), std::back_inserter(kernel_));
    image_ = wrap_kernel(kernel_, folder_.path());
  }

  void print_counts(const char* name) const {
    std::printf("%-22s %10zu %10ju", name, kernel_.size(), file_size(image_));
    for (const Address load_address : {clear_of_kernel, kernel_address}) {
      ProbedMachine machine{arguments(load_address), folder_.path()};
      const EntryState state = machine.wait_for_kernel();
      if (machine.read(kernel_address, kernel_.size()) != kernel_) {
        machine.process.fail("the kernel is not what was wrapped");
      }
      const auto count = (std::uint64_t{state.r[11]} << 32 | state.r[10]) * instructions_per_tick;
      std::printf(" %12ju %7.2f", count,
                  static_cast<double>(count) / static_cast<double>(kernel_.size()));
    }
    std::printf("\n");
  }

  // Answers whether they are within their budgets.
  [[nodiscard]] bool print_sizes() const {
    const ElfFile elf{image_.string() + ".elf"};
    const Range decoder = elf.between("decoder_code_start", "unpack_code_end");
    std::printf("\n");
    const bool image_fits = report_size("Before the payload", elf["kernel_payload"], image_budget);
    const bool decoder_fits = report_size("Decoder's code", decoder.size(), decoder_budget);
    std::printf("Deepest stack        %6td of %d bytes\n",
                stack_in_use(clear_of_kernel + elf["decompressor_stack"]), STACK_SIZE);
    return image_fits && decoder_fits;
  }

 private:
  [[nodiscard]] Arguments arguments(Address load_address) const {
    // With the tree, so that the memory-base check has work to do.
    const Start start{.entry = load_address, .r2 = virt_ram_start};
    return start_on_virt(image_, load_address, start) + Arguments{"-icount", "shift=0,sleep=off"};
  }

  // Paints the stack, boots, and looks at how much of the paint is gone.
  [[nodiscard]] std::ptrdiff_t stack_in_use(Address bottom) const {
    const Bytes paint(STACK_SIZE, 0xA5);
    ProbedMachine machine{
        arguments(clear_of_kernel) + load_file(write_file(folder_ / "paint", paint), bottom),
        folder_.path()};
    machine.wait_for_kernel();
    const Bytes stack = machine.read(bottom, STACK_SIZE);
    return stack.end() - std::ranges::mismatch(stack, paint).in1;
  }

  TemporaryFolder folder_;
  Bytes kernel_;
  Path image_;
};

}  // namespace

int main() try {
  std::printf("%-22s %10s %10s %20s %20s\n", "", "kernel", "image", "in place", "relocated");
  std::printf("%-22s %10s %10s %12s %7s %12s %7s\n", "Kernel's body", "bytes", "bytes",
              "instructions", "a byte", "instructions", "a byte");

  const Bytes code = read_file(u_boot_file);
  const Subject small{code};
  small.print_counts("U-Boot's code");
  Subject{enlarge(code, 21'000'000)}.print_counts("scrambled copies of it");
  if (!small.print_sizes()) throw std::runtime_error{"a size is over its budget"};
} catch (const std::exception& failure) {
  std::cerr << "error: " << failure.what() << '\n';
  return 1;
}
