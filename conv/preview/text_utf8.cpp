// Printer character codes and database fields as UTF-8 text, through the
// one decoding of download-file text (conv/decode).
#include "text_utf8.h"

#include "printer_text.h"
#include "qx/platform/utf8.h"

namespace qx::conv::preview {

std::string CodesToUtf8(const std::vector<std::uint16_t>& codes) {
  return Utf16ToUtf8(decode::DecodePrinterCodes(codes));
}

std::string BytesToUtf8(const std::string& bytes, std::uint16_t codePage) {
  bool ascii = true;
  for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return bytes;
  return Utf16ToUtf8(decode::DecodeFieldText(bytes, codePage));
}

}  // namespace qx::conv::preview
