// Printer replies of any bytes, delivered in any pieces: the command objects
// give a message id and never read outside a buffer.
#include <cstdint>
#include <vector>

#include "comm/commands.h"
#include "comm/host.h"
#include "ui/page.h"

using namespace qx::devset;

namespace {

class FakeClock final : public qx::IClock {
 public:
  std::uint32_t TickCount() override { return now; }
  void Sleep(std::uint32_t ms) override { now += ms; }
  // Only Sleep moves the time, so no run really waits. The start lies 4096 ms before the 32-bit
  // wrap.
  std::uint32_t now = 0xFFFFF000u;  // wraps during the run
};

// Accepts every write; each read takes a piece length from the input, then
// that many bytes of it.
class Io final : public IPortIo {
 public:
  Io(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int WriteBlock(int, const char*, const std::uint8_t*, std::uint32_t length, std::uint32_t* count,
                 std::uint32_t) override {
    *count = length;
    return 1;
  }
  int ReadBlock(int, const char*, std::uint8_t* buffer, std::uint32_t length, std::uint32_t* count,
                std::uint32_t) override {
    *count = 0;
    // Used-up input and a zero length byte both count as a failed read. The zero byte is consumed,
    // so the next read goes on behind it.
    if (at_ >= size_) return 0;
    std::uint32_t piece = data_[at_++];
    if (piece == 0) return 0;
    std::uint32_t n = piece;
    if (n > size_ - at_) n = static_cast<std::uint32_t>(size_ - at_);
    // Two limits apply: the piece is cut to the input left, the copy also to the caller's buffer.
    // With length 32, a piece byte of 40 and 50 bytes left, 32 bytes are copied, but 40 are
    // consumed and reported.
    std::uint32_t copy = n < length ? n : length;
    for (std::uint32_t i = 0; i < copy; ++i) buffer[i] = data_[at_ + i];
    at_ += n;
    *count = n;  // may claim more than asked
    return 1;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Answers alike for every name or drive asked, so what varies here is the port's replies. PortIo
// and Clock hand out references to members, so a Host must outlive the command using it.
class Host final : public IHost {
 public:
  Host(const std::uint8_t* data, std::size_t size) : io(data, size) {}
  std::optional<std::vector<qx::PrinterInfo>> EnumeratePrinters() override { return std::vector{Printer()}; }
  std::optional<qx::PrinterInfo> GetPrinter(const std::u16string&) override { return Printer(); }
  std::optional<std::u16string> ReadMachineString(const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
  std::uint32_t LogicalDriveMask() override { return 1u << 4; }
  qx::DriveType GetDriveKind(const std::u16string&) override { return qx::DriveType::Removable; }
  std::optional<std::u16string> GetVolumeLabel(const std::u16string&) override { return u"7100"; }
  bool IsAdministrator() override { return true; }
  IPortIo& PortIo() override { return io; }
  qx::IClock& Clock() override { return clock; }
  static qx::PrinterInfo Printer() { return {u"P1", u"QX-7100", u"USB001", 0}; }
  Io io;
  FakeClock clock;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StringTable strings;
  MemoryComboBox autoOff, position;
  BasicPage page(autoOff, position);
  page.Fill(strings);
  // The first two bytes serve twice: as model codes here and, since each Io starts at offset 0, as
  // the start of the replies. Missing or zero bytes become 1.
  ModelInfo model{u"QX-7100", size > 0 ? data[0] : 1, size > 1 ? data[1] : 1, u""};
  if (model.SeriesCode == 0) model.SeriesCode = 1;
  if (model.ModelCode == 0) model.ModelCode = 1;
  {
    // A new Host for each command rewinds both input and clock, so every command meets the same
    // replies from the first byte. The page is shared, so its state carries over.
    Host host(data, size);
    CurrentCommand(model, u"P1", page.GetItems(), host).Execute();
  }
  {
    Host host(data, size);
    ApplyCommand(model, u"P1", page.GetItems(), host).Execute();
  }
  {
    Host host(data, size);
    FactoryResetCommand(model, u"P1", page.GetItems(), host).Execute();
  }
  {
    Host host(data, size);
    SendPrintInformation(u"P1", model, host);
  }
  page.GetItems();
  return 0;
}
