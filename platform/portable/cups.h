#pragma once
// The CUPS scheduler as the portable build's spooler: its queues, how a
// queue's driver name is found, and whether a queue is printing.
#include <optional>
#include <string>
#include <vector>

namespace qx::cups {

// printer-state values.
inline constexpr int kIdle = 3;
inline constexpr int kProcessing = 4;
inline constexpr int kStopped = 5;

struct Queue {
  std::string name;
  std::string makeAndModel;  // printer-make-and-model
  std::string deviceUri;     // device-uri
  std::string qxModel;       // the queue option qx-model (attribute qx-model-default)
  int state = kIdle;
  bool accepting = true;
};

// The scheduler being asked: cupsServer() (CUPS_SERVER, client.conf, or the
// default socket).
std::string ServerName();

// Every printer queue of the scheduler in its order (classes are left out:
// they have no device of their own). Empty optional when the scheduler cannot
// be asked; `error` then says why and `reached` whether a connection was
// made at all. Connecting and the request each take at most `timeoutMs`.
std::optional<std::vector<Queue>> Queues(std::string* error, int timeoutMs = 5000, bool* reached = nullptr);

// The driver name of a queue, matched against the settings file's model
// names: the queue option qx-model when it is set, else the last word of the
// make-and-model ("Corvell QX-7100" gives "QX-7100").
std::string DriverName(const Queue& queue);

// Where DriverName took the name from, for `list --verbose`.
std::string DriverNameOrigin(const Queue& queue);

}  // namespace qx::cups
