// The portable USB port stand-in against the printer simulator, over a unix
// socket and a loopback TCP port. The simulator is a real socket peer, so
// the calls wait in real time: a call that must get bytes is given a
// generous time-out, and a bound on how long a call took only tells a call
// that waited far too long (kHungMs, far above any delay of a busy machine)
// from one that returned; the split of a reply into pieces is held by the
// simulator until the test releases it, never left to timing.
#include "qx/platform/portio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host.h"
#include "protocol.h"
#include "server.h"

namespace qx::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

Bytes Status() { return {0x1B, 0x40, 0x1B, 0x69, 0x53}; }

// Longer than any scheduling delay of a loaded machine, shorter than the
// time-outs given to calls that must return without waiting for them.
constexpr long kHungMs = 20000;
constexpr std::uint32_t kLongTimeoutMs = 60000;
// Time-out of the calls that must get bytes: generous, the bytes come in
// milliseconds.
constexpr std::uint32_t kDataTimeoutMs = 10000;
// A piece delay that holds the pieces after the first until the test
// releases them (Server::SendQueuedReplies).
constexpr std::uint32_t kHeldMs = 3600000;

long ElapsedMs(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

enum class Transport { Unix, Tcp };

// A simulator on its own thread and a host description that maps one port
// name to it. Each fixture uses a fresh port name, so connections kept by
// earlier tests do not interfere.
class PortIo : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qxportio-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    static int counter = 0;
    port_ = "USB" + std::to_string(100 + ++counter);
  }

  void TearDown() override {
    StopServer();
    ::unsetenv("QX_HOST");
    qx::host::Reload();
    std::filesystem::remove_all(dir_);
  }

  void StartServer(TransportConfig transport = {}, PrinterConfig printer = {}) {
    ServerConfig config;
    if (GetParam() == Transport::Unix) {
      config.unixPath = dir_ + "/printer.sock";
    } else {
      config.tcpPort = tcpPort_;  // 0 the first time: any free port
    }
    config.recordPath = dir_ + "/record.bin";
    config.transport = transport;
    server_ = std::make_unique<Server>(config, printer);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    thread_ = std::thread([this] { server_->Run(); });
    std::string endpoint = server_->Endpoint();
    if (GetParam() == Transport::Tcp) tcpPort_ = std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
    WriteHost("[UsbPorts]\n" + port_ + "=" + server_->Endpoint() + "\n" + extraHost_);
  }

  void StopServer() {
    if (!server_) return;
    server_->Stop();
    thread_.join();
    server_.reset();
  }

  void WriteHost(const std::string& text) {
    std::string path = dir_ + "/host.ini";
    std::ofstream(path, std::ios::binary) << text;
    ::setenv("QX_HOST", path.c_str(), 1);
    qx::host::Reload();
  }

  std::int32_t Write(const Bytes& b, std::uint32_t& count, std::uint32_t timeout = kDataTimeoutMs) {
    return QxPortWrite(0, port_.c_str(), b.data(), static_cast<std::uint32_t>(b.size()), &count, timeout);
  }
  std::int32_t Read(Bytes& b, std::uint32_t want, std::uint32_t& count,
                    std::uint32_t timeout = kDataTimeoutMs) {
    b.assign(want, 0);
    auto r = QxPortRead(0, port_.c_str(), b.data(), want, &count, timeout);
    b.resize(count);
    return r;
  }
  // Collects `want` bytes in as many calls as it takes, like the tool's port.
  Bytes ReadAll(std::uint32_t want, int calls = 10) {
    Bytes all;
    for (int i = 0; i < calls && all.size() < want; ++i) {
      Bytes piece;
      std::uint32_t count = 0;
      if (Read(piece, want - static_cast<std::uint32_t>(all.size()), count) != 0) {
        all.insert(all.end(), piece.begin(), piece.end());
      }
    }
    return all;
  }

  std::string dir_;
  std::string port_;
  std::string extraHost_;
  int tcpPort_ = 0;
  std::unique_ptr<Server> server_;
  std::thread thread_;
};

TEST_P(PortIo, StatusRequestAndReplyAreRecorded) {
  PrinterConfig printer;
  printer.seriesCode = 0x34;
  printer.modelCode = 0x72;
  StartServer({}, printer);
  std::uint32_t count = 99;
  EXPECT_NE(Write(Status(), count), 0);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(ReadAll(32), StatusReply(0x34, 0x72));
  StopServer();
  std::ifstream record(dir_ + "/record.bin", std::ios::binary);
  Bytes recorded((std::istreambuf_iterator<char>(record)), std::istreambuf_iterator<char>());
  EXPECT_EQ(recorded, Status());
}

