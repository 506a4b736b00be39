// qxprinter-sim: plays the printer's side of the wire protocol on a unix
// socket or a loopback TCP port, for tests and demonstrations.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "qx/version.h"
#include "server.h"

namespace {

// The defaults quoted here are plain text, not taken from the configuration types, so a changed
// default or a new option has to be entered here by hand.
constexpr const char* kUsage = R"(Usage: qxprinter-sim (--unix PATH | --tcp [HOST:]PORT) [options]

Plays a label printer on a unix socket or a loopback TCP port (PORT 0 picks a
free one). Prints "listening on ENDPOINT" when ready; ENDPOINT is what the
host description's [UsbPorts] takes (unix:PATH or tcp:HOST:PORT).

Printer:
  --series N              series code in byte 3 of the status reply (default 52)
  --model N               model code in byte 4 of the status reply (default 96)
  --auto-off V            auto power-off value at start (default: factory value)
  --calibration V         print position value at start (default: factory value)
  --factory-auto-off V    factory value of the auto power-off (default 0)
  --factory-calibration V factory value of the print position (default 2)
  --reset-silence MS      deaf time after a factory reset (default 2000)
  --require-mode-switch   ignore settings commands before the mode switch
Faults:
  --off                   switched off: takes bytes, answers nothing
  --refuse                switched off: refuses connections
  --storage               storage-drive mode: answers nothing
  --keep-auto-off V       store V whatever auto power-off value is sent
  --keep-calibration V    store V whatever print position value is sent
  --reply-delay MS        wait before every reply (default 0)
  --reply-piece N         send replies in pieces of N bytes
  --piece-delay MS        pause between pieces, sent and taken (default 20)
  --accept-piece N        take at most N bytes per read, then pause
  --drop-after N          drop the connection once N bytes came in (once)
Files:
  --record FILE           write every byte received to FILE (binary)
  --control FILE          INI file whose [Printer] keys are applied whenever it
                          changes: State (on, off, refuse, storage), Series,
                          Model, AutoOff, Calibration, KeepAutoOff,
                          KeepCalibration (empty: keep none), ResetSilenceMs,
                          ReplyDelayMs, ReplyPiece, PieceDelayMs, AcceptPiece,
                          DropAfter
  --endpoint-file FILE    write the endpoint to FILE once listening
  --verbose               log every command to standard error
  --help                  show this text
  --version               print the version and exit
Numbers are decimal or 0x hexadecimal, here and in the control file. Stops
on SIGINT or SIGTERM.
)";

// A signal handler receives no context, so it finds the server through this pointer. It is set
// only between a successful start and the end of Run.
qx::sim::Server* g_server = nullptr;

void OnSignal(int) {
  if (g_server != nullptr) g_server->Stop();
}

