// Stand-in for the maker's USB port library on the portable build.
//
// On the real system the spooler's port name is the CUPS queue's device URI
// (device_uri.h): socket://HOST[:PORT] is reached through TCP (any host,
// port 9100 by default), usb://MAKE/MODEL?serial=S through the kernel's USB
// printer node whose IEEE 1284 device id matches; other schemes are refused.
// No connection is opened while a CUPS queue on the same device URI is
// printing a job: the scheduler is asked once per connection, when it is
// opened (with the port held), not before every transfer. Each refusal is
// kept once as a system note (qx/platform/system_notes.h).
//
// With a host description, a spooler port name is mapped to an endpoint:
//
//   [UsbPorts]
//   USB001=unix:/run/qx/printer.sock     a unix stream socket
//   USB002=tcp:127.0.0.1:9100            a TCP port on the loopback interface
//   USB003=dev:/dev/usb/lp0              a character device (printer node)
//
//   [UsbPortMaxTransfer]
//   USB001=2                             at most 2 bytes move per call
//
// One connection per port name lives for the whole process and is opened at
// the first transfer. A call that finds the connection broken, or breaks it,
// fails (the count still says how many bytes moved) and the next call
// connects again. Every call returns within about its time-out.
#include "qx/platform/portio.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "cups.h"
#include "device_uri.h"
#include "host.h"
#include "qx/platform/ascii_text.h"
#include "qx/platform/number_scan.h"
#include "qx/platform/system_info.h"
#include "qx/platform/utf8.h"
#include "qx/platform/wide_to_ansi.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

enum class EndpointKind { Unix, Tcp, Dev };

struct Endpoint {
  EndpointKind kind = EndpointKind::Unix;
  std::string path;            // unix socket path or device path
  sockaddr_storage address{};  // tcp
  socklen_t addressLength = 0;
};

bool IsSocket(EndpointKind kind) { return kind != EndpointKind::Dev; }

// "HOST:PORT" with HOST one of localhost, an address of 127.0.0.0/8, ::1 or
// [::1]. Anything else is refused: the stand-in never leaves the machine.
std::optional<Endpoint> ParseTcp(std::string_view text) {
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string host(text.substr(0, colon));
  std::string_view portText = text.substr(colon + 1);
  const qx::PortNumber parsed = qx::ParsePortNumber(portText);
  if (parsed.fault != qx::PortNumber::Fault::kNone) return std::nullopt;
  const int port = parsed.value;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

  Endpoint ep;
  ep.kind = EndpointKind::Tcp;
  if (host == "localhost") host = "127.0.0.1";
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    if ((ntohl(v4.s_addr) >> 24) != 127) return std::nullopt;
    auto* sin = reinterpret_cast<sockaddr_in*>(&ep.address);
    sin->sin_family = AF_INET;
    sin->sin_port = htons(static_cast<std::uint16_t>(port));
    sin->sin_addr = v4;
    ep.addressLength = sizeof(sockaddr_in);
  } else if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    if (!IN6_IS_ADDR_LOOPBACK(&v6)) return std::nullopt;
    auto* sin6 = reinterpret_cast<sockaddr_in6*>(&ep.address);
    sin6->sin6_family = AF_INET6;
    sin6->sin6_port = htons(static_cast<std::uint16_t>(port));
    sin6->sin6_addr = v6;
    ep.addressLength = sizeof(sockaddr_in6);
  } else {
    return std::nullopt;
  }
  return ep;
}

std::optional<Endpoint> ParseEndpoint(std::string_view text) {
  auto starts = [&](std::string_view prefix) {
    return text.size() > prefix.size() && text.substr(0, prefix.size()) == prefix;
  };
  if (starts("unix:")) {
    Endpoint ep;
    ep.kind = EndpointKind::Unix;
    ep.path = std::string(text.substr(5));
    if (ep.path.size() >= sizeof(sockaddr_un::sun_path) || ep.path.find('\0') != std::string::npos) {
      return std::nullopt;
    }
    return ep;
  }
  if (starts("tcp:")) return ParseTcp(text.substr(4));
  if (starts("dev:")) {
    Endpoint ep;
    ep.kind = EndpointKind::Dev;
    ep.path = std::string(text.substr(4));
    if (ep.path.find('\0') != std::string::npos) return std::nullopt;
    return ep;
  }
  return std::nullopt;
}

