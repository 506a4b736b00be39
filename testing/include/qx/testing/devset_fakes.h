#pragma once
// Fakes for the settings tool's tests: a clock that advances only when
// slept on, a printer behind a fake USB port library, and a fake host.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/language.h"
#include "comm/host.h"
#include "comm/port.h"
#include "qx/testing/temp_folder.h"

namespace qx::devset::test {

std::string Hex(const std::vector<std::uint8_t>& bytes);

// Everything that happens on the wire and on the clock, in order:
// "W 1B 40 ..." (bytes accepted), "R 32" (bytes delivered), "S 200" (sleep).
using WireLog = std::vector<std::string>;

class FakeClock final : public IClock {
 public:
  explicit FakeClock(WireLog* log = nullptr, std::uint32_t start = 1000) : now(start), log_(log) {}
  std::uint32_t TickCount() override { return now; }
  void Sleep(std::uint32_t ms) override {
    now += ms;
    sleeps.push_back(ms);
    if (log_ != nullptr) log_->push_back("S " + std::to_string(ms));
  }
  std::uint32_t now;
  std::vector<std::uint32_t> sleeps;

 private:
  WireLog* log_;
};

// A printer of the QX-7100 series as the port library reaches it.
struct PrinterState {
  std::uint8_t series = 0x34;
  std::uint8_t model = 0x60;
  std::uint8_t autoOff = 0;
  std::uint8_t calibration = 2;
  bool on = true;                                        // off (or storage mode): every call fails
  std::optional<std::uint8_t> keepAutoOff;               // stores this instead of the value sent
  bool answerQueries = true;                             // false: setting queries get no reply
  std::uint32_t acceptPiece = 0;                         // >0: accepts at most this many bytes a call
  std::uint32_t deliverPiece = 0;                        // >0: delivers at most this many bytes a call
  std::uint32_t failFirstCalls = 0;                      // the first n calls move nothing
  std::uint32_t callCostMs = 0;                          // each call advances the clock (its time-out)
  std::optional<std::vector<std::uint8_t>> statusReply;  // replaces the status reply
  std::optional<std::vector<std::uint8_t>> queryReply;   // replaces every setting query reply
  int resets = 0;
  int printInfos = 0;
  std::uint8_t mode = 0;
};

class FakePortIo final : public IPortIo {
 public:
  FakePortIo(PrinterState& printer, FakeClock& clock, WireLog& log) : p_(printer), clock_(clock), log_(log) {}
  int WriteBlock(int reserved, const char* port, const std::uint8_t* data, std::uint32_t length,
                 std::uint32_t* count, std::uint32_t timeoutMs) override;
  int ReadBlock(int reserved, const char* port, std::uint8_t* buffer, std::uint32_t length,
                std::uint32_t* count, std::uint32_t timeoutMs) override;
  int calls = 0;
  std::vector<std::string> ports;  // port name of each call

 private:
  bool Fails();
  void Parse();
  PrinterState& p_;
  FakeClock& clock_;
  WireLog& log_;
  std::vector<std::uint8_t> pending_;
  std::deque<std::uint8_t> replies_;
};

struct FakeDrive {
  DriveType type = DriveType::Removable;
  std::optional<std::u16string> label;  // empty optional: volume unreadable
};

class FakeHost final : public IHost {
 public:
  FakeHost() : clock(&log), io(printer, clock, log) {}
  std::optional<std::vector<PrinterInfo>> EnumeratePrinters() override {
    ++spoolerCalls;
    return printers;
  }
  std::optional<PrinterInfo> GetPrinter(const std::u16string& name) override {
    ++spoolerCalls;
    for (const auto& p : printers) {
      if (p.name == name) return p;
    }
    return std::nullopt;
  }
  std::optional<std::u16string> ReadMachineString(const std::u16string& key,
                                                  const std::u16string& value) override {
    auto it = registry.find(key + u"|" + value);
    if (it == registry.end()) return std::nullopt;
    return it->second;
  }
  std::uint32_t LogicalDriveMask() override {
    ++driveSearches;
    std::uint32_t mask = 0;
    for (const auto& [letter, d] : drives) mask |= 1u << (letter - u'A');
    return mask;
  }
  DriveType GetDriveKind(const std::u16string& root) override { return drives.at(root[0]).type; }
  std::optional<std::u16string> GetVolumeLabel(const std::u16string& root) override {
    return drives.at(root[0]).label;
  }
  bool IsAdministrator() override { return admin; }
  IPortIo& PortIo() override { return io; }
  IClock& Clock() override { return clock; }

  // One printer "P1" of driver "QX-7100" on port "USB001".
  void AddPrinter(std::u16string name = u"P1", std::u16string driver = u"QX-7100",
                  std::u16string port = u"USB001", std::uint32_t attributes = 0) {
    printers.push_back({std::move(name), std::move(driver), std::move(port), attributes});
  }

  WireLog log;
  PrinterState printer;
  FakeClock clock;
  FakePortIo io;
  std::vector<PrinterInfo> printers;
  std::map<std::u16string, std::u16string> registry;  // "key|value" -> data
  std::map<char16_t, FakeDrive> drives;
  bool admin = true;
  int spoolerCalls = 0;
  int driveSearches = 0;
};

// A fresh folder for one test, removed afterwards; paths inside it in the
// wide form the settings tool takes.
class TempDir : public qx::test::TempFolder {
 public:
  std::u16string Path(const std::string& name) const { return (Root() / name).generic_u16string(); }
};

std::vector<std::uint8_t> ReadBytes(const std::u16string& path);
void WriteText(const std::u16string& path, const std::string& text);
std::string ReadText(const std::u16string& path);

// The English texts of the two items' lists (string ids 1010-1048).
StringTable ItemTexts();

}  // namespace qx::devset::test
