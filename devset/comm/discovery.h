#pragma once
// Printer discovery: what the spooler, the registry and the drives say about
// the printers, and whether the user is an administrator.
#include <optional>
#include <string>
#include <vector>

#include "app/config.h"
#include "comm/host.h"
#include "items/combo.h"

namespace qx::devset {

// Driver names and registry strings are read into 260-character buffers: a
// value of 260 characters or more does not fit and the read fails.
inline constexpr std::size_t kNameBuffer = 260;

enum class PortKind { None, Usb, Serial };
PortKind PortKindOf(const std::u16string& portName);

bool IsAdministrator(IHost& host);
// A local printer with exactly this name (case-sensitive).
bool PrinterExists(IHost& host, const std::u16string& name);
std::optional<std::u16string> GetPrinterDriverName(IHost& host, const std::u16string& name);
std::optional<std::u16string> GetPrinterPortName(IHost& host, const std::u16string& name);
// Adds the printers whose driver is one of `driverNames` in enumeration
// order and selects the preferred one (first by character codes among those
// not working offline, else entry 0). False when none was added.
bool FillPrinterList(IHost& host, IComboBox& control, const std::vector<std::u16string>& driverNames);
// "ModelID" of the key below HKEY_LOCAL_MACHINE.
bool ReadModelId(IHost& host, const std::u16string& keyPath, std::u16string& out);

// The removable drives a printer in its storage-drive mode shows up as.
class LocalDrives {
 public:
  explicit LocalDrives(IHost& host) : host_(host) {}
  // Removable drives whose readable volume label equals the end of the
  // model's name (ignoring case), in drive-letter order.
  std::vector<std::u16string> FindPrinterDrives(const ModelInfo& model);

 private:
  IHost& host_;
  ModelInfo model_;
};

}  // namespace qx::devset