int MillisecondsLeft(SteadyClock::time_point deadline);

// Name resolution on a thread of its own, so that a slow resolver cannot
// hold a call past its time-out (the thread finishes on its own).
std::optional<Endpoint> ResolveTcp(const qx::host::SocketTarget& target, SteadyClock::time_point deadline,
                                   std::string* error) {
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int result = 0;
    addrinfo* list = nullptr;
    ~State() {
      if (list != nullptr) ::freeaddrinfo(list);
    }
  };
  auto state = std::make_shared<State>();
  std::string host = target.host;
  std::string service = std::to_string(target.port);
  std::thread([state, host, service] {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    int result = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    std::lock_guard lock(state->mutex);
    state->result = result;
    state->list = list;
    state->finished = true;
    state->done.notify_all();
  }).detach();
  std::unique_lock lock(state->mutex);
  if (!state->done.wait_until(lock, deadline, [&] { return state->finished; })) {
    *error = "the printer host " + host + " could not be looked up in time";
    return std::nullopt;
  }
  if (state->result != 0 || state->list == nullptr) {
    *error = "the printer host " + host + " is unknown (" + ::gai_strerror(state->result) + ")";
    return std::nullopt;
  }
  for (addrinfo* a = state->list; a != nullptr; a = a->ai_next) {
    if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage))
      continue;
    Endpoint ep;
    ep.kind = EndpointKind::Tcp;
    std::memcpy(&ep.address, a->ai_addr, a->ai_addrlen);
    ep.addressLength = a->ai_addrlen;
    return ep;
  }
  *error = "the printer host " + host + " has no IP address";
  return std::nullopt;
}

// Checks a device URI before anything is tried: its scheme and form.
bool UsableDeviceUri(const std::string& uri, std::string* error) {
  if (qx::host::IsSocketUri(uri)) return qx::host::ParseSocketUri(uri, error).has_value();
  if (qx::host::IsUsbUri(uri)) return qx::host::ParseUsbUri(uri, error).has_value();
  *error = "the device URI \"" + uri +
           "\" cannot be used: the settings tool reaches printers through socket:// and usb:// URIs only";
  return false;
}

// The endpoint behind a device URI that UsableDeviceUri accepted.
std::optional<Endpoint> ResolveDeviceUri(const std::string& uri, SteadyClock::time_point deadline,
                                         std::string* error) {
  if (auto socket = qx::host::ParseSocketUri(uri, error)) return ResolveTcp(*socket, deadline, error);
  auto usb = qx::host::ParseUsbUri(uri, error);
  if (!usb) return std::nullopt;
  auto node = qx::host::FindUsbPrinterNode(*usb, uri, error);
  if (!node) return std::nullopt;
  Endpoint ep;
  ep.kind = EndpointKind::Dev;
  ep.path = *node;
  return ep;
}

// True (and said once) when a CUPS queue on this device URI is printing, or
// when the scheduler is there but does not say so before the deadline.
bool QueuePrinting(const std::string& uri, SteadyClock::time_point deadline) {
  bool reached = false;
  auto queues = qx::cups::Queues(nullptr, std::max(MillisecondsLeft(deadline), 1), &reached);
  if (!queues && !reached) return false;  // no scheduler, no job
  if (!queues) {
    qx::host::Report("the CUPS scheduler did not say whether it is printing on " + uri +
                     "; nothing is sent to the printer");
    return true;
  }
  for (const auto& q : *queues) {
    if (q.deviceUri == uri && q.state == qx::cups::kProcessing) {
      qx::host::Report(
          "the CUPS queue " + q.name +
          " is printing a job on this printer; nothing is sent to the printer until it has finished");
      return true;
    }
  }
  return false;
}

