// The C string and memory routines that our code, the two libraries and the compiler call.
// Byte by byte: they are small, and never make an unaligned access.
#include <cstddef>
#include <cstdint>

namespace {

using Byte = unsigned char;

// Takes unsigned bytes so that 0x80 and above sort after ASCII, even where plain `char` is signed.
int sign_of_difference(Byte left, Byte right) {
  if (left == right) return 0;
  return left < right ? -1 : 1;
}

}  // namespace

extern "C" {

void* memset(void* destination, int value, std::size_t size) {
  auto* to = static_cast<Byte*>(destination);
  for (std::size_t i = 0; i < size; ++i) to[i] = static_cast<Byte>(value);
  return destination;
}

void* memcpy(void* destination, const void* source, std::size_t size) {
  auto* to = static_cast<Byte*>(destination);
  const auto* from = static_cast<const Byte*>(source);
  for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
  return destination;
}

void* memmove(void* destination, const void* source, std::size_t size) {
  // With the destination below the source, a forward copy reads each byte before overwriting it,
  // even if the two overlap.
  if (destination <= source) return memcpy(destination, source, size);  // Ours copies forward.
  auto* to = static_cast<Byte*>(destination);
  const auto* from = static_cast<const Byte*>(source);
  // The destination lies above the source here, so the copy starts at the end. Going forward, a
  // move up by one byte would smear the first byte over the rest. The index is `i - 1` because an
  // unsigned counter cannot drop below zero to end the loop.
  for (std::size_t i = size; i > 0; --i) to[i - 1] = from[i - 1];
  return destination;
}

int memcmp(const void* left, const void* right, std::size_t size) {
  const auto* a = static_cast<const Byte*>(left);
  const auto* b = static_cast<const Byte*>(right);
  for (std::size_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) return sign_of_difference(a[i], b[i]);
  }
  return 0;
}

void* memchr(const void* memory, int value, std::size_t size) {
  const auto* bytes = static_cast<const Byte*>(memory);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] == static_cast<Byte>(value)) return const_cast<Byte*>(bytes + i);
  }
  return nullptr;
}

std::size_t strnlen(const char* text, std::size_t limit) {
  std::size_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  return length;
}

std::size_t strlen(const char* text) { return strnlen(text, SIZE_MAX); }

int strncmp(const char* left, const char* right, std::size_t limit) {
  for (std::size_t i = 0; i < limit; ++i) {
    // Equal terminators end the comparison with 0, so nothing behind the end of either string is
    // read.
    if (left[i] != right[i] || left[i] == '\0') {
      return sign_of_difference(static_cast<Byte>(left[i]), static_cast<Byte>(right[i]));
    }
  }
  return 0;
}

int strcmp(const char* left, const char* right) { return strncmp(left, right, SIZE_MAX); }

char* strrchr(const char* text, int character) {
  const char* last = nullptr;
  // The terminator is examined too, so a search for '\0' returns the end of the text.
  do {
    if (*text == static_cast<char>(character)) last = text;
  } while (*text++ != '\0');
  return const_cast<char*>(last);
}

char* strstr(const char* text, const char* wanted) {
  // An empty `wanted` has length 0 and matches at once, which returns `text` itself, even if that
  // is empty.
  const std::size_t length = strlen(wanted);
  do {
    // Near the end of the text the terminator differs from the wanted character, which stops the
    // comparison before it can run past.
    if (strncmp(text, wanted, length) == 0) return const_cast<char*>(text);
  } while (*text++ != '\0');
  return nullptr;
}

}  // extern "C"