TEST_P(PortIo, ReplyInDelayedPiecesArrivesInOrderWithinTheTimeOut) {
  TransportConfig t;
  t.replyDelayMs = 60;
  t.replyPiece = 7;
  t.pieceDelayMs = kHeldMs;
  StartServer(t);
  std::uint32_t count = 0;
  ASSERT_NE(Write(Status(), count), 0);
  // The first call waits out the delay and returns the first piece only
  // (the simulator holds the others).
  Bytes first;
  ASSERT_NE(Read(first, 32, count), 0);
  EXPECT_EQ(count, 7u);
  server_->SendQueuedReplies();
  Bytes rest = ReadAll(25);
  first.insert(first.end(), rest.begin(), rest.end());
  PrinterConfig defaults;
  EXPECT_EQ(first, StatusReply(defaults.seriesCode, defaults.modelCode));
}

TEST_P(PortIo, CommandsTakenInPiecesAreUnderstood) {
  TransportConfig t;
  t.acceptPiece = 2;
  t.pieceDelayMs = 10;
  StartServer(t);
  std::uint32_t count = 0;
  ASSERT_NE(Write(Status(), count), 0);
  EXPECT_EQ(ReadAll(32).size(), 32u);
  EXPECT_EQ(server_->Received(), Status());
}

TEST_P(PortIo, MaxTransferMovesWritesInPieces) {
  extraHost_ = "[UsbPortMaxTransfer]\n" + port_ + "=2\n";
  StartServer();
  Bytes sent;
  const Bytes status = Status();
  for (std::size_t at = 0; at < status.size();) {
    std::uint32_t count = 0;
    Bytes rest(status.begin() + static_cast<long>(at), status.end());
    ASSERT_NE(Write(rest, count), 0);
    EXPECT_EQ(count, std::min<std::size_t>(2, rest.size()));
    at += count;
  }
  EXPECT_EQ(ReadAll(32, 20).size(), 32u);
}

TEST_P(PortIo, SilentPrinterTimesOutWithinTheCallsTimeOut) {
  PrinterConfig printer;
  printer.power = PowerState::Storage;
  StartServer({}, printer);
  std::uint32_t count = 0;
  ASSERT_NE(Write(Status(), count), 0);
  for (std::uint32_t timeout : {0u, 80u, 200u}) {
    Bytes reply;
    count = 99;
    auto start = Clock::now();
    EXPECT_EQ(Read(reply, 32, count, timeout), 0);
    long elapsed = ElapsedMs(start);
    EXPECT_EQ(count, 0u);
    EXPECT_GE(elapsed + 5, static_cast<long>(timeout));
    EXPECT_LT(elapsed, static_cast<long>(timeout) + kHungMs);
  }
}

TEST_P(PortIo, DroppedConnectionFailsThatCallAndTheNextOneConnectsAgain) {
  TransportConfig t;
  t.dropAfter = 3;
  StartServer(t);
  std::uint32_t count = 0;
  Write(Status(), count);  // the simulator takes 3 bytes and hangs up
  Bytes reply;
  EXPECT_EQ(Read(reply, 32, count), 0);  // ends with the hang-up
  EXPECT_EQ(count, 0u);
  // A fresh connection; the printer gets the whole request this time.
  ASSERT_NE(Write(Status(), count), 0);
  EXPECT_EQ(ReadAll(32).size(), 32u);
  EXPECT_EQ(server_->ConnectionsAccepted(), 2u);
}

TEST_P(PortIo, HangUpBetweenCallsFailsTheNextWriteOnly) {
  StartServer();
  std::uint32_t count = 0;
  ASSERT_NE(Write(Status(), count), 0);
  ASSERT_EQ(ReadAll(32).size(), 32u);
  // The printer goes away and comes back on the same endpoint.
  StopServer();
  StartServer();
  EXPECT_EQ(Write(Status(), count), 0);
  ASSERT_NE(Write(Status(), count), 0);
  EXPECT_EQ(ReadAll(32).size(), 32u);
}

