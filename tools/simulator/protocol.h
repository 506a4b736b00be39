#pragma once
// The printer's side of the wire protocol, as a state machine that is fed the
// bytes the printer receives and returns the bytes it answers. No sockets and
// no clock: the caller passes the time, so every behaviour can be tested
// without waiting.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx::sim {

enum class PowerState {
  On,       // answers the protocol
  Off,      // switched off: takes bytes, answers nothing
  Storage,  // presents itself as a storage drive: answers nothing
};

struct PrinterConfig {
  std::uint8_t seriesCode = 52;         // status reply byte 3 (the example settings file's QX-7100)
  std::uint8_t modelCode = 96;          // status reply byte 4
  std::uint8_t defaultAutoOff = 0;      // factory value of the auto power-off
  std::uint8_t defaultCalibration = 2;  // factory value of the print position
  std::uint32_t resetSilenceMs = 2000;  // deaf time after a factory reset
  PowerState power = PowerState::On;
  // When set, a set command stores this value instead of the one sent.
  std::optional<std::uint8_t> keepAutoOff;
  std::optional<std::uint8_t> keepCalibration;
  // When true, set and query commands before the first mode switch (and
  // after a reset) are ignored.
  bool requireModeSwitch = false;
};

// What the printer did with one complete command (for logs and tests).
struct Event {
  enum class Kind {
    Initialize,     // ESC @
    StatusRequest,  // ESC i S
    ModeSwitch,     // ESC i a n
    SetAutoOff,     // ESC i U A 00 v
    QueryAutoOff,   // ESC i U A 01
    SetCalibration,
    QueryCalibration,
    FactoryReset,      // ESC i U i
    PrintInformation,  // ESC i U N
    Unknown,           // bytes that are not a command (skipped)
    Ignored,           // bytes received while off, in storage mode or deaf
  };
  Kind kind;
  std::uint32_t value = 0;  // mode, value sent, value stored, or byte count
};

const char* EventName(Event::Kind kind);

// The printer's settings and state, shared by all connections.
class Printer {
 public:
  explicit Printer(PrinterConfig config = {});

  PrinterConfig& Config() { return config_; }
  const PrinterConfig& Config() const { return config_; }

  std::uint8_t AutoOff() const { return autoOff_; }
  std::uint8_t Calibration() const { return calibration_; }
  void SetAutoOff(std::uint8_t v) { autoOff_ = v; }
  void SetCalibration(std::uint8_t v) { calibration_ = v; }
  std::uint8_t Mode() const { return mode_; }
  std::uint32_t PrintInformationCount() const { return printInformation_; }
  std::uint32_t FactoryResetCount() const { return resets_; }
  // True while the printer is deaf after a factory reset.
  bool IsResetting(std::uint64_t nowMs) const { return nowMs < deafUntil_; }

  // Everything the printer has done, in order.
  const std::vector<Event>& Events() const { return events_; }
  void ClearEvents() { events_.clear(); }

 private:
  friend class Session;
  PrinterConfig config_;
  std::uint8_t autoOff_;
  std::uint8_t calibration_;
  std::uint8_t mode_ = 0;
  std::uint32_t printInformation_ = 0;
  std::uint32_t resets_ = 0;
  std::uint64_t deafUntil_ = 0;
  std::vector<Event> events_;
};

// One connection to the printer: holds a command that has not arrived whole
// yet. Commands split over any number of pieces are understood.
class Session {
 public:
  explicit Session(Printer& printer) : printer_(printer) {}

  // Feeds received bytes at time `nowMs`; returns the reply bytes, in order.
  std::vector<std::uint8_t> Feed(const std::uint8_t* data, std::size_t size, std::uint64_t nowMs);

  std::size_t PendingBytes() const { return pending_.size(); }

 private:
  // Handles the command at the start of pending_; returns the bytes used, or
  // 0 when more bytes are needed.
  std::size_t Step(std::vector<std::uint8_t>& reply, std::uint64_t nowMs);
  bool Listening() const;

  Printer& printer_;
  std::vector<std::uint8_t> pending_;
};

// The 32-byte status reply and the 32-byte auto power-off reply.
std::vector<std::uint8_t> StatusReply(std::uint8_t series, std::uint8_t model);
std::vector<std::uint8_t> AutoOffReply(std::uint8_t value);

// Hex text of bytes, "1B 69 53".
std::string Hex(const std::uint8_t* data, std::size_t size);

}  // namespace qx::sim
