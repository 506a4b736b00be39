// codepage-dump: writes the complete conversion tables of the ANSI code pages
// as this build's platform layer converts them, one text file per code page,
// so that the tables of two builds can be compared line by line.
//
//   codepage-dump FOLDER [CODEPAGE...]
//
// Each file FOLDER/cpN.txt holds:
//   W uuuu bb..   every UTF-16 code unit (0000..FFFF) and its bytes
//   A bb.. uuuu.. every single byte, and for double-byte code pages every
//                 two-byte sequence starting at 0x80..0xFF, and its units
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qx/platform/wide_to_ansi.h"

namespace {

constexpr std::uint16_t kAnsiCodePages[] = {874,  932,  936,  949,  950,  1250, 1251,
                                            1252, 1253, 1254, 1255, 1256, 1257, 1258};

bool IsDoubleByte(std::uint16_t codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

void PutBytes(std::string& line, const std::string& bytes) {
  char hex[4];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    line += hex;
  }
}

void PutUnits(std::string& line, const std::u16string& units) {
  char hex[8];
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::snprintf(hex, sizeof hex, i == 0 ? "%04X" : " %04X", static_cast<unsigned>(units[i]));
    line += hex;
  }
}

bool Dump(const std::string& folder, std::uint16_t codePage) {
  const std::string path = folder + "/cp" + std::to_string(codePage) + ".txt";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "codepage-dump: cannot write %s\n", path.c_str());
    return false;
  }
  std::string out;
  char head[16];
  for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    std::snprintf(head, sizeof head, "W %04X ", static_cast<unsigned>(unit));
    out += head;
    PutBytes(out, qx::WideToAnsi(std::u16string(1, static_cast<char16_t>(unit)), codePage, 8));
    out += '\n';
  }
  auto back = [&](const std::string& bytes) {
    out += "A ";
    PutBytes(out, bytes);
    out += ' ';
    PutUnits(out, qx::AnsiToWide(bytes, codePage));
    out += '\n';
  };
  for (unsigned b = 0; b < 256; ++b) back(std::string(1, static_cast<char>(b)));
  if (IsDoubleByte(codePage)) {
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
      for (unsigned trail = 0; trail < 0x100; ++trail) {
        back(std::string{static_cast<char>(lead), static_cast<char>(trail)});
      }
    }
  }
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  static const char kUsage[] = "Usage: codepage-dump FOLDER [CODEPAGE...]\n";
  if (argc < 2) {
    (void)std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<std::uint16_t> codePages;
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long cp = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || cp <= 0 || cp > 65535) {
      (void)std::fputs(kUsage, stderr);
      return 2;
    }
    codePages.push_back(static_cast<std::uint16_t>(cp));
  }
  if (codePages.empty()) codePages.assign(std::begin(kAnsiCodePages), std::end(kAnsiCodePages));
  bool ok = true;
  for (std::uint16_t cp : codePages) ok = Dump(argv[1], cp) && ok;
  return ok ? 0 : 1;
}
