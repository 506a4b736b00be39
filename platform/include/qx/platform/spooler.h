#pragma once
// Local printers as the Windows spooler reports them.
//
// Wide texts: every text of the settings tool is UTF-16 held in
// std::u16string, on Windows and on the portable build alike.
//
// Windows: EnumPrintersW (PRINTER_ENUM_LOCAL, level 2) and OpenPrinterW /
// GetPrinterW (level 2) / ClosePrinter. Portable: the queues of the CUPS
// scheduler, or the printers of the host description (QX_HOST) in the order
// it declares them when one is given.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// The "work offline" printer attribute (PRINTER_ATTRIBUTE_WORK_OFFLINE).
inline constexpr std::uint32_t kPrinterAttributeWorkOffline = 0x400;

// One local printer (the level-2 fields the tool uses).
struct PrinterInfo {
  std::u16string name;        // printer name as the spooler spells it
  std::u16string driverName;  // name of the printer's driver
  std::u16string portName;    // spooler port name, e.g. "USB001"
  std::uint32_t attributes = 0;
};

// All local printers in the spooler's enumeration order. Empty optional when
// the enumeration itself fails; an empty vector when there are no printers.
std::optional<std::vector<PrinterInfo>> EnumerateLocalPrinters();

// The level-2 information of the printer opened by exactly this name (the
// spooler decides how names compare when opening). Empty optional when the
// printer cannot be opened or its information cannot be read.
std::optional<PrinterInfo> GetPrinterInfo(const std::u16string& printerName);

// Where the spooler's information about this printer comes from, in words
// (the Windows spooler; a CUPS queue and how its driver name was found; the
// host description). Empty when the printer is not found.
std::u16string PrinterSource(const std::u16string& printerName);

}  // namespace qx
