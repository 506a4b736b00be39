// Printer character codes and PC code-page bytes back to Unicode text.
#include "printer_text.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace qx::conv::preview {
namespace {

// Converts `bytes` of `codePage` ("CP932", "CP1252", ...) to UTF-8; bytes
// that do not convert become U+FFFD.
std::string FromCodePage(const std::string& bytes, const char* codePage) {
  iconv_t cd = iconv_open("UTF-8", codePage);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open reports failure as (iconv_t)-1
  if (cd == reinterpret_cast<iconv_t>(-1)) return bytes;
  std::string out;
  char buffer[256];
  std::size_t i = 0;
  while (i < bytes.size()) {
    char* in = const_cast<char*>(bytes.data() + i);
    std::size_t inLeft = bytes.size() - i;
    char* o = buffer;
    std::size_t oLeft = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    i = bytes.size() - inLeft;
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += "\xEF\xBF\xBD";
      ++i;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

const char* const kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string CodeToUtf8(std::uint16_t code) {
  const unsigned plane = code >> 8, cell = code & 0xFF;
  if (code == 0x1B7F) return kReplacement;  // a character without a printer code
  // Single-byte characters: the plane says which byte range and code page.
  struct Range {
    unsigned first, last;  // codes
    unsigned byteOfFirst;  // the PC byte of `first`
    const char* codePage;
  };
  static const Range kRanges[] = {
      {0x1020, 0x107F, 0x20, "CP932"},  {0x1120, 0x117E, 0x80, "CP932"},  {0x1220, 0x1240, 0xDF, "CP932"},
      {0x1420, 0x147F, 0x20, "CP1252"}, {0x1520, 0x157F, 0x80, "CP1252"}, {0x1620, 0x163F, 0xE0, "CP1252"},
      {0x1720, 0x177F, 0x80, "CP1250"}, {0x1820, 0x183F, 0xE0, "CP1250"}, {0x1A20, 0x1A7F, 0x80, "CP1252"},
      {0x1B20, 0x1B3F, 0xE0, "CP1252"},
  };
  for (const Range& r : kRanges) {
    if (code >= r.first && code <= r.last) {
      const auto byte = static_cast<char>(code - r.first + r.byteOfFirst);
      if (static_cast<unsigned char>(byte) < 0x80) return std::string(1, byte);
      return FromCodePage(std::string(1, byte), r.codePage);
    }
  }
  // Double-byte characters: JIS X 0208 row and cell, through Shift-JIS.
  if (plane >= 0x21 && plane <= 0x7E && cell >= 0x21 && cell <= 0x7E) {
    const unsigned lead = (plane + 1) / 2 + (plane <= 0x5E ? 0x70 : 0xB0);
    const unsigned trail = (plane & 1) != 0 ? cell + (cell >= 0x60 ? 0x20 : 0x1F) : cell + 0x7E;
    const std::string sjis{static_cast<char>(lead), static_cast<char>(trail)};
    return FromCodePage(sjis, "CP932");
  }
  return kReplacement;
}

std::string CodesToUtf8(const std::vector<std::uint16_t>& codes) {
  std::string s;
  for (std::uint16_t c : codes) s += CodeToUtf8(c);
  return s;
}

std::string BytesToUtf8(const std::string& bytes, std::uint16_t codePage) {
  bool ascii = true;
  for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return bytes;
  if (codePage == 65001) return FromCodePage(bytes, "UTF-8");  // invalid sequences become U+FFFD
  const std::string name = "CP" + std::to_string(codePage == 0 ? 1252 : codePage);
  return FromCodePage(bytes, name.c_str());
}

}  // namespace qx::conv::preview
