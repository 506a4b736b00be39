// The simulator's control file: faults switched while it runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host.h"
#include "qx/platform/portio.h"
#include "server.h"

namespace qx::sim {
namespace {

TEST(SimulatorControl, KeysApplyOverTheBaseAndBadValuesKeepIt) {
  PrinterConfig printer;
  printer.keepCalibration = 1;
  TransportConfig transport;
  Printer current;
  ApplyControl(
      "[printer]\nstate=REFUSE\nSeries=0x35\nModel=300\nKeepAutoOff=18\nKeepCalibration=\n"
      "ReplyDelayMs=40\nReplyPiece=abc\nAcceptPiece=3\nDropAfter=7\nAutoOff=12\nCalibration=-1\n",
      printer, transport, &current);
  EXPECT_EQ(printer.power, PowerState::Off);
  EXPECT_TRUE(transport.refuseWhenOff);
  EXPECT_EQ(printer.seriesCode, 0x35);
  EXPECT_EQ(printer.modelCode, PrinterConfig{}.modelCode);  // 300 does not fit a byte
  EXPECT_EQ(printer.keepAutoOff, std::optional<std::uint8_t>(18));
  EXPECT_FALSE(printer.keepCalibration);
  EXPECT_EQ(transport.replyDelayMs, 40u);
  EXPECT_EQ(transport.replyPiece, 0u);
  EXPECT_EQ(transport.acceptPiece, 3u);
  EXPECT_EQ(transport.dropAfter, 7u);
  EXPECT_EQ(current.AutoOff(), 12);
  EXPECT_EQ(current.Calibration(), PrinterConfig{}.defaultCalibration);

  for (const char* state : {"on", "off", "storage", "sideways"}) {
    PrinterConfig p;
    TransportConfig t;
    ApplyControl(std::string("[Printer]\nState=") + state + "\n", p, t, nullptr);
    EXPECT_EQ(p.power, std::string(state) == "off"       ? PowerState::Off
                       : std::string(state) == "storage" ? PowerState::Storage
                                                         : PowerState::On)
        << state;
  }
}

// A running simulator follows its control file: switched off (refusing),
// then on again with another model code.
TEST(SimulatorControl, RunningSimulatorFollowsTheFile) {
  auto dir = std::filesystem::temp_directory_path() / ("qxsim-control-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto control = (dir / "control.ini").string();
  ServerConfig config;
  config.unixPath = (dir / "printer.sock").string();
  config.controlPath = control;
  Server server(config, PrinterConfig{});
  // The file is put in place in one step, then the test waits until the
  // simulator has taken it (it looks every 50 ms): the printer it serves
  // shows the new state. The deadline only ends a hung test.
  auto write = [&](const std::string& text, PowerState power, std::uint8_t model) {
    const auto part = dir / "control.ini.part";
    std::ofstream(part, std::ios::trunc) << text;
    std::filesystem::rename(part, control);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server.WithPrinter(
        [&](Printer& p) { return p.Config().power == power && p.Config().modelCode == model; })) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the simulator did not take " << text;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  std::thread thread([&] { server.Run(); });
  // A port name of its own for each run: the port library keeps a
  // connection per name for the life of the process.
  static int runs = 0;
  const std::string port = "USB" + std::to_string(500 + runs++);
  std::ofstream(dir / "host.ini") << "[UsbPorts]\n" << port << "=unix:" << config.unixPath << "\n";
  ::setenv("QX_HOST", (dir / "host.ini").c_str(), 1);
  qx::host::Reload();

  const std::uint8_t status[5] = {0x1B, 0x40, 0x1B, 0x69, 0x53};
  auto statusModel = [&]() -> int {
    std::uint32_t count = 0;
    if (QxPortWrite(0, port.c_str(), status, 5, &count, 10000) == 0) return -1;
    std::uint8_t reply[32] = {};
    std::uint32_t got = 0;
    for (int i = 0; i < 5 && got < 32; ++i) {
      if (QxPortRead(0, port.c_str(), reply + got, 32 - got, &count, 10000) != 0) got += count;
    }
    return got == 32 ? reply[4] : -2;
  };
  EXPECT_EQ(statusModel(), PrinterConfig{}.modelCode);
  write("[Printer]\nState=refuse\n", PowerState::Off, PrinterConfig{}.modelCode);
  EXPECT_EQ(statusModel(), -1);  // the connection is gone
  EXPECT_EQ(statusModel(), -1);  // and no new one is taken
  write("[Printer]\nState=on\nModel=99\n", PowerState::On, 99);
  EXPECT_EQ(statusModel(), 99);

  server.Stop();
  thread.join();
  ::unsetenv("QX_HOST");
  qx::host::Reload();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qx::sim
