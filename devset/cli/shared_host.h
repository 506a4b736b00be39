#pragma once
// The host as the workers of a parallel run share it: the spooler, the
// registry, the drives and the rights are asked one call at a time (the
// system libraries behind them are not all made for calls from several
// threads); the port library and the clock are passed through, since each
// printer has its own port and its waits must overlap.
#include <mutex>

#include "comm/host.h"

namespace qx::devset::cli {

class SharedHost final : public IHost {
 public:
  explicit SharedHost(IHost& host) : host_(host) {}
  std::optional<std::vector<PrinterInfo>> EnumeratePrinters() override {
    std::lock_guard lock(mutex_);
    return host_.EnumeratePrinters();
  }
  std::optional<PrinterInfo> GetPrinter(const std::u16string& name) override {
    std::lock_guard lock(mutex_);
    return host_.GetPrinter(name);
  }
  std::optional<std::u16string> ReadMachineString(const std::u16string& keyPath,
                                                  const std::u16string& valueName) override {
    std::lock_guard lock(mutex_);
    return host_.ReadMachineString(keyPath, valueName);
  }
  std::uint32_t LogicalDriveMask() override {
    std::lock_guard lock(mutex_);
    return host_.LogicalDriveMask();
  }
  DriveType GetDriveKind(const std::u16string& root) override {
    std::lock_guard lock(mutex_);
    return host_.GetDriveKind(root);
  }
  std::optional<std::u16string> GetVolumeLabel(const std::u16string& root) override {
    std::lock_guard lock(mutex_);
    return host_.GetVolumeLabel(root);
  }
  bool IsAdministrator() override {
    std::lock_guard lock(mutex_);
    return host_.IsAdministrator();
  }
  IPortIo& PortIo() override { return host_.PortIo(); }
  IClock& Clock() override { return host_.Clock(); }

 private:
  IHost& host_;
  std::mutex mutex_;
};

}  // namespace qx::devset::cli
