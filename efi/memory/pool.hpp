// Pool memory, and its owner.
#pragma once

#include <utility>

#include "uefi/memory.hpp"

// `block` is written on success only.
EFI_STATUS allocate_pool(EFI_MEMORY_TYPE type, UINTN size, void*& block);

// Does nothing for null.
void free_pool(void* block);

template <typename T>
class PoolBlock {
 public:
  PoolBlock() = default;
  PoolBlock(PoolBlock&& other) noexcept : block_{other.leave_to_kernel()} {}
  PoolBlock& operator=(PoolBlock&& other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~PoolBlock() { free_pool(block_); }

  // For an owner that is empty. The memory is not cleared.
  EFI_STATUS allocate(UINTN size = sizeof(T), EFI_MEMORY_TYPE type = EfiLoaderData) {
    return allocate_pool(type, size, block_);
  }

  void reset() { free_pool(std::exchange(block_, nullptr)); }
  T* leave_to_kernel() { return static_cast<T*>(std::exchange(block_, nullptr)); }

  [[nodiscard]] T* get() const { return static_cast<T*>(block_); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return block_ != nullptr; }

 private:
  void* block_ = nullptr;
};
