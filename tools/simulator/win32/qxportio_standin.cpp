// A stand-in qxportio.dll for Windows test runs: the same two calls as the
// maker's library (ordinals 1 and 2), carried over TCP on the loopback
// interface to the printer simulator. Port names map to endpoints through
//
//   the environment variable QX_PORTIO_MAP, e.g. "USB001=tcp:127.0.0.1:9100;USB002=..."
//   or, when it is not set, qxportio.ini beside the library:
//     [UsbPorts]
//     USB001=tcp:127.0.0.1:9100
//
// One connection per port name lives for the whole process and is opened at
// the first transfer; a call that finds it broken fails and the next call
// connects again. Every call returns within about its time-out; a read
// returns as soon as some bytes have arrived.
// Winsock must come before windows.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "qx/platform/portio.h"

namespace {

// Folds ASCII letters only, whatever the locale. EndpointText compares port names through it and
// ConnectionFor keys its map with it, so "usb001" and "USB001" name the same port and share one
// connection.
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Looks the module up by an address inside this code, which gives the library's own handle rather
// than that of the program that loaded it. The reference count is left unchanged, so the caller
// must not free the handle.
HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

std::optional<std::string> EndpointText(const std::string& port) {
  char map[4096] = {};
  DWORD mapLength = GetEnvironmentVariableA("QX_PORTIO_MAP", map, sizeof(map));
  // A length of sizeof(map) or more would be the size needed, not the characters stored.
  if (mapLength > 0 && mapLength < sizeof(map)) {
    std::string all(map, mapLength);
    std::size_t at = 0;
    while (at <= all.size()) {
      std::size_t end = all.find(';', at);
      if (end == std::string::npos) end = all.size();
      std::string entry = all.substr(at, end - at);
      std::size_t eq = entry.find('=');
      if (eq != std::string::npos && Upper(entry.substr(0, eq)) == Upper(port)) return entry.substr(eq + 1);
      at = end + 1;
    }
    // A map that was read is final: a port it does not list has no endpoint, and the ini file is
    // not consulted.
    return std::nullopt;
  }
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(ThisModule(), path, MAX_PATH);
  // A result of MAX_PATH means the path was cut short, so the folder taken from it could be wrong.
  if (n == 0 || n >= MAX_PATH) return std::nullopt;
  std::string ini(path, n);
  std::size_t slash = ini.find_last_of("\\/");
  ini = (slash == std::string::npos ? std::string() : ini.substr(0, slash + 1)) + "qxportio.ini";
  char value[260] = {};
  GetPrivateProfileStringA("UsbPorts", port.c_str(), "", value, sizeof(value), ini.c_str());
  if (value[0] == '\0') return std::nullopt;
  return std::string(value);
}

// "tcp:HOST:PORT" with a loopback host only.
bool ParseTcp(const std::string& text, sockaddr_in& out) {
  if (text.rfind("tcp:", 0) != 0) return false;
  std::string rest = text.substr(4);
  std::size_t colon = rest.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = rest.substr(0, colon);
  std::string port = rest.substr(colon + 1);
  if (host == "localhost") host = "127.0.0.1";
  // At most five digits, with no sign or blank, keeps strtol from overflowing. "99999" passes here
  // and is refused by the range check below.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long number = std::strtol(port.c_str(), nullptr, 10);
  if (number < 1 || number > 65535) return false;
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1 || (ntohl(address.s_addr) >> 24) != 127) return false;
  out = sockaddr_in{};
  out.sin_family = AF_INET;
  out.sin_addr = address;
  out.sin_port = htons(static_cast<u_short>(number));
  return true;
}

// The state of one port. Transfer holds the mutex from before it looks at the socket until it
// returns, so transfers on a port do not interleave; the mutex is a timed one so that a waiting
// caller can give up. INVALID_SOCKET means not connected, and endpoint counts only while the
// socket is valid.
struct Connection {
  std::timed_mutex mutex;
  SOCKET socket = INVALID_SOCKET;
  std::string endpoint;
  void Close() {
    if (socket != INVALID_SOCKET) closesocket(socket);
    socket = INVALID_SOCKET;
  }
};

using Deadline = std::uint64_t;

std::uint64_t Now() { return GetTickCount64(); }

// Turns an absolute deadline into what select expects: 1500 ms left become 1 s and 500000 us. Once
// the deadline has passed the result is zero, which makes select poll instead of block.
timeval Left(Deadline deadline) {
  std::uint64_t now = Now();
  std::uint64_t ms = deadline > now ? deadline - now : 0;
  timeval tv{};
  tv.tv_sec = static_cast<long>(ms / 1000);
  tv.tv_usec = static_cast<long>((ms % 1000) * 1000);
  return tv;
}

// 1: ready, 0: time-out, -1: error.
int Wait(SOCKET s, bool write, Deadline deadline) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // Winsock reports a failed non-blocking connect in the exception set, not the write set. Without
  // this set a refused connection would look like a time-out.
  fd_set errors;
  FD_ZERO(&errors);
  FD_SET(s, &errors);
  timeval tv = Left(deadline);
  int r = select(0, write ? nullptr : &set, write ? &set : nullptr, &errors, &tv);
  if (r < 0) return -1;
  if (r == 0) return 0;
  return FD_ISSET(s, &errors) ? -1 : 1;
}

