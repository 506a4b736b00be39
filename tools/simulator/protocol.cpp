/*
 * Decodes the command bytes sent to a simulated printer and builds its replies. Session::Feed adds
 * each byte to pending_ and lets Step work from the front of that buffer; Step changes the
 * Printer, logs an event and appends the answer to the reply. Because settings, mode and deaf time
 * live in the Printer, a command on one connection affects the others, while half-received
 * commands stay with their own Session.
 */
#include "protocol.h"

#include <cstdio>

namespace qx::sim {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::size_t kReplySize = 32;
constexpr std::size_t kAutoOffValueOffset = 30;

// Reply bytes that carry no value hold a pattern that differs from every
// neighbour, so a reader taking the wrong offset sees a wrong value.
std::vector<std::uint8_t> Patterned() {
  std::vector<std::uint8_t> reply(kReplySize);
  // The pattern runs from 0x40 in byte 0 to 0x5F in byte 31.
  for (std::size_t i = 0; i < kReplySize; ++i) reply[i] = static_cast<std::uint8_t>(0x40 + i);
  return reply;
}

}  // namespace

const char* EventName(Event::Kind kind) {
  switch (kind) {
    case Event::Kind::Initialize:
      return "initialize";
    case Event::Kind::StatusRequest:
      return "status request";
    case Event::Kind::ModeSwitch:
      return "mode switch";
    case Event::Kind::SetAutoOff:
      return "set auto power-off";
    case Event::Kind::QueryAutoOff:
      return "query auto power-off";
    case Event::Kind::SetCalibration:
      return "set print position";
    case Event::Kind::QueryCalibration:
      return "query print position";
    case Event::Kind::FactoryReset:
      return "factory reset";
    case Event::Kind::PrintInformation:
      return "print printer information";
    case Event::Kind::Unknown:
      return "unknown byte";
    case Event::Kind::Ignored:
      return "ignored bytes";
  }
  // Reached only by a value that is none of the enumerators.
  return "?";
}

std::vector<std::uint8_t> StatusReply(std::uint8_t series, std::uint8_t model) {
  auto reply = Patterned();
  // With the default configuration bytes 3 and 4 become 0x34 and 0x60, where the pattern had 0x43
  // and 0x44.
  reply[3] = series;
  reply[4] = model;
  return reply;
}

std::vector<std::uint8_t> AutoOffReply(std::uint8_t value) {
  auto reply = Patterned();
  reply[kAutoOffValueOffset] = value;
  return reply;
}

std::string Hex(const std::uint8_t* data, std::size_t size) {
  std::string text;
  // Exactly enough for a space, two digits and the terminating null.
  char piece[4];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(piece, sizeof(piece), i == 0 ? "%02X" : " %02X", data[i]);
    text += piece;
  }
  return text;
}

// The current settings are copied from the defaults here. Changing a default through Config()
// later does not touch them until a factory reset.
Printer::Printer(PrinterConfig config)
    : config_(config), autoOff_(config.defaultAutoOff), calibration_(config.defaultCalibration) {}

bool Session::Listening() const { return printer_.config_.power == PowerState::On; }

std::vector<std::uint8_t> Session::Feed(const std::uint8_t* data, std::size_t size, std::uint64_t nowMs) {
  std::vector<std::uint8_t> reply;
  for (std::size_t i = 0; i < size; ++i) {
    // Checked for every byte because a command in this same buffer can make the printer deaf. If a
    // factory reset is followed at once by ESC i S, the last three bytes become one Ignored event
    // with value 3.
    if (!Listening() || printer_.IsResetting(nowMs)) {
      // Bytes that arrive while the printer cannot listen are lost, and so
      // is a command it had started to receive.
      std::size_t lost = size - i;
      pending_.clear();
      printer_.events_.push_back({Event::Kind::Ignored, static_cast<std::uint32_t>(lost)});
      break;
    }
    pending_.push_back(data[i]);
    // A step may use up only part of the buffer, so the rest is decoded again. With ESC ESC i S
    // the first ESC is logged as unknown, the second stays pending, and the status request is
    // still recognised.
    while (!pending_.empty()) {
      std::size_t used = Step(reply, nowMs);
      if (used == 0) break;
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
    }
  }
  return reply;
}

