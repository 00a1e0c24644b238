// A device behind the decompressor's output hook, in place of the image's own silent one.
#pragma once

#include <functional>
#include <string>

// All that `action` prints. A halt ends the action instead of spinning.
std::string output_of(const std::function<void()>& action);

inline std::string halt_text(const std::string& message) {
  return "\n\n" + message + "\n\n -- System halted";
}
