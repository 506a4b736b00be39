#pragma once
// What the settings tool asks of the system while it works with printers:
// the spooler, the registry, the drives, the user's rights, the USB port
// library and the clock. The real host forwards to the platform layer;
// tests hand in fakes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comm/port.h"
#include "qx/platform/clock.h"
#include "qx/platform/spooler.h"
#include "qx/platform/volumes.h"

namespace qx::devset {

class IHost {
 public:
  virtual ~IHost() = default;
  virtual std::optional<std::vector<PrinterInfo>> EnumeratePrinters() = 0;
  virtual std::optional<PrinterInfo> GetPrinter(const std::u16string& name) = 0;
  virtual std::optional<std::u16string> ReadMachineString(const std::u16string& keyPath,
                                                          const std::u16string& valueName) = 0;
  virtual std::uint32_t LogicalDriveMask() = 0;
  virtual DriveType GetDriveKind(const std::u16string& root) = 0;
  virtual std::optional<std::u16string> GetVolumeLabel(const std::u16string& root) = 0;
  virtual bool IsAdministrator() = 0;
  virtual IPortIo& PortIo() = 0;
  virtual IClock& Clock() = 0;
};

// The host of this system (platform layer, SystemPortIo, SystemClock).
IHost& SystemHost();

}  // namespace qx::devset