// The caller must hold the connection's mutex. On failure the socket is closed again, so the next
// transfer starts from a clean state.
bool Connect(Connection& c, const sockaddr_in& address, Deadline deadline) {
  c.Close();
  c.socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (c.socket == INVALID_SOCKET) return false;
  // The socket stays non-blocking for its whole life. The loop in Transfer relies on this: send
  // and recv must report WSAEWOULDBLOCK so that the waiting is done in Wait, under the deadline.
  u_long nonBlocking = 1;
  ioctlsocket(c.socket, FIONBIO, &nonBlocking);
  BOOL noDelay = TRUE;
  setsockopt(c.socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
  if (::connect(c.socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return true;
  if (WSAGetLastError() != WSAEWOULDBLOCK || Wait(c.socket, true, deadline) != 1) {
    c.Close();
    return false;
  }
  int error = 0;
  int length = sizeof(error);
  if (getsockopt(c.socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 ||
      error != 0) {
    c.Close();
    return false;
  }
  return true;
}

// False when the peer has closed or reset the connection (data it sent
// before is not looked at: a write cannot reach it any more).
bool StillConnected(Connection& c) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(c.socket, &set);
  timeval zero{};
  if (select(0, &set, nullptr, nullptr, &zero) <= 0) return true;
  char byte;
  // MSG_PEEK leaves the byte in place for a later read. Zero means an orderly close and a negative
  // result an error such as a reset.
  int n = recv(c.socket, &byte, 1, MSG_PEEK);
  return n > 0;
}

// The map's lock covers the lookup only, so a slow transfer on one port does not hold up another.
// The map and its mutex are allocated once and not deleted, so no destructor takes them away from
// threads still running at process exit.
std::shared_ptr<Connection> ConnectionFor(const std::string& port) {
  static auto* mutex = new std::mutex;
  static auto* connections = new std::map<std::string, std::shared_ptr<Connection>>;
  std::lock_guard lock(*mutex);
  auto& slot = (*connections)[Upper(port)];
  if (!slot) slot = std::make_shared<Connection>();
  return slot;
}

// Runs at the first transfer that needs it. The static's initialisation is thread-safe and happens
// once, so a failed start is remembered and not tried again.
bool StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// Shared body of both calls; returns 1 for success and 0 for failure. A time-out after part of the
// data has moved is still a success, so callers must look at *transferred: a write of 100 bytes
// that stalls after 60 returns 1 with 60.
std::int32_t Transfer(bool write, const char* portName, std::uint8_t* bytes, std::uint32_t length,
                      std::uint32_t* transferred, std::uint32_t timeoutMs) {
  if (transferred != nullptr) *transferred = 0;
  if (portName == nullptr || *portName == '\0' || transferred == nullptr) return 0;
  // Nothing to move succeeds at once, even with a null buffer or an unknown port, and opens no
  // connection.
  if (length == 0) return 1;
  if (bytes == nullptr || !StartWinsock()) return 0;
  // Taken before the lock is awaited, so time spent behind another transfer counts against this
  // call too.
  Deadline deadline = Now() + timeoutMs;
  std::string port(portName);
  auto text = EndpointText(port);
  sockaddr_in address{};
  if (!text || !ParseTcp(*text, address)) return 0;

  auto c = ConnectionFor(port);
  std::unique_lock lock(c->mutex, std::defer_lock);
  if (!lock.try_lock_for(std::chrono::milliseconds(timeoutMs))) return 0;
  // The endpoint is looked up at each transfer, so a changed mapping takes effect here: the old
  // connection is dropped and the next lines open one to the new address.
  if (c->socket != INVALID_SOCKET && c->endpoint != *text) c->Close();
  if (c->socket == INVALID_SOCKET) {
    if (!Connect(*c, address, deadline)) return 0;
    c->endpoint = *text;
  } else if (write && !StillConnected(*c)) {
    c->Close();
    return 0;
  }

  std::uint32_t moved = 0;
  bool broken = false;
  while (moved < length) {
    int n =
        write ? send(c->socket, reinterpret_cast<const char*>(bytes + moved),
                     static_cast<int>(length - moved), 0)
              : recv(c->socket, reinterpret_cast<char*>(bytes + moved), static_cast<int>(length - moved), 0);
    if (n > 0) {
      moved += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n == 0) {  // the peer closed the connection
      broken = true;
      break;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
      broken = true;
      break;
    }
    // A write goes on until everything is sent or time runs out, while a read stops at the first
    // gap. With a 64-byte buffer and 10 bytes waiting, the first recv takes 10, the second would
    // block, and the call returns 10.
    if (!write && moved > 0) break;  // deliver what has arrived
    int ready = Wait(c->socket, write, deadline);
    // A time-out does not mark the connection as broken; it stays open for the next call.
    if (ready == 0) break;
    if (ready < 0) {
      broken = true;
      break;
    }
  }
  *transferred = moved;
  if (broken) {
    c->Close();
    // Bytes read before the break are still delivered as a success. A write fails even if part of
    // it went out, with that part counted in *transferred.
    return !write && moved > 0 ? 1 : 0;
  }
  return moved > 0 ? 1 : 0;
}

}  // namespace

extern "C" {

// The first argument is ignored. The cast only serves the shared signature: on the write path
// Transfer passes the bytes to send and does not change them.
std::int32_t QX_PORTIO_CALL QxPortWrite(std::int32_t, const char* portName, const std::uint8_t* data,
                                        std::uint32_t length, std::uint32_t* transferred,
                                        std::uint32_t timeoutMs) {
  return Transfer(true, portName, const_cast<std::uint8_t*>(data), length, transferred, timeoutMs);
}

std::int32_t QX_PORTIO_CALL QxPortRead(std::int32_t, const char* portName, std::uint8_t* buffer,
                                       std::uint32_t length, std::uint32_t* transferred,
                                       std::uint32_t timeoutMs) {
  return Transfer(false, portName, buffer, length, transferred, timeoutMs);
}

}  // extern "C"
