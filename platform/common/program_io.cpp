// printf for the program's output streams (qx/platform/program_io.h).
#include "qx/platform/program_io.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace qx {

// A printf-style variadic function on purpose: every program's messages are
// format strings, checked by the compiler through the format attribute.
bool PrintOutput(std::FILE* stream, const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (size < 0) {
    va_end(again);
    return false;
  }
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  (void)std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(static_cast<std::size_t>(size));
  return WriteOutput(stream, text);
}

}  // namespace qx
