// The spooler on the portable build. Without a host description the
// printers are the queues of the CUPS scheduler (see cups.h): name = queue
// name, driver = the queue option qx-model or the last word of its
// make-and-model, port = its device URI, work offline = stopped or not
// accepting jobs.
//
// With a host description, the printers it declares: every section whose
// name begins with "Printer:" is one local printer, in file order (the
// enumeration order):
//
//   [Printer:1]
//   Name=QX-7100 Office      (default: the text after "Printer:")
//   Driver=QX-7100
//   Port=USB001
//   Attributes=0x400         (decimal or 0x hexadecimal; default 0)
#include "qx/platform/spooler.h"

#include "cups.h"
#include "host.h"
#include "qx/platform/ascii_text.h"
#include "qx/platform/number_scan.h"
#include "qx/platform/utf8.h"

namespace qx {
namespace {

constexpr std::string_view kPrefix = "Printer:";

std::uint32_t ParseAttributes(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool hex = text.size() > i + 1 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
  auto n = hex ? ScanHex(text) : ScanDecimal(text);
  return n ? static_cast<std::uint32_t>(n->value) : 0;
}

PrinterInfo FromQueue(const cups::Queue& queue) {
  PrinterInfo info;
  info.name = Utf8ToUtf16(queue.name);
  info.driverName = Utf8ToUtf16(cups::DriverName(queue));
  info.portName = Utf8ToUtf16(queue.deviceUri);
  if (queue.state == cups::kStopped || !queue.accepting) info.attributes |= kPrinterAttributeWorkOffline;
  return info;
}

std::optional<std::vector<cups::Queue>> CupsQueues() {
  std::string error;
  auto queues = cups::Queues(&error);
  if (!queues) host::Report(error);
  return queues;
}

std::optional<std::vector<PrinterInfo>> CupsPrinters() {
  auto queues = CupsQueues();
  if (!queues) return std::nullopt;
  std::vector<PrinterInfo> printers;
  for (const auto& q : *queues) printers.push_back(FromQueue(q));
  return printers;
}

std::optional<std::vector<PrinterInfo>> DeclaredPrinters() {
  const auto& doc = host::Description();
  std::vector<PrinterInfo> printers;
  for (const auto& section : doc.SectionNames()) {
    if (!qx::text::StartsWithNoCase(section, kPrefix)) continue;
    PrinterInfo info;
    auto name = doc.Find(section, "Name");
    info.name = Utf8ToUtf16(name ? *name : std::string_view(section).substr(kPrefix.size()));
    if (info.name.empty()) continue;  // the spooler has no nameless printers
    info.driverName = Utf8ToUtf16(doc.Find(section, "Driver").value_or(""));
    info.portName = Utf8ToUtf16(doc.Find(section, "Port").value_or(""));
    info.attributes = ParseAttributes(doc.Find(section, "Attributes").value_or(""));
    printers.push_back(std::move(info));
  }
  return printers;
}

}  // namespace

std::optional<std::vector<PrinterInfo>> EnumerateLocalPrinters() {
  return host::Declared() ? DeclaredPrinters() : CupsPrinters();
}

std::optional<PrinterInfo> GetPrinterInfo(const std::u16string& printerName) {
  // Opening a printer by name ignores letter case, as the spooler does.
  if (printerName.empty()) return std::nullopt;
  auto printers = EnumerateLocalPrinters();
  if (!printers) return std::nullopt;
  for (auto& p : *printers) {
    if (qx::text::EqualNoCase(p.name, printerName)) return std::move(p);
  }
  return std::nullopt;
}

std::u16string PrinterSource(const std::u16string& printerName) {
  if (host::Declared()) return Utf8ToUtf16("host description (" + host::DescriptionOrigin() + ")");
  auto queues = CupsQueues();
  if (!queues) return u"";
  for (const auto& q : *queues) {
    if (!qx::text::EqualNoCase(Utf8ToUtf16(q.name), printerName)) continue;
    std::string text = "CUPS queue " + q.name + " at " + cups::ServerName() + "; driver name from " +
                       cups::DriverNameOrigin(q) + "; port = its device URI";
    if (q.state == cups::kStopped) text += "; stopped";
    if (!q.accepting) text += "; not accepting jobs";
    if (q.state == cups::kProcessing) text += "; printing a job";
    return Utf8ToUtf16(text);
  }
  return u"";
}

}  // namespace qx
