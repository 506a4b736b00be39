#pragma once
// The printer operations: each one finds the printer's port, checks the
// connected model, switches the printer's mode and does its own work, then
// returns the message id of its outcome.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/config.h"
#include "comm/host.h"
#include "items/item.h"

namespace qx::devset {

namespace wire {
inline constexpr std::array<std::uint8_t, 5> kStatusRequest{0x1B, 0x40, 0x1B, 0x69, 0x53};
inline constexpr std::array<std::uint8_t, 4> kSwitchMode{0x1B, 0x69, 0x61, 0x01};
inline constexpr std::array<std::uint8_t, 4> kFactoryReset{0x1B, 0x69, 0x55, 0x69};
inline constexpr std::array<std::uint8_t, 4> kPrintInformation{0x1B, 0x69, 0x55, 0x4E};
inline constexpr std::int32_t kStatusReplyLength = 32;
}  // namespace wire

// Fixed waits after printer commands.
inline constexpr std::uint32_t kWaitAfterApplyMs = 1000;
inline constexpr std::uint32_t kWaitAtEndMs = 2000;
inline constexpr std::uint32_t kWaitAfterResetMs = 12000;

class CCommunicater {
 public:
  CCommunicater(const std::u16string& portName, IHost& host);
  int ApplyAll(const ItemList& items);
  int RetrieveAll(const ItemList& items);
  int RequestStatus(std::uint8_t (&out)[32]);
  int SwitchMode();
  const std::shared_ptr<CPort>& Port() const { return port_; }

 private:
  std::shared_ptr<CPort> port_;
};

class IProgressProcedure {
 public:
  virtual ~IProgressProcedure() = default;
  virtual std::int32_t Execute() = 0;
};

// The steps every printer operation shares; `generic` and `drivePresent`
// are the operation's pair of failure ids.
class CommandSteps {
 public:
  CommandSteps(ModelInfo model, std::u16string printerName, ItemList items, IHost& host, std::int32_t generic,
               std::int32_t drivePresent);

  std::int32_t Result = 0;
  ItemList Items;
  std::u16string PrinterName;
  ModelInfo Model;
  std::shared_ptr<CCommunicater> Communicator;
  // Asks the operation to stop at its next safe point (the user's
  // interrupt): before anything that changes the printer is sent, and in
  // the waits that only let the printer settle. A change already sent is
  // completed and read back. Empty: never stops.
  std::function<bool()> Stop;

 protected:
  bool Stopped() const { return Stop && Stop(); }
  // Waits `ms`; false when a stop cut the wait short.
  bool WaitUnlessStopped(std::uint32_t ms);
  bool OpenPort();
  bool CheckModel();
  void SetFailure();
  bool GateFails(bool needItems) const;
  bool WriteRaw(std::span<const std::uint8_t> bytes);
  IHost& host_;

 private:
  std::int32_t generic_;
  std::int32_t drivePresent_;
};

class ApplyCommand final : public IProgressProcedure, public CommandSteps {
 public:
  ApplyCommand(ModelInfo model, std::u16string printerName, ItemList items, IHost& host = SystemHost());
  std::int32_t Execute() override;
};

class CurrentCommand final : public IProgressProcedure, public CommandSteps {
 public:
  CurrentCommand(ModelInfo model, std::u16string printerName, ItemList items, IHost& host = SystemHost());
  std::int32_t Execute() override;
};

class FactoryResetCommand final : public IProgressProcedure, public CommandSteps {
 public:
  FactoryResetCommand(ModelInfo model, std::u16string printerName, ItemList items,
                      IHost& host = SystemHost());
  std::int32_t Execute() override;
};

// Sends one block of bytes (the print-information command) to the printer.
class CommandSender : public CommandSteps {
 public:
  explicit CommandSender(IHost& host = SystemHost());
  const std::uint8_t* Data = nullptr;
  std::int32_t Length = 0;
  std::int32_t Send(const std::u16string& printerName, const ModelInfo& model);
};

// Print printer information as the user interface runs it: refused with
// 5010 before a sender exists when the printer name is empty or a code is 0.
std::int32_t SendPrintInformation(const std::u16string& printerName, const ModelInfo& model,
                                  IHost& host = SystemHost(), std::function<bool()> stop = {});

}  // namespace qx::devset
