/*
 * Runs one printer operation from start to finish and returns the message id of its outcome. An
 * operation first gates its input, then OpenPort finds the port and builds the communicator, then
 * CheckModel compares the printer with the model and switches its mode, and after that the
 * operation's own commands go out. OpenPort and CheckModel leave their failure id in Result and
 * return false, so callers hand Result on unchanged, while success ids are returned directly
 * without being stored. The steps share Communicator, which OpenPort must have set before
 * CheckModel can work.
 */
#include "comm/commands.h"

#include <algorithm>
#include <cstring>

#include "comm/discovery.h"
#include "comm/message_ids.h"

namespace qx::devset {

// A name of neither kind leaves port_ empty, and the transfer methods below then return 0 without
// sending anything.
CCommunicater::CCommunicater(const std::u16string& portName, IHost& host) {
  switch (PortKindOf(portName)) {
    case PortKind::Usb:
      port_ = std::make_shared<CPort_USB>(portName, host.PortIo(), host.Clock());
      break;
    case PortKind::Serial:
      port_ = std::make_shared<CPort_COM>(portName, host.Clock());
      break;
    case PortKind::None:
      break;
  }
}

// Stops at the first null or failing item, so the items before it may already have reached the
// printer when 0 comes back. An empty list counts as a failure, not as nothing to do.
int CCommunicater::ApplyAll(const ItemList& items) {
  if (!port_ || items.empty()) return 0;
  for (const auto& item : items) {
    if (!item || item->Apply(port_) == 0) return 0;
  }
  return 1;
}

int CCommunicater::RetrieveAll(const ItemList& items) {
  if (!port_ || items.empty()) return 0;
  for (const auto& item : items) {
    if (!item || item->Retrieve(port_) == 0) return 0;
  }
  return 1;
}

int CCommunicater::RequestStatus(std::uint8_t (&out)[32]) {
  if (!port_) return 0;
  if (port_->Write(wire::kStatusRequest.data(), static_cast<std::int32_t>(wire::kStatusRequest.size())) ==
      0) {
    return 0;
  }
  // The reply is read into a local buffer so that `out` keeps its old contents when the read
  // fails.
  std::uint8_t reply[32] = {};
  if (port_->Read(reply, wire::kStatusReplyLength) == 0) return 0;
  std::memcpy(out, reply, sizeof reply);
  return 1;
}

int CCommunicater::SwitchMode() {
  if (!port_) return 0;
  return port_->Write(wire::kSwitchMode.data(), static_cast<std::int32_t>(wire::kSwitchMode.size()));
}

CommandSteps::CommandSteps(ModelInfo model, std::u16string printerName, ItemList items, IHost& host,
                           std::int32_t generic, std::int32_t drivePresent)
    : Items(std::move(items)),
      PrinterName(std::move(printerName)),
      Model(std::move(model)),
      host_(host),
      generic_(generic),
      drivePresent_(drivePresent) {}

// Looks for drives anew at each failure: if a removable drive's label matches the end of the
// model's name, the operation's drive variant of the message is chosen, else the generic one.
// Model has to be set before this is called.
void CommandSteps::SetFailure() {
  auto drives = std::make_shared<LocalDrives>(host_);
  Result = drives->FindPrinterDrives(Model).empty() ? generic_ : drivePresent_;
}

bool CommandSteps::GateFails(bool needItems) const {
  return PrinterName.empty() || Model.SeriesCode == 0 || Model.ModelCode == 0 || (needItems && Items.empty());
}

bool CommandSteps::WaitUnlessStopped(std::uint32_t ms) {
  if (!Stop) {
    host_.Clock().Sleep(ms);
    return true;
  }
  // The wait is cut into slices so that a stop takes effect after about 100 ms at most: 250 ms
  // becomes sleeps of 100, 100 and 50. Stop is asked before each slice, not after the last one.
  constexpr std::uint32_t kSlice = 100;
  for (std::uint32_t waited = 0; waited < ms; waited += kSlice) {
    if (Stop()) return false;
    host_.Clock().Sleep(std::min(kSlice, ms - waited));
  }
  return true;
}

bool CommandSteps::OpenPort() {
  if (Stopped()) {
    Result = msg::kInterrupted;
    return false;
  }
  auto port = GetPrinterPortName(host_, PrinterName);
  if (!port) {
    SetFailure();
    return false;
  }
  // Serial ports are refused as well, although CCommunicater can build one, so operations that
  // pass here talk through CPort_USB.
  if (PortKindOf(*port) != PortKind::Usb) {
    Result = msg::kNotUsb;
    return false;
  }
  Communicator = std::make_shared<CCommunicater>(*port, host_);
  if (!Communicator->Port() || Communicator->Port()->Open() == 0) {
    SetFailure();
    return false;
  }
  return true;
}

bool CommandSteps::CheckModel() {
  if (!Communicator || Model.SeriesCode == 0 || Model.ModelCode == 0) {
    SetFailure();
    return false;
  }
  std::uint8_t status[32] = {};
  if (Communicator->RequestStatus(status) == 0) {
    SetFailure();
    return false;
  }
  // Bytes 3 and 4 of the reply are held against the series and model codes. This comes before
  // SwitchMode so that a different printer receives nothing but the status request.
  if (status[3] != Model.SeriesCode || status[4] != Model.ModelCode) {
    Result = msg::kWrongModel;
    return false;
  }
  if (Communicator->SwitchMode() == 0) {
    SetFailure();
    return false;
  }
  // The last point before the operation's own commands.
  if (Stopped()) {
    Result = msg::kInterrupted;
    return false;
  }
  return true;
}

// An empty span gives false, because the ports refuse a length of 0.
bool CommandSteps::WriteRaw(std::span<const std::uint8_t> bytes) {
  if (!Communicator || !Communicator->Port()) return false;
  return Communicator->Port()->Write(bytes.data(), static_cast<std::int32_t>(bytes.size())) != 0;
}

ApplyCommand::ApplyCommand(ModelInfo model, std::u16string printerName, ItemList items, IHost& host)
    : CommandSteps(std::move(model), std::move(printerName), std::move(items), host, msg::kApplyFailed,
                   msg::kApplyFailedDrive) {}

std::int32_t ApplyCommand::Execute() {
  if (GateFails(true)) {
    SetFailure();
    return Result;
  }
  if (!OpenPort() || !CheckModel()) return Result;
  if (Communicator->ApplyAll(Items) == 0) {
    SetFailure();
    return Result;
  }
  // This pause does not listen to Stop: the settings have been sent, and the read-back must follow
  // to tell whether they took effect.
  host_.Clock().Sleep(kWaitAfterApplyMs);
  if (Communicator->RetrieveAll(Items) == 0) {
    // The id is set directly, without SetFailure's drive search: sending worked and only the
    // reading back failed.
    Result = msg::kCurrentFailed;
    return Result;
  }
  // All items are checked before the first UpdateControl, so a single mismatch leaves the controls
  // untouched.
  for (const auto& item : Items) {
    if (!item->IsApplied()) {
      Result = msg::kNotApplied;
      return Result;
    }
  }
  for (const auto& item : Items) item->UpdateControl();
  (void)WaitUnlessStopped(kWaitAtEndMs);  // the settings are in place: a stop only shortens the wait
  return msg::kApplyOk;
}

CurrentCommand::CurrentCommand(ModelInfo model, std::u16string printerName, ItemList items, IHost& host)
    : CommandSteps(std::move(model), std::move(printerName), std::move(items), host, msg::kCurrentFailed,
                   msg::kCurrentFailedDrive) {}

std::int32_t CurrentCommand::Execute() {
  if (GateFails(true)) {
    SetFailure();
    return Result;
  }
  if (!OpenPort() || !CheckModel()) return Result;
  // The whole list must be read before any control is updated; a failure midway therefore never
  // shows a mix of new and old values.
  if (Communicator->RetrieveAll(Items) == 0) {
    SetFailure();
    return Result;
  }
  for (const auto& item : Items) item->UpdateControl();
  (void)WaitUnlessStopped(kWaitAtEndMs);
  return msg::kCurrentOk;
}

FactoryResetCommand::FactoryResetCommand(ModelInfo model, std::u16string printerName, ItemList items,
                                         IHost& host)
    : CommandSteps(std::move(model), std::move(printerName), std::move(items), host, msg::kSendFailed,
                   msg::kSendFailedDrive) {}

std::int32_t FactoryResetCommand::Execute() {
  // Items may be empty here: the reset is still sent, and only the read-back is left out.
  if (GateFails(false)) {
    SetFailure();
    return Result;
  }
  if (!OpenPort() || !CheckModel()) return Result;
  if (!WriteRaw(wire::kFactoryReset)) {
    SetFailure();
    return Result;
  }
  // The printer completes the reset by itself; a stop leaves out the
  // read-back that would follow.
  if (!WaitUnlessStopped(kWaitAfterResetMs)) {
    Result = msg::kResetInterrupted;
    return Result;
  }
  // CheckModel switched the mode before the reset; the switch is sent again before the items are
  // read, and a failure here is reported even though the reset itself went out.
  if (!WriteRaw(wire::kSwitchMode)) {
    SetFailure();
    return Result;
  }
  if (!Items.empty()) {
    if (Communicator->RetrieveAll(Items) == 0) {
      SetFailure();
      return Result;
    }
    for (const auto& item : Items) item->UpdateControl();
  }
  return msg::kResetOk;
}

CommandSender::CommandSender(IHost& host)
    : CommandSteps(ModelInfo{}, std::u16string(), ItemList{}, host, msg::kSendFailed, msg::kSendFailedDrive) {
}

std::int32_t CommandSender::Send(const std::u16string& printerName, const ModelInfo& model) {
  // The arguments are stored first because GateFails, SetFailure and the steps read the members,
  // not the parameters.
  PrinterName = printerName;
  Model = model;
  // Data is borrowed, not copied, so the caller keeps the bytes alive until Send returns.
  if (Data == nullptr || Length <= 0 || GateFails(false)) {
    SetFailure();
    return Result;
  }
  if (!OpenPort() || !CheckModel()) return Result;
  if (Communicator->Port()->Write(Data, Length) == 0) {
    SetFailure();
    return Result;
  }
  return msg::kCommandSent;
}

std::int32_t SendPrintInformation(const std::u16string& printerName, const ModelInfo& model, IHost& host,
                                  std::function<bool()> stop) {
  // Returning here skips the drive search that Send would make for the same bad input, so the
  // answer is the generic id whatever drives are present.
  if (printerName.empty() || model.SeriesCode == 0 || model.ModelCode == 0) return msg::kSendFailed;
  CommandSender sender(host);
  sender.Stop = std::move(stop);
  sender.Data = wire::kPrintInformation.data();
  sender.Length = static_cast<std::int32_t>(wire::kPrintInformation.size());
  return sender.Send(printerName, model);
}

}  // namespace qx::devset
