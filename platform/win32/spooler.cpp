// Local printers through the Windows spooler (information level 2).
#include "qx/platform/spooler.h"

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <vector>

namespace qx {
namespace {

std::u16string Text(const wchar_t* s) {
  if (s == nullptr) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(s));
}

PrinterInfo FromLevel2(const PRINTER_INFO_2W& p) {
  PrinterInfo info;
  info.name = Text(p.pPrinterName);
  info.driverName = Text(p.pDriverName);
  info.portName = Text(p.pPortName);
  info.attributes = p.Attributes;
  return info;
}

// Closes a printer handle when it goes out of scope.
class PrinterHandle {
 public:
  explicit PrinterHandle(const std::u16string& name) {
    std::u16string copy = name;  // OpenPrinterW takes a non-constant name
    if (!OpenPrinterW(reinterpret_cast<LPWSTR>(copy.data()), &handle_, nullptr)) handle_ = nullptr;
  }
  ~PrinterHandle() {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }
  PrinterHandle(const PrinterHandle&) = delete;
  PrinterHandle& operator=(const PrinterHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace

std::optional<std::vector<PrinterInfo>> EnumerateLocalPrinters() {
  // Ask for the size, then enumerate into a zeroed buffer of that size. A
  // printer added between the two calls makes the buffer too small; try
  // again a few times with the new size.
  DWORD needed = 0;
  DWORD count = 0;
  if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count)) {
    return std::vector<PrinterInfo>{};  // nothing to list
  }
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return std::nullopt;
  for (int attempt = 0; attempt < 4; ++attempt) {
    // PRINTER_INFO_2W holds pointers: keep the buffer aligned for them.
    std::vector<PRINTER_INFO_2W> buffer(needed / sizeof(PRINTER_INFO_2W) + 1);
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(PRINTER_INFO_2W));
    count = 0;
    if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, reinterpret_cast<LPBYTE>(buffer.data()), size, &needed,
                      &count)) {
      std::vector<PrinterInfo> printers;
      printers.reserve(count);
      count = std::min<DWORD>(count, static_cast<DWORD>(size / sizeof(PRINTER_INFO_2W)));
      for (DWORD i = 0; i < count; ++i) printers.push_back(FromLevel2(buffer[i]));
      return printers;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<PrinterInfo> GetPrinterInfo(const std::u16string& printerName) {
  if (printerName.empty()) return std::nullopt;
  PrinterHandle printer(printerName);
  if (printer.get() == nullptr) return std::nullopt;
  DWORD needed = 0;
  GetPrinterW(printer.get(), 2, nullptr, 0, &needed);
  if (needed == 0) return std::nullopt;
  std::vector<PRINTER_INFO_2W> buffer(needed / sizeof(PRINTER_INFO_2W) + 1);
  DWORD size = static_cast<DWORD>(buffer.size() * sizeof(PRINTER_INFO_2W));
  if (!GetPrinterW(printer.get(), 2, reinterpret_cast<LPBYTE>(buffer.data()), size, &needed))
    return std::nullopt;
  return FromLevel2(buffer[0]);
}

std::u16string PrinterSource(const std::u16string& printerName) {
  return GetPrinterInfo(printerName) ? u"Windows spooler" : u"";
}

}  // namespace qx
