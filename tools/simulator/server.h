#pragma once
// The socket side of the printer simulator: listens on a unix socket or a
// loopback TCP port, feeds what it receives to the protocol state machine,
// records every byte, and misbehaves on request (delays, pieces, dropped
// connections, refusing while switched off).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol.h"

namespace qx::sim {

struct TransportConfig {
  std::uint32_t replyDelayMs = 0;   // before the first byte of every reply
  std::size_t replyPiece = 0;       // reply sent in pieces of this size (0: whole)
  std::uint32_t pieceDelayMs = 20;  // between reply pieces and accepted pieces
  std::size_t acceptPiece = 0;      // bytes taken per read (0: all there are)
  std::uint64_t dropAfter = 0;      // drop the connection once this many bytes came in (0: never)
  bool refuseWhenOff = false;       // while off: no connections at all
};

struct ServerConfig {
  std::string unixPath;               // listen on this unix socket, or
  std::string tcpHost = "127.0.0.1";  // on this loopback address
  int tcpPort = -1;                   // and port (0: any free port)
  std::string recordPath;             // every byte received is appended here
  std::string controlPath;            // INI file read again whenever it changes
  bool verbose = false;               // log commands to standard error
  TransportConfig transport;
};

class Server {
 public:
  Server(ServerConfig config, PrinterConfig printer);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and listens. False with a message when that is not possible
  // (a non-loopback address among them).
  bool Start(std::string* error);
  // The endpoint clients use: "unix:PATH" or "tcp:HOST:PORT".
  std::string Endpoint() const;

  // Serves until Stop() is called (from any thread).
  void Run();
  void Stop();

  // Access for tests and the control file, under the server's lock.
  template <typename F>
  auto WithPrinter(F&& f) {
    std::lock_guard lock(mutex_);
    return f(printer_);
  }
  void SetTransport(const TransportConfig& t);
  // Makes every reply piece queued so far due now (tests hold the pieces
  // after the first with a long piece delay, then release them here).
  void SendQueuedReplies();
  // The bytes received so far (the first MiB).
  std::vector<std::uint8_t> Received() const;
  std::size_t ConnectionsAccepted() const;

 private:
  struct Client;
  bool Listen(std::string* error);
  void CloseListener();
  void LoadControlFile();
  void Accept(std::uint64_t now);
  void ReadFrom(Client& c, std::uint64_t now);
  void WriteTo(Client& c, std::uint64_t now);

  ServerConfig config_;
  Printer printer_;
  PrinterConfig basePrinter_;
  TransportConfig baseTransport_;
  mutable std::mutex mutex_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int boundPort_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<std::unique_ptr<Client>> clients_;
  std::vector<std::uint8_t> received_;
  std::uint64_t bytesSinceArm_ = 0;
  bool dropArmed_ = true;
  std::size_t accepted_ = 0;
  int recordFd_ = -1;
  std::uint64_t controlSize_ = 0;
  std::int64_t controlTime_ = -1;
};

// Reads the printer and transport settings of a control file's [Printer]
// section over the given base values. Unknown or bad values keep the base.
void ApplyControl(const std::string& iniText, PrinterConfig& printer, TransportConfig& transport,
                  Printer* current);

}  // namespace qx::sim