TEST_P(PortIo, RefusingPrinterFailsQuickly) {
  PrinterConfig printer;
  printer.power = PowerState::Off;
  TransportConfig t;
  t.refuseWhenOff = true;
  StartServer(t, printer);
  std::uint32_t count = 99;
  auto start = Clock::now();
  EXPECT_EQ(Write(Status(), count, kLongTimeoutMs), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_LT(ElapsedMs(start), kHungMs);  // not the time-out
}

// The port library gets the port name in the ANSI code page (here 932,
// Shift-JIS); the host description names the port in UTF-8.
TEST_P(PortIo, PortNameInTheAnsiCodePage) {
  port_ = "USB\xE3\x83\x9D\xE3\x83\xBC\xE3\x83\x88";  // USB followed by katakana "poto"
  extraHost_ = "[Host]\nAnsiCodePage=932\n";
  StartServer();
  port_ = "USB\x83\x7C\x81\x5B\x83\x67";
  std::uint32_t count = 0;
  EXPECT_NE(Write(Status(), count), 0);
  EXPECT_EQ(count, 5u);
}

INSTANTIATE_TEST_SUITE_P(Transports, PortIo, ::testing::Values(Transport::Unix, Transport::Tcp),
                         [](const auto& info) { return info.param == Transport::Unix ? "Unix" : "Tcp"; });

// Calls that must fail at once, before any connection is tried.
TEST(PortIoArguments, BadCallsAndUnusableEndpointsFail) {
  char pattern[] = "/tmp/qxportio-args-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  std::string host = std::string(pattern) + "/host.ini";
  std::ofstream(host) << "[UsbPorts]\n"
                         "USBLAN=tcp:192.168.1.20:9100\n"
                         "USBNAME=tcp:printer.example:9100\n"
                         "USBBAD=tcp:127.0.0.1:99999\n"
                         "USBKIND=ftp:/x\n"
                         "USBNONE=unix:/nonexistent/qx.sock\n";
  ::setenv("QX_HOST", host.c_str(), 1);
  qx::host::Reload();
  std::uint8_t data[4] = {1, 2, 3, 4};
  std::uint32_t count = 99;
  for (const char* port : {"USBLAN", "USBNAME", "USBBAD", "USBKIND", "USBNONE", "USB999", ""}) {
    auto start = Clock::now();
    count = 99;
    EXPECT_EQ(QxPortWrite(0, port, data, 4, &count, kLongTimeoutMs), 0) << port;
    EXPECT_EQ(count, 0u) << port;
    EXPECT_LT(ElapsedMs(start), kHungMs) << port;  // not the time-out
  }
  EXPECT_EQ(QxPortWrite(0, nullptr, data, 4, &count, 10), 0);
  EXPECT_EQ(QxPortWrite(0, "USBLAN", nullptr, 4, &count, 10), 0);
  EXPECT_EQ(QxPortRead(0, "USBLAN", data, 4, nullptr, 10), 0);
  ::unsetenv("QX_HOST");
  qx::host::Reload();
  std::filesystem::remove_all(pattern);
}

// A dev: endpoint: a pseudo-terminal in raw mode stands in for a printer
// device node.
TEST(PortIoDevice, BytesMoveBothWaysAndAQuietDeviceTimesOut) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::string slavePath = ::ptsname(master);
  int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw{};
  ASSERT_EQ(::tcgetattr(slave, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);

  char pattern[] = "/tmp/qxportio-dev-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  std::string host = std::string(pattern) + "/host.ini";
  std::ofstream(host) << "[UsbPorts]\nUSB060=dev:" << slavePath << "\n";
  ::setenv("QX_HOST", host.c_str(), 1);
  qx::host::Reload();

  std::uint32_t count = 0;
  ASSERT_NE(QxPortWrite(0, "USB060", Status().data(), 5, &count, kDataTimeoutMs), 0);
  EXPECT_EQ(count, 5u);
  Bytes atDevice(5);
  ASSERT_EQ(::read(master, atDevice.data(), 5), 5);
  EXPECT_EQ(atDevice, Status());

  const std::uint8_t answer[3] = {7, 8, 9};
  ASSERT_EQ(::write(master, answer, 3), 3);
  Bytes reply(8);
  ASSERT_NE(QxPortRead(0, "USB060", reply.data(), 8, &count, kDataTimeoutMs), 0);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), Bytes({7, 8, 9}));

  auto start = Clock::now();
  EXPECT_EQ(QxPortRead(0, "USB060", reply.data(), 8, &count, 120), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_GE(ElapsedMs(start), 110);
  EXPECT_LT(ElapsedMs(start), 120 + kHungMs);

  ::close(slave);
  ::close(master);
  ::unsetenv("QX_HOST");
  qx::host::Reload();
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace qx::sim
