// The spooler on the portable build: printers declared by the host
// description. Every section whose name begins with "Printer:" is one local
// printer, in file order (the enumeration order):
//
//   [Printer:1]
//   Name=QX-7100 Office      (default: the text after "Printer:")
//   Driver=QX-7100
//   Port=USB001
//   Attributes=0x400         (decimal or 0x hexadecimal; default 0)
#include "qx/platform/spooler.h"

#include "host.h"
#include "qx/platform/number_scan.h"
#include "utf8.h"

namespace qx {
namespace {

constexpr std::string_view kPrefix = "Printer:";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

std::uint32_t ParseAttributes(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool hex = text.size() > i + 1 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
  auto n = hex ? ScanHex(text) : ScanDecimal(text);
  return n ? static_cast<std::uint32_t>(n->value) : 0;
}

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<PrinterInfo>> EnumerateLocalPrinters() {
  const auto& doc = host::Description();
  std::vector<PrinterInfo> printers;
  for (const auto& section : doc.SectionNames()) {
    if (!StartsWithNoCase(section, kPrefix)) continue;
    PrinterInfo info;
    auto name = doc.Find(section, "Name");
    info.name = host::Utf8ToUtf16(name ? *name : std::string_view(section).substr(kPrefix.size()));
    if (info.name.empty()) continue;  // the spooler has no nameless printers
    info.driverName = host::Utf8ToUtf16(doc.Find(section, "Driver").value_or(""));
    info.portName = host::Utf8ToUtf16(doc.Find(section, "Port").value_or(""));
    info.attributes = ParseAttributes(doc.Find(section, "Attributes").value_or(""));
    printers.push_back(std::move(info));
  }
  return printers;
}

std::optional<PrinterInfo> GetPrinterInfo(const std::u16string& printerName) {
  // Opening a printer by name ignores letter case, as the spooler does.
  if (printerName.empty()) return std::nullopt;
  auto printers = EnumerateLocalPrinters();
  for (auto& p : *printers) {
    if (EqualNoCase(p.name, printerName)) return std::move(p);
  }
  return std::nullopt;
}

}  // namespace qx
