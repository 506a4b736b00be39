/*
 * Connects the IHost interface to the real system by passing each request straight to the platform
 * layer, the port library or the system clock. It adds no checks or caching, so failures reach the
 * callers just as the platform functions report them.
 */
#include "comm/host.h"
#include "qx/platform/registry.h"
#include "qx/platform/rights.h"

namespace qx::devset {
namespace {

class SystemHostImpl final : public IHost {
 public:
  std::optional<std::vector<PrinterInfo>> EnumeratePrinters() override { return EnumerateLocalPrinters(); }
  std::optional<PrinterInfo> GetPrinter(const std::u16string& name) override { return GetPrinterInfo(name); }
  std::optional<std::u16string> ReadMachineString(const std::u16string& keyPath,
                                                  const std::u16string& valueName) override {
    // The qx:: prefix is needed: without it the name would find this member again and the call
    // would never end.
    return qx::ReadMachineString(keyPath, valueName);
  }
  std::uint32_t LogicalDriveMask() override { return qx::LogicalDriveMask(); }
  DriveType GetDriveKind(const std::u16string& root) override { return qx::GetDriveKind(root); }
  std::optional<std::u16string> GetVolumeLabel(const std::u16string& root) override {
    return qx::GetVolumeLabel(root);
  }
  bool IsAdministrator() override { return IsUserAdministrator(); }
  IPortIo& PortIo() override { return SystemPortIo(); }
  IClock& Clock() override { return SystemClock(); }
};

}  // namespace

IHost& SystemHost() {
  // Built on the first call and kept until the program ends, so operations may hold the reference.
  static SystemHostImpl host;
  return host;
}

}  // namespace qx::devset
