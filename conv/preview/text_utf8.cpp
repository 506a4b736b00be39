// Printer character codes and PC code-page bytes as UTF-8 text.
#include "text_utf8.h"

#include <iconv.h>

#include <cerrno>

#include "printer_text.h"
#include "qx/platform/utf8.h"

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

}  // namespace

std::string CodesToUtf8(const std::vector<std::uint16_t>& codes) {
  return Utf16ToUtf8(decode::DecodePrinterCodes(codes));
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
