/*
 * Moves blocks of bytes over a USB or serial port, repeating partial transfers until the whole
 * block is through or the time window closes. Both port classes use the same loop: try the rest of
 * the block, add up what moved, pause, try again. Success means the full length; a shorter
 * transfer is reported as 0, even though part of a write may already have gone out. The window is
 * tested only before a call, so a call begun just inside it can end later.
 */
#include "comm/port.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "qx/platform/system_info.h"
#include "qx/platform/wide_to_ansi.h"

namespace qx::devset {

// The conversion reads the member, since the parameter has been moved from by then; this relies on
// portName_ being declared before ansiPortName_. An empty result makes the USB transfers return 0.
CPort::CPort(std::u16string portName)
    : portName_(std::move(portName)), ansiPortName_(WideToAnsi(portName_, AnsiCodePage(), 259)) {}
CPort::~CPort() = default;

CPort_USB::CPort_USB(std::u16string portName, IPortIo& io, IClock& clock)
    : CPort(std::move(portName)), io_(io), clock_(clock) {}

int CPort_USB::Write(const std::uint8_t* data, std::int32_t length) {
  if (data == nullptr || length <= 0 || AnsiPortName().empty()) return 0;
  const std::uint32_t start = clock_.TickCount();
  std::uint32_t sent = 0;
  std::uint32_t remaining = static_cast<std::uint32_t>(length);
  int last = 0;
  while (clock_.TickCount() - start < kWindowMs) {
    std::uint32_t count = 0;
    // Each call offers only what is left: if 4 of 10 bytes went out, the next call starts at data
    // + 4 with 6 remaining.
    last = io_.WriteBlock(0, AnsiPortName().c_str(), data + sent, remaining, &count, kCallTimeoutMs);
    if (last != 0 && count != 0) {
      count = std::min(count, remaining);  // a library reporting more than asked moved at most that
      sent += count;
      remaining -= count;
      if (remaining == 0) break;
    }
    clock_.Sleep(kPauseMs);
  }
  // After a full transfer `last` holds the library's own nonzero result, so callers should test
  // for nonzero and not for 1.
  return sent == static_cast<std::uint32_t>(length) ? last : 0;
}

int CPort_USB::Read(std::uint8_t* buffer, std::int32_t length) {
  if (buffer == nullptr || length <= 0 || length > kPortBufferSize || AnsiPortName().empty()) return 0;
  // Bytes collect here and are copied out only when all have arrived, so a timeout leaves the
  // caller's buffer unchanged. The length check above keeps them within this array.
  std::array<std::uint8_t, kPortBufferSize> internal{};
  const std::uint32_t start = clock_.TickCount();
  std::uint32_t received = 0;
  std::uint32_t remaining = static_cast<std::uint32_t>(length);
  int last = 0;
  while (clock_.TickCount() - start < kWindowMs) {
    std::uint32_t count = 0;
    last = io_.ReadBlock(0, AnsiPortName().c_str(), internal.data() + received, remaining, &count,
                         kCallTimeoutMs);
    if (last != 0 && count != 0) {
      count = std::min(count, remaining);
      received += count;
      remaining -= count;
      if (remaining == 0) break;
    }
    clock_.Sleep(kPauseMs);
  }
  if (received != static_cast<std::uint32_t>(length) || last == 0) return 0;
  std::memcpy(buffer, internal.data(), received);
  return last;
}

CPort_COM::CPort_COM(std::u16string portName, IClock& clock, std::shared_ptr<ISerialDevice> device)
    : CPort(std::move(portName)), clock_(clock), device_(std::move(device)) {}

int CPort_COM::Write(const std::uint8_t* data, std::int32_t length) {
  if (data == nullptr || length <= 0 || PortName().empty() || !device_) return 0;
  const std::uint32_t start = clock_.TickCount();
  std::uint32_t sent = 0;
  std::uint32_t remaining = static_cast<std::uint32_t>(length);
  while (clock_.TickCount() - start < kWindowMs) {
    std::uint32_t count = 0;
    if (device_->WriteFile(data + sent, remaining, &count) && count != 0) {
      count = std::min(count, remaining);
      // The last piece ends the call at once, without a further pause.
      if (count == remaining) return 1;
      sent += count;
      remaining -= count;
    }
    clock_.Sleep(kPauseMs);
  }
  return remaining == 0 ? 1 : 0;
}

int CPort_COM::Read(std::uint8_t* buffer, std::int32_t length) {
  if (buffer == nullptr || length <= 0 || length > kPortBufferSize || PortName().empty() || !device_)
    return 0;
  std::array<std::uint8_t, kPortBufferSize> internal{};
  const std::uint32_t start = clock_.TickCount();
  std::uint32_t received = 0;
  std::uint32_t remaining = static_cast<std::uint32_t>(length);
  for (;;) {
    // Running out of time drops the bytes received so far; the caller sees only 0.
    if (clock_.TickCount() - start >= kWindowMs) return 0;
    std::uint32_t count = 0;
    if (device_->ReadFile(internal.data() + received, remaining, &count) && count != 0) {
      count = std::min(count, remaining);
      received += count;
      remaining -= count;
      if (remaining == 0) break;
    }
    clock_.Sleep(kPauseMs);
  }
  std::memcpy(buffer, internal.data(), received);
  return 1;
}

// Releases this port's share of the device; after that Open, Read, Write and the line settings all
// return 0. The 0 returned here is not a sign of failure, as there is no other result.
int CPort_COM::Close() {
  device_.reset();
  return 0;
}

int CPort_COM::SetBaudRate(std::int32_t baud) {
  if (baud == 0 || !device_) return 0;
  if (device_->SetLine(baud)) return 1;
  // A refused line setting is followed by clearing the device's error; the call still reports 0.
  device_->ClearError();
  return 0;
}

int CPort_COM::SetDefaultConfig(const std::u16string& device, std::int32_t lengthPlusOne, std::int32_t baud) {
  if (!device_ || device.empty() || lengthPlusOne <= 0 || baud == 0) return 0;
  // The count includes one extra place, so "COM1" is passed with 5. With 4 the name would be cut
  // to "COM", and no more than 259 characters are used.
  std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(lengthPlusOne - 1), device.size(), 259});
  return device_->StoreDefaultConfig(device.substr(0, n), baud) ? 1 : 0;
}

}  // namespace qx::devset