int MillisecondsLeft(SteadyClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Waits for `events` on fd until the deadline. Returns the events seen, 0 on
// time-out, -1 on error.
int WaitFor(int fd, short events, SteadyClock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, MillisecondsLeft(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    return r == 0 ? 0 : p.revents;
  }
}

// One open connection to an endpoint.
class Connection {
 public:
  ~Connection() { Close(); }

  std::timed_mutex mutex;  // held for the whole of a transfer
  std::string endpointText;

  bool IsOpen() const { return fd_ >= 0; }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  bool Open(const Endpoint& ep, SteadyClock::time_point deadline) {
    Close();
    kind_ = ep.kind;
    if (ep.kind == EndpointKind::Dev) {
      fd_ = ::open(ep.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
      return fd_ >= 0;
    }
    sockaddr_un un{};
    const sockaddr* address = reinterpret_cast<const sockaddr*>(&ep.address);
    socklen_t length = ep.addressLength;
    int family = ep.address.ss_family;
    if (ep.kind == EndpointKind::Unix) {
      un.sun_family = AF_UNIX;
      std::memcpy(un.sun_path, ep.path.c_str(), ep.path.size() + 1);
      address = reinterpret_cast<const sockaddr*>(&un);
      length = sizeof(un);
      family = AF_UNIX;
    }
    fd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return false;
    if (ep.kind == EndpointKind::Tcp) {
      int one = 1;
      ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    }
    if (::connect(fd_, address, length) == 0) return true;
    if (errno != EINPROGRESS && errno != EAGAIN) {
      int reason = errno;
      Close();
      errno = reason;
      return false;
    }
    int seen = WaitFor(fd_, POLLOUT, deadline);
    int error = 0;
    socklen_t errorLength = sizeof(error);
    if (seen <= 0 || ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0) {
      // errno tells why, for the message of the caller.
      int reason = seen == 0 ? ETIMEDOUT : error != 0 ? error : errno;
      Close();
      errno = reason;
      return false;
    }
    return true;
  }

  // False when the peer has gone (hang-up, error, or an orderly shutdown of
  // a socket with nothing left to read).
  bool StillConnected() {
    pollfd p{fd_, static_cast<short>(POLLIN | (IsSocket(kind_) ? POLLRDHUP : 0)), 0};
    int r = ::poll(&p, 1, 0);
    if (r <= 0) return r == 0;
    if ((p.revents & (POLLERR | POLLNVAL)) != 0) return false;
    // A peer that has shut down cannot take a write any more, even when
    // bytes it sent before are still waiting to be read.
    return (p.revents & (POLLHUP | POLLRDHUP)) == 0;
  }

  // Writes up to `length` bytes before the deadline and returns the count;
  // `broken` tells that the connection failed on the way.
  long Write(const std::uint8_t* data, std::size_t length, SteadyClock::time_point deadline, bool& broken) {
    std::size_t sent = 0;
    broken = false;
    while (sent < length) {
      ssize_t n = IsSocket(kind_) ? ::send(fd_, data + sent, length - sent, MSG_NOSIGNAL)
                                  : ::write(fd_, data + sent, length - sent);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        int seen = WaitFor(fd_, POLLOUT, deadline);
        if (seen == 0) break;  // time-out
        if (seen < 0 || (seen & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
          broken = true;
          break;
        }
        continue;
      }
      broken = true;
      break;
    }
    return static_cast<long>(sent);
  }

  // Waits until the first bytes arrive (or the deadline), then takes what is
  // there, up to `length`.
  long Read(std::uint8_t* buffer, std::size_t length, SteadyClock::time_point deadline, bool& broken) {
    std::size_t got = 0;
    broken = false;
    while (got < length) {
      ssize_t n = ::read(fd_, buffer + got, length - got);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
        continue;
      }
      if (n == 0) {
        // End of stream: the peer closed the connection.
        if (IsSocket(kind_)) {
          broken = true;
          break;
        }
        // A device node with nothing to deliver reports that too and stays
        // usable: look again a little later.
        if (got > 0 || MillisecondsLeft(deadline) == 0) break;
        pollfd none{-1, 0, 0};
        ::poll(&none, 1, std::min(10, MillisecondsLeft(deadline)));
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        broken = true;
        break;
      }
      if (got > 0) break;  // deliver what has arrived
      int seen = WaitFor(fd_, POLLIN, deadline);
      if (seen == 0) break;
      if (seen < 0 || (seen & (POLLERR | POLLNVAL)) != 0) {
        broken = true;
        break;
      }
      if ((seen & POLLIN) == 0 && (seen & POLLHUP) != 0) {
        broken = true;
        break;
      }
    }
    return static_cast<long>(got);
  }

 private:
  int fd_ = -1;
  EndpointKind kind_ = EndpointKind::Unix;
};

// The process-wide connections by port name (upper case). Never destroyed, so
// a transfer on another thread at exit cannot find it gone.
std::shared_ptr<Connection> ConnectionFor(const std::string& port) {
  static auto* mutex = new std::mutex;
  static auto* connections = new std::map<std::string, std::shared_ptr<Connection>>;
  std::lock_guard lock(*mutex);
  auto& slot = (*connections)[qx::text::Upper(port)];
  if (!slot) slot = std::make_shared<Connection>();
  return slot;
}

enum class Direction { Write, Read };

std::int32_t Transfer(Direction direction, const char* portName, std::uint8_t* bytes, std::uint32_t length,
                      std::uint32_t* transferred, std::uint32_t timeoutMs) {
  if (transferred != nullptr) *transferred = 0;
  if (portName == nullptr || *portName == '\0' || transferred == nullptr) return 0;
  if (length == 0) return 1;
  if (bytes == nullptr) return 0;
  auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);

  // The port library gets the name in the ANSI code page; the host
  // description and the system's device URIs are UTF-8.
  std::string port = qx::Utf16ToUtf8(qx::AnsiToWide(portName, qx::AnsiCodePage()));
  const bool fromSystem = !qx::host::Declared();
  std::optional<std::string> endpointText;
  std::optional<Endpoint> endpoint;
  std::size_t limit = length;
  if (fromSystem) {
    // The port name is the device URI; it is resolved when a connection is
    // opened.
    std::string error;
    if (!UsableDeviceUri(port, &error)) {
      qx::host::Report(error);
      return 0;
    }
    endpointText = port;
  } else {
    endpointText = qx::host::Value("UsbPorts", port);
    if (!endpointText) return 0;
    endpoint = ParseEndpoint(*endpointText);
    if (!endpoint) return 0;
    if (auto max = qx::host::Value("UsbPortMaxTransfer", port)) {
      auto n = qx::ScanDecimal(*max);
      if (n && n->value > 0) limit = std::min<std::size_t>(limit, static_cast<std::size_t>(n->value));
    }
  }

  auto connection = ConnectionFor(port);
  std::unique_lock lock(connection->mutex, std::defer_lock);
  if (!lock.try_lock_until(deadline)) return 0;  // another thread holds the port
  if (connection->IsOpen() && connection->endpointText != *endpointText) connection->Close();
  if (!connection->IsOpen()) {
    if (fromSystem) {
      if (QueuePrinting(port, deadline)) return 0;
      std::string error;
      endpoint = ResolveDeviceUri(port, deadline, &error);
      if (!endpoint) {
        qx::host::Report(error);
        return 0;
      }
    }
    if (!connection->Open(*endpoint, deadline)) {
      if (fromSystem) {
        qx::host::Report("the printer at " + port + " cannot be opened (" + std::strerror(errno) + ")");
      }
      return 0;
    }
    connection->endpointText = *endpointText;
  } else if (direction == Direction::Write && !connection->StillConnected()) {
    connection->Close();
    return 0;
  }

  bool broken = false;
  long moved = direction == Direction::Write ? connection->Write(bytes, limit, deadline, broken)
                                             : connection->Read(bytes, limit, deadline, broken);
  *transferred = static_cast<std::uint32_t>(moved);
  if (broken) {
    // The next call connects again. Bytes that arrived before the peer went
    // away are still delivered.
    connection->Close();
    return direction == Direction::Read && moved > 0 ? 1 : 0;
  }
  return moved > 0 ? 1 : 0;
}

}  // namespace

extern "C" {

std::int32_t QxPortWrite(std::int32_t, const char* portName, const std::uint8_t* data, std::uint32_t length,
                         std::uint32_t* transferred, std::uint32_t timeoutMs) {
  // The bytes are only read; the shared transfer routine takes a mutable
  // pointer for both directions.
  return Transfer(Direction::Write, portName, const_cast<std::uint8_t*>(data), length, transferred,
                  timeoutMs);
}

std::int32_t QxPortRead(std::int32_t, const char* portName, std::uint8_t* buffer, std::uint32_t length,
                        std::uint32_t* transferred, std::uint32_t timeoutMs) {
  return Transfer(Direction::Read, portName, buffer, length, transferred, timeoutMs);
}

}  // extern "C"