// Needs a non-empty pending_. Each return of 0 comes before any event or state change, because the
// same bytes are decoded again from the start when the next one arrives.
std::size_t Session::Step(std::vector<std::uint8_t>& reply, std::uint64_t nowMs) {
  Printer& p = printer_;
  const auto& b = pending_;
  auto event = [&](Event::Kind kind, std::uint32_t value = 0) { p.events_.push_back({kind, value}); };
  auto unknown = [&](std::size_t n) {
    event(Event::Kind::Unknown, n);
    return n;
  };
  // Only the A and m commands look at this; factory reset and print information work in any mode.
  // A refused command is logged as Unknown and gets no reply.
  bool settingsOpen = !p.config_.requireModeSwitch || p.mode_ == 1;

  if (b[0] != kEsc) return unknown(1);
  if (b.size() < 2) return 0;
  if (b[1] == '@') {
    event(Event::Kind::Initialize);
    return 2;
  }
  if (b[1] != 'i') return unknown(1);  // look for the next command from the next byte
  if (b.size() < 3) return 0;
  switch (b[2]) {
    case 'S': {
      event(Event::Kind::StatusRequest);
      auto status = StatusReply(p.config_.seriesCode, p.config_.modelCode);
      reply.insert(reply.end(), status.begin(), status.end());
      return 3;
    }
    case 'a':
      if (b.size() < 4) return 0;
      p.mode_ = b[3];
      event(Event::Kind::ModeSwitch, b[3]);
      return 4;
    case 'U':
      break;
    default:
      // The whole command is skipped, so its last byte is not taken for the start of another.
      return unknown(3);
  }
  if (b.size() < 4) return 0;
  switch (b[3]) {
    case 'i':
      // Factory reset: the values go back to the defaults and the printer
      // restarts, deaf for a while.
      p.autoOff_ = p.config_.defaultAutoOff;
      p.calibration_ = p.config_.defaultCalibration;
      // With requireModeSwitch set, this closes the settings again until the next mode switch.
      p.mode_ = 0;
      ++p.resets_;
      p.deafUntil_ = nowMs + p.config_.resetSilenceMs;
      event(Event::Kind::FactoryReset);
      return 4;
    case 'N':
      ++p.printInformation_;
      event(Event::Kind::PrintInformation);
      return 4;
    case 'A':
    case 'm':
      break;
    default:
      return unknown(4);
  }
  if (b.size() < 5) return 0;
  const bool autoOff = b[3] == 'A';
  // A query is complete at five bytes, while a set command carries its value in a sixth. The auto
  // power-off answer is a full 32-byte reply, the print position a single byte.
  if (b[4] == 0x01) {
    if (!settingsOpen) return unknown(5);
    if (autoOff) {
      event(Event::Kind::QueryAutoOff, p.autoOff_);
      auto r = AutoOffReply(p.autoOff_);
      reply.insert(reply.end(), r.begin(), r.end());
    } else {
      event(Event::Kind::QueryCalibration, p.calibration_);
      reply.push_back(p.calibration_);
    }
    return 5;
  }
  if (b[4] != 0x00) return unknown(5);
  if (b.size() < 6) return 0;
  // Tested only after the value byte has arrived, so a refused command is removed whole. Otherwise
  // its value would be read as the start of the next command.
  if (!settingsOpen) return unknown(6);
  const auto& keep = autoOff ? p.config_.keepAutoOff : p.config_.keepCalibration;
  // With keepAutoOff at 3, a command that sends 10 stores 3 and logs 3. A set command has no
  // reply, so the client sees the difference only by querying.
  std::uint8_t stored = keep ? *keep : b[5];
  (autoOff ? p.autoOff_ : p.calibration_) = stored;
  event(autoOff ? Event::Kind::SetAutoOff : Event::Kind::SetCalibration, stored);
  return 6;
}

}  // namespace qx::sim
