// Physical addresses and sizes. Memory is mapped one to one, so an address is also a pointer.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

using Address = std::uint32_t;

constexpr Address highest_address = 0xFFFFFFFF;
constexpr std::uint32_t KiB = 1024;
constexpr std::uint32_t MiB = 1024 * KiB;

// Alignments are powers of two.
template <std::unsigned_integral T>
constexpr T align_down(T value, std::type_identity_t<T> alignment) {
  return value & ~(alignment - 1);
}

template <std::unsigned_integral T>
constexpr T align_up(T value, std::type_identity_t<T> alignment) {
  return align_down<T>(value + (alignment - 1), alignment);
}

template <typename T = void>
T* pointer_to(std::uintptr_t address) {
  return reinterpret_cast<T*>(address);
}

inline Address address_of(const void* pointer) {
  return static_cast<Address>(reinterpret_cast<std::uintptr_t>(pointer));
}
