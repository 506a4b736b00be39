// Arguments and output of command-line programs on POSIX systems: the
// bytes as they are (qx/platform/program_io.h).
#include "qx/platform/program_io.h"

namespace qx {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return args;
}

bool WriteOutput(std::FILE* stream, std::string_view text) {
  return text.empty() || std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

std::optional<std::string> AnsiPathFromUtf8(std::string_view path) { return std::string(path); }
std::string Utf8FromAnsiPath(std::string_view path) { return std::string(path); }

}  // namespace qx