// Leaves `out` untouched on failure. A null `text` is expected input: it is what an option at the
// end of the command line passes.
bool ParseNumber(const char* text, unsigned long max, unsigned long& out) {
  // strtoul would accept "-1" and wrap it to the largest unsigned long, so a leading minus is
  // refused beforehand.
  if (text == nullptr || *text == '\0' || *text == '-') return false;
  char* end = nullptr;
  // strtoul sets errno on overflow but does not clear it on success. The check matters most when
  // `max` is the largest unsigned long, as for --drop-after: the clamped result would then pass
  // the comparison with `max`.
  errno = 0;
  unsigned long v = std::strtoul(text, &end, 0);
  if (errno != 0 || *end != '\0' || v > max) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qx::sim::ServerConfig server;
  qx::sim::PrinterConfig printer;
  // -1 stands for "not given", since 0 is a valid value; hence a type wider than the byte that is
  // finally stored.
  long startAutoOff = -1;
  long startCalibration = -1;
  std::string endpointFile;

  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Only looks ahead. The argument is consumed by number() or text(), so options without a value
    // leave it to be read as the next option.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    unsigned long n = 0;
    // Ends the process with status 2 on a bad value, so the branches below need no error handling.
    // The index moves only after success, which keeps argv[i] naming the option in the message.
    auto number = [&](unsigned long max) {
      if (!ParseNumber(value, max, n)) {
        std::fprintf(stderr, "qxprinter-sim: %s needs a number up to %lu\n", argv[i], max);
        std::exit(2);
      }
      ++i;
      return n;
    };
    // Takes the next argument as it is, even one that begins with dashes.
    auto text = [&]() {
      if (value == nullptr) {
        std::fprintf(stderr, "qxprinter-sim: %s needs a value\n", argv[i]);
        std::exit(2);
      }
      ++i;
      return std::string(value);
    };
    if (arg == "--help" || arg == "-h") {
      (void)std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      (void)std::fputs("qxprinter-sim " QX_VERSION "\n", stdout);
      return 0;
    } else if (arg == "--unix") {
      server.unixPath = text();
    } else if (arg == "--tcp") {
      std::string t = text();
      // The last colon is the separator, because an IPv6 host contains colons itself. "[::1]:9100"
      // splits into "[::1]" and "9100", and the brackets are then removed to leave "::1". A bare
      // "9100" leaves the host at its default.
      auto colon = t.rfind(':');
      std::string port = colon == std::string::npos ? t : t.substr(colon + 1);
      if (colon != std::string::npos) {
        server.tcpHost = t.substr(0, colon);
        if (server.tcpHost.size() >= 2 && server.tcpHost.front() == '[') {
          server.tcpHost = server.tcpHost.substr(1, server.tcpHost.size() - 2);
        }
      }
      // Also catches an empty port, as in "localhost:".
      if (!ParseNumber(port.c_str(), 65535, n)) {
        std::fprintf(stderr, "qxprinter-sim: bad TCP port %s\n", port.c_str());
        return 2;
      }
      server.tcpPort = static_cast<int>(n);
    } else if (arg == "--series") {
      printer.seriesCode = static_cast<std::uint8_t>(number(255));
    } else if (arg == "--model") {
      printer.modelCode = static_cast<std::uint8_t>(number(255));
    } else if (arg == "--auto-off") {
      // Kept aside rather than put into the configuration: it is a current value, separate from
      // the factory value, and is applied once the printer exists.
      startAutoOff = static_cast<long>(number(255));
    } else if (arg == "--calibration") {
      startCalibration = static_cast<long>(number(255));
    } else if (arg == "--factory-auto-off") {
      printer.defaultAutoOff = static_cast<std::uint8_t>(number(255));
    } else if (arg == "--factory-calibration") {
      printer.defaultCalibration = static_cast<std::uint8_t>(number(255));
    } else if (arg == "--reset-silence") {
      printer.resetSilenceMs = static_cast<std::uint32_t>(number(3600000));
    } else if (arg == "--require-mode-switch") {
      printer.requireModeSwitch = true;
    } else if (arg == "--off") {
      printer.power = qx::sim::PowerState::Off;
    } else if (arg == "--refuse") {
      // The printer itself is in the same state as with --off; only the transport flag makes the
      // difference.
      printer.power = qx::sim::PowerState::Off;
      server.transport.refuseWhenOff = true;
    } else if (arg == "--storage") {
      printer.power = qx::sim::PowerState::Storage;
    } else if (arg == "--keep-auto-off") {
      printer.keepAutoOff = static_cast<std::uint8_t>(number(255));
    } else if (arg == "--keep-calibration") {
      printer.keepCalibration = static_cast<std::uint8_t>(number(255));
    } else if (arg == "--reply-delay") {
      server.transport.replyDelayMs = static_cast<std::uint32_t>(number(3600000));
    } else if (arg == "--reply-piece") {
      server.transport.replyPiece = number(1u << 20);
    } else if (arg == "--piece-delay") {
      server.transport.pieceDelayMs = static_cast<std::uint32_t>(number(3600000));
    } else if (arg == "--accept-piece") {
      server.transport.acceptPiece = number(1u << 20);
    } else if (arg == "--drop-after") {
      server.transport.dropAfter = number(~0ul);
    } else if (arg == "--record") {
      server.recordPath = text();
    } else if (arg == "--control") {
      server.controlPath = text();
    } else if (arg == "--endpoint-file") {
      endpointFile = text();
    } else if (arg == "--verbose") {
      server.verbose = true;
    } else {
      std::fprintf(stderr, "qxprinter-sim: unknown option %s (see --help)\n", argv[i]);
      return 2;
    }
  }
  // The two sides are equal both when neither endpoint was given and when both were, so one
  // comparison covers both mistakes. A negative port counts as not given, while port 0 is a valid
  // choice.
  if (server.unixPath.empty() == (server.tcpPort < 0)) {
    std::fprintf(stderr,
                 "qxprinter-sim: give exactly one of --unix PATH and --tcp [HOST:]PORT (see --help)\n");
    return 2;
  }

  qx::sim::Server sim(server, printer);
  // Start values are applied before Start, so that they are in place when the server begins its
  // work.
  if (startAutoOff >= 0)
    sim.WithPrinter([&](qx::sim::Printer& p) { p.SetAutoOff(static_cast<std::uint8_t>(startAutoOff)); });
  if (startCalibration >= 0) {
    sim.WithPrinter(
        [&](qx::sim::Printer& p) { p.SetCalibration(static_cast<std::uint8_t>(startCalibration)); });
  }
  std::string error;
  if (!sim.Start(&error)) {
    std::fprintf(stderr, "qxprinter-sim: %s\n", error.c_str());
    return 1;
  }
  // Set before the handlers are installed, so that a signal arriving right afterwards already
  // finds the server to stop.
  g_server = &sim;
  // With SIGPIPE ignored, writing to a connection the peer has closed gives an error instead of
  // ending the process.
  if (std::signal(SIGINT, OnSignal) == SIG_ERR || std::signal(SIGTERM, OnSignal) == SIG_ERR ||
      std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
    std::fprintf(stderr, "qxprinter-sim: cannot set up the signal handlers\n");
    return 1;
  }
  // Asked for only after Start, because with port 0 the actual number is not known earlier.
  std::string endpoint = sim.Endpoint();
  if (!endpointFile.empty()) {
    // Whoever started the simulator waits for this file to find it.
    std::FILE* f = std::fopen(endpointFile.c_str(), "w");
    const bool written = f != nullptr && std::fprintf(f, "%s\n", endpoint.c_str()) > 0;
    // The order matters: the null test protects fclose, and fclose comes before the test of
    // `written` so that the file is closed even after a failed print. Its result counts too, since
    // buffered text may reach the disk only at that point.
    if (f == nullptr || std::fclose(f) != 0 || !written) {
      std::fprintf(stderr, "qxprinter-sim: cannot write %s\n", endpointFile.c_str());
      return 1;
    }
  }
  // Printed once the handlers and the endpoint file are in place, so whoever reads this line can
  // rely on both.
  std::printf("listening on %s\n", endpoint.c_str());
  (void)std::fflush(stdout);  // a line for whoever watches
  sim.Run();
  // `sim` is destroyed when main returns; a signal that comes later must not reach it through the
  // pointer.
  g_server = nullptr;
  return 0;
}
