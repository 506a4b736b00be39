/*
 * Checks how two port classes split a transfer into pieces, pause between calls and give up. The
 * USB tests run CPort_USB on a fake host and compare its log of writes, reads and sleeps, or its
 * recorded pauses, with an exact sequence. The COM tests hand CPort_COM a small scripted device
 * instead. The port calls answer with an int, where 0 means failure.
 */
#include "comm/port.h"

#include <gtest/gtest.h>

#include "qx/testing/devset_fakes.h"

namespace qx::devset::test {
namespace {

class UsbPortTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so host must stay above port, which is constructed
  // from host.io and host.clock.
  FakeHost host;
  CPort_USB port{u"USB001", host.io, host.clock};
  const std::vector<std::uint8_t> status{0x1B, 0x40, 0x1B, 0x69, 0x53};
};

TEST_F(UsbPortTest, WriteInPiecesContinuesAtFirstUnsentByte) {
  host.printer.acceptPiece = 3;
  EXPECT_NE(port.Write(status.data(), 5), 0);
  EXPECT_EQ(host.log, (WireLog{"W 1B 40 1B", "S 200", "W 69 53"}));
  EXPECT_EQ(host.io.ports.front(), "USB001");
}

TEST_F(UsbPortTest, ReadInPiecesJoinsThemInOrder) {
  ASSERT_NE(port.Write(status.data(), 5), 0);
  // The 32 bytes asked for arrive as 20 and then 12, so the second request has to shrink to what
  // is still open.
  host.printer.deliverPiece = 20;
  std::uint8_t reply[32] = {};
  EXPECT_NE(port.Read(reply, 32), 0);
  EXPECT_EQ(reply[3], 0x34);
  EXPECT_EQ(reply[4], 0x60);
  EXPECT_EQ(host.log, (WireLog{"W 1B 40 1B 69 53", "R 20", "S 200", "R 12"}));
}

TEST_F(UsbPortTest, DelaysWithinTheWindowSucceed) {
  host.printer.failFirstCalls = 4;  // 4 failed calls, 4 pauses: 800 ms of 2000
  host.printer.callCostMs = 100;
  EXPECT_NE(port.Write(status.data(), 5), 0);
  std::uint8_t reply[32];
  host.printer.failFirstCalls = 5;
  EXPECT_NE(port.Read(reply, 32), 0);
}

TEST_F(UsbPortTest, PrinterThatNeverAcceptsFailsAfterTheWindow) {
  host.printer.on = false;
  const auto start = host.clock.now;
  EXPECT_EQ(port.Write(status.data(), 5), 0);
  // A 200 ms pause after every failed call, until 2000 ms have passed.
  EXPECT_EQ(host.clock.sleeps, std::vector<std::uint32_t>(10, 200));
  EXPECT_EQ(host.clock.now - start, 2000u);
  EXPECT_EQ(host.io.calls, 10);

  // Cleared so that the comparison below counts the pauses of the read alone.
  host.clock.sleeps.clear();
  std::uint8_t reply[32];
  EXPECT_EQ(port.Read(reply, 32), 0);
  EXPECT_EQ(host.clock.sleeps, std::vector<std::uint32_t>(10, 200));
}

TEST_F(UsbPortTest, WindowHoldsAcrossTickCountWrap) {
  // This is 256 ms before the 32-bit counter wraps, so the second 200 ms pause carries it past
  // zero to 144. Elapsed time must come from an unsigned difference: a deadline of start + 2000
  // would wrap to 1744, look already passed, and end the write long before its ten calls.
  host.clock.now = 0xFFFFFF00u;
  host.printer.on = false;
  EXPECT_EQ(port.Write(status.data(), 5), 0);
  EXPECT_EQ(host.io.calls, 10);
}

TEST_F(UsbPortTest, InvalidRequestsFailWithoutCallingTheLibrary) {
  // Larger than the 261 bytes requested below, so the refusal comes from the port's own limit and
  // not from a short array here.
  std::uint8_t buf[300];
  CPort_USB unnamed(u"", host.io, host.clock);
  EXPECT_EQ(port.Write(nullptr, 5), 0);
  EXPECT_EQ(port.Write(status.data(), 0), 0);
  EXPECT_EQ(port.Write(status.data(), -1), 0);
  EXPECT_EQ(port.Read(buf, 0), 0);
  EXPECT_EQ(port.Read(nullptr, 4), 0);
  EXPECT_EQ(port.Read(buf, 261), 0);  // more than the 260-byte buffer
  EXPECT_EQ(unnamed.Write(status.data(), 5), 0);
  EXPECT_EQ(unnamed.Read(buf, 1), 0);
  EXPECT_EQ(host.io.calls, 0);
}

// A port library that claims to have moved more bytes than asked.
class OverReportingIo final : public IPortIo {
 public:
  int WriteBlock(int, const char*, const std::uint8_t*, std::uint32_t length, std::uint32_t* count,
                 std::uint32_t) override {
    *count = length + 100;
    return 1;
  }
  int ReadBlock(int, const char*, std::uint8_t* buffer, std::uint32_t length, std::uint32_t* count,
                std::uint32_t) override {
    // Fills just the requested length, so a byte changed beyond it can only come from the port
    // trusting the count.
    for (std::uint32_t i = 0; i < length; ++i) buffer[i] = 0xAB;
    *count = 1000;
    return 1;
  }
};

TEST(UsbPort, CountAboveRequestNeverMovesPastTheBuffer) {
  OverReportingIo io;
  FakeClock clock;
  CPort_USB port(u"USB002", io, clock);
  std::uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_NE(port.Write(data, 4), 0);
  // One byte more than is read: index 32 is a guard that must stay zero although the library
  // reports 1000 bytes.
  std::uint8_t reply[33] = {};
  EXPECT_NE(port.Read(reply, 32), 0);
  EXPECT_EQ(reply[31], 0xAB);
  EXPECT_EQ(reply[32], 0x00);
}

TEST(UsbPort, OpenCloseAndLineSettingsAreNoOps) {
  FakeHost host;
  CPort_USB port(u"USB001", host.io, host.clock);
  EXPECT_EQ(port.Open(), 1);
  EXPECT_EQ(port.Close(), 1);
  EXPECT_EQ(port.SetBaudRate(9600), 1);
  EXPECT_EQ(port.SetDefaultConfig(u"COM1", 5, 9600), 1);
  EXPECT_EQ(host.io.calls, 0);
}

class FakeSerial final : public ISerialDevice {
 public:
  bool WriteFile(const std::uint8_t*, std::uint32_t length, std::uint32_t* written) override {
    *written = length > 2 ? 2 : length;
    return true;
  }
  bool ReadFile(std::uint8_t* buffer, std::uint32_t length, std::uint32_t* received) override {
    // The first read fails. Later ones deliver one byte holding the call number, so a read of 3
    // bytes takes four calls and yields 2, 3, 4.
    if (reads++ == 0) return false;
    *received = length > 1 ? 1 : length;
    buffer[0] = static_cast<std::uint8_t>(reads);
    return true;
  }
  bool SetLine(std::int32_t baud) override { return baud == 9600; }
  bool StoreDefaultConfig(const std::u16string& device, std::int32_t) override {
    stored = device;
    return true;
  }
  void ClearError() override { ++clears; }
  int reads = 0;
  int clears = 0;
  std::u16string stored;
};

TEST(ComPort, WithoutDeviceNothingWorks) {
  FakeClock clock;
  CPort_COM port(u"COM1", clock);
  std::uint8_t b[4] = {};
  EXPECT_EQ(port.Open(), 0);
  EXPECT_EQ(port.Write(b, 4), 0);
  EXPECT_EQ(port.Read(b, 4), 0);
  EXPECT_EQ(port.SetBaudRate(9600), 0);
  EXPECT_EQ(port.SetDefaultConfig(u"COM1", 5, 9600), 0);
  EXPECT_EQ(port.Close(), 0);
}

TEST(ComPort, TransfersInPiecesWithPausesAndLineSettings) {
  FakeClock clock;
  auto dev = std::make_shared<FakeSerial>();
  CPort_COM port(u"COM1", clock, dev);
  std::uint8_t data[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(port.Open(), 1);
  EXPECT_EQ(port.Write(data, 5), 1);  // 2 + 2 + 1
  // Three pieces need two pauses, as none follows the last piece.
  EXPECT_EQ(clock.sleeps.size(), 2u);
  std::uint8_t reply[3] = {};
  EXPECT_EQ(port.Read(reply, 3), 1);
  EXPECT_EQ(reply[0], 2);
  EXPECT_EQ(reply[2], 4);
  EXPECT_EQ(port.SetBaudRate(9600), 1);
  EXPECT_EQ(port.SetBaudRate(1234), 0);
  // One call in all, although both a read and a SetLine have failed by now.
  EXPECT_EQ(dev->clears, 1);
  // The device name is cut at the colon before it is stored.
  EXPECT_EQ(port.SetDefaultConfig(u"COM1:extra", 5, 9600), 1);
  EXPECT_EQ(dev->stored, u"COM1");
  EXPECT_EQ(port.Close(), 0);
  EXPECT_EQ(port.Open(), 0);
}

}  // namespace
}  // namespace qx::devset::test
