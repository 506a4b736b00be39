/*
 * Serves the simulated printer on a Unix or loopback TCP socket from a single poll loop. Run
 * accepts clients, ReadFrom passes their bytes to the client's Session and queues the reply as
 * timed chunks, and WriteTo sends the chunks that are due. A control file, checked again while the
 * loop runs, can change the printer and make the transport slow, split or break the traffic.
 * mutex_ guards the state shared with callers on other threads and is released while poll waits.
 * Start comes before Run, and Stop ends the loop through a flag and a wake pipe.
 */
#include "server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>

#include "qx/platform/files.h"
#include "qx/platform/number_scan.h"
#include "qx/platform/profile.h"

namespace qx::sim {
namespace {

constexpr std::size_t kReceivedLimit = 1u << 20;

// A steady clock, so setting the system time neither delays nor hurries queued replies or the end
// of a reset.
std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

// Owns its descriptor, which closes when the client is removed from clients_. The chunks in out
// are kept in order of due time, so looking at the front one is enough to know when to write next.
struct Server::Client {
  Client(int f, Printer& p) : fd(f), session(p) {}
  ~Client() {
    if (fd >= 0) ::close(fd);
  }
  struct Chunk {
    std::uint64_t due;
    std::vector<std::uint8_t> bytes;
  };
  int fd;
  Session session;
  std::deque<Chunk> out;
  std::uint64_t nextReadAt = 0;
  bool closing = false;
};

// Only keys that are present and valid change anything; the rest of printer and transport stays as
// the caller passed it. current may be null, and then the live settings are left alone.
void ApplyControl(const std::string& iniText, PrinterConfig& printer, TransportConfig& transport,
                  Printer* current) {
  auto doc = profile::Document::Parse(iniText);
  // Negative or unreadable numbers count as absent. The prefix test needs at least one character
  // after 0x, so a bare "0x" goes to the decimal scan.
  auto number = [&](const char* key) -> std::optional<long long> {
    auto v = doc.Find("Printer", key);
    if (!v) return std::nullopt;
    std::string_view text = *v;
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    auto n = hex ? ScanHex(text) : ScanDecimal(text);
    if (!n || n->value < 0) return std::nullopt;
    return n->value;
  };
  auto byte = [&](const char* key) -> std::optional<std::uint8_t> {
    auto n = number(key);
    if (!n || *n > 255) return std::nullopt;
    return static_cast<std::uint8_t>(*n);
  };
  // "off" and "refuse" both switch the printer off. They differ in the transport: with "off"
  // clients can still connect and their bytes are ignored, with "refuse" Run closes the listener
  // and all connections. An unrecognised word keeps the state as it was.
  if (auto v = doc.Find("Printer", "State")) {
    std::string s = Lower(std::string(*v));
    if (s == "on") {
      printer.power = PowerState::On;
    } else if (s == "off") {
      printer.power = PowerState::Off;
      transport.refuseWhenOff = false;
    } else if (s == "refuse") {
      printer.power = PowerState::Off;
      transport.refuseWhenOff = true;
    } else if (s == "storage") {
      printer.power = PowerState::Storage;
    }
  }
  if (auto v = byte("Series")) printer.seriesCode = *v;
  if (auto v = byte("Model")) printer.modelCode = *v;
  if (auto v = number("ResetSilenceMs")) printer.resetSilenceMs = static_cast<std::uint32_t>(*v);
  // An empty value removes the override, and so does one that is not a byte, such as 300. Leaving
  // the key out keeps the override the caller passed in.
  if (auto v = doc.Find("Printer", "KeepAutoOff"))
    printer.keepAutoOff = v->empty() ? std::nullopt : byte("KeepAutoOff");
  if (auto v = doc.Find("Printer", "KeepCalibration")) {
    printer.keepCalibration = v->empty() ? std::nullopt : byte("KeepCalibration");
  }
  if (auto v = number("ReplyDelayMs")) transport.replyDelayMs = static_cast<std::uint32_t>(*v);
  if (auto v = number("ReplyPiece")) transport.replyPiece = static_cast<std::size_t>(*v);
  if (auto v = number("PieceDelayMs")) transport.pieceDelayMs = static_cast<std::uint32_t>(*v);
  if (auto v = number("AcceptPiece")) transport.acceptPiece = static_cast<std::size_t>(*v);
  if (auto v = number("DropAfter")) transport.dropAfter = static_cast<std::uint64_t>(*v);
  // These are the printer's live values, not its defaults. They are written once per call, so a
  // later set command from a client can replace them until the file is applied again.
  if (current != nullptr) {
    if (auto v = byte("AutoOff")) current->SetAutoOff(*v);
    if (auto v = byte("Calibration")) current->SetCalibration(*v);
  }
}

// basePrinter_ and baseTransport_ keep the starting settings, to which each reading of the control
// file is applied afresh. If the pipe cannot be made both ends are -1, which the code that writes
// to or closes them checks for.
Server::Server(ServerConfig config, PrinterConfig printer)
    : config_(std::move(config)),
      printer_(printer),
      basePrinter_(printer),
      baseTransport_(config_.transport) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

// Run must have returned before this, since it uses the same clients, listener and pipe.
Server::~Server() {
  clients_.clear();
  CloseListener();
  if (!config_.unixPath.empty()) ::unlink(config_.unixPath.c_str());
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
  if (recordFd_ >= 0) ::close(recordFd_);
}

bool Server::Start(std::string* error) {
  if (!config_.recordPath.empty()) {
    recordFd_ = ::open(config_.recordPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (recordFd_ < 0) {
      if (error) *error = "cannot create the record file " + config_.recordPath;
      return false;
    }
  }
  // Read before listening, so a printer that starts in the refusing state never opens its socket.
  LoadControlFile();
  // Starting without a listener counts as success here; Run opens it when the state changes.
  if (printer_.Config().power == PowerState::Off && config_.transport.refuseWhenOff) return true;
  return Listen(error);
}

bool Server::Listen(std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
    CloseListener();
    return false;
  };
  // Cleared so that a failure found by our own checks, such as a path that is too long, does not
  // carry the text of an older system error.
  errno = 0;
  if (!config_.unixPath.empty()) {
    sockaddr_un un{};
    // Equal length is refused too, because the copy below includes the terminating null.
    if (config_.unixPath.size() >= sizeof(un.sun_path)) return fail("socket path too long");
    un.sun_family = AF_UNIX;
    std::memcpy(un.sun_path, config_.unixPath.c_str(), config_.unixPath.size() + 1);
    struct stat st {};
    // A socket file left by an earlier run would make bind fail. Anything at that path that is not
    // a socket is kept, and bind then reports the error.
    if (::lstat(config_.unixPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
      ::unlink(config_.unixPath.c_str());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) return fail("socket");
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&un), sizeof(un)) != 0)
      return fail("bind " + config_.unixPath);
  } else {
    // inet_pton reads only numeric addresses, so the name is replaced first.
    std::string host = config_.tcpHost == "localhost" ? "127.0.0.1" : config_.tcpHost;
    sockaddr_storage address{};
    socklen_t length = 0;
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127) {
      auto* sin = reinterpret_cast<sockaddr_in*>(&address);
      sin->sin_family = AF_INET;
      sin->sin_addr = v4;
      // Without a configured port, boundPort_ is used. Once a listen has succeeded it holds the
      // port then in use, so a listener reopened after a refusing period returns to the address
      // clients already know.
      sin->sin_port = htons(static_cast<std::uint16_t>(config_.tcpPort > 0 ? config_.tcpPort : boundPort_));
      length = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6)) {
      auto* sin6 = reinterpret_cast<sockaddr_in6*>(&address);
      sin6->sin6_family = AF_INET6;
      sin6->sin6_addr = v6;
      sin6->sin6_port = htons(static_cast<std::uint16_t>(config_.tcpPort > 0 ? config_.tcpPort : boundPort_));
      length = sizeof(sockaddr_in6);
    } else {
      return fail("only loopback addresses are served: " + config_.tcpHost);
    }
    listener_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) return fail("socket");
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0) return fail("bind");
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof(bound);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    // Asks the socket for its real port, because the system picks one when bind is given port 0.
    boundPort_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                                  : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
  }
  if (::listen(listener_, 8) != 0) return fail("listen");
  return true;
}

void Server::CloseListener() {
  if (listener_ >= 0) ::close(listener_);
  // Run takes a negative value as the sign that the listener has to be reopened.
  listener_ = -1;
}

std::string Server::Endpoint() const {
  if (!config_.unixPath.empty()) return "unix:" + config_.unixPath;
  // An IPv6 address is put in brackets to keep its colons apart from the port, as in
  // tcp:[::1]:5000.
  std::string host =
      config_.tcpHost.find(':') != std::string::npos ? "[" + config_.tcpHost + "]" : config_.tcpHost;
  return "tcp:" + host + ":" + std::to_string(config_.tcpPort > 0 ? config_.tcpPort : boundPort_);
}

// The flag is set before the pipe is written, so a loop woken by the byte finds it set. The pipe
// does not block, and a full one already holds enough to wake poll.
void Server::Stop() {
  stop_ = true;
  if (wake_[1] >= 0) {
    char c = 1;
    [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
  }
}

// The base copy changes as well; otherwise the next change of the control file would bring the old
// transport back. The drop is armed again and its count starts from zero.
void Server::SetTransport(const TransportConfig& t) {
  std::lock_guard lock(mutex_);
  config_.transport = t;
  baseTransport_ = t;
  dropArmed_ = true;
  bytesSinceArm_ = 0;
}

// Brings waiting chunks forward to now and leaves earlier due times alone, so their order holds.
// The wake byte is needed because poll may be sleeping with a timeout worked out from the old
// times.
void Server::SendQueuedReplies() {
  {
    std::lock_guard lock(mutex_);
    const std::uint64_t now = NowMs();
    for (auto& c : clients_) {
      for (auto& chunk : c->out) chunk.due = std::min(chunk.due, now);
    }
  }
  if (wake_[1] >= 0) {
    char c = 1;
    [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
  }
}

// Returns a copy, since Run may add to received_ as soon as the lock is released.
std::vector<std::uint8_t> Server::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::size_t Server::ConnectionsAccepted() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

void Server::LoadControlFile() {
  if (config_.controlPath.empty()) return;
  auto stamp = StatFile(config_.controlPath);
  // A missing file gets a time of its own, so removing or creating the file counts as a change.
  std::int64_t time = stamp ? static_cast<std::int64_t>(stamp->time) : -2;
  std::uint64_t size = stamp ? stamp->size : 0;
  if (time == controlTime_ && size == controlSize_) return;
  controlTime_ = time;
  controlSize_ = size;
  auto bytes = stamp ? ReadWholeFile(config_.controlPath, 1u << 20) : std::nullopt;
  std::string text = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  // Starting from the base settings means that a key deleted from the file returns to its starting
  // value. AutoOff and Calibration are the exception: they are live values and stay as they are.
  PrinterConfig p = basePrinter_;
  TransportConfig t = baseTransport_;
  ApplyControl(text, p, t, &printer_);
  printer_.Config() = p;
  // Compared with the value in force, so editing another key does not arm again a drop that has
  // already happened.
  if (t.dropAfter != config_.transport.dropAfter) {
    dropArmed_ = true;
    bytesSinceArm_ = 0;
  }
  config_.transport = t;
  if (config_.verbose) std::fprintf(stderr, "qxprinter-sim: control file read\n");
}

// Takes every waiting connection; the listener does not block, so accept4 fails once the queue is
// empty and ends the loop.
void Server::Accept(std::uint64_t now) {
  for (;;) {
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (config_.unixPath.empty()) {
      // Turns off the joining of small writes, which could otherwise merge reply pieces that are
      // meant to leave separately.
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    }
    clients_.push_back(std::make_unique<Client>(fd, printer_));
    clients_.back()->nextReadAt = now;
    ++accepted_;
    if (config_.verbose) std::fprintf(stderr, "qxprinter-sim: connection %zu opened\n", accepted_);
  }
}

void Server::ReadFrom(Client& c, std::uint64_t now) {
  std::uint8_t buffer[4096];
  std::size_t want = sizeof(buffer);
  const auto& t = config_.transport;
  if (t.acceptPiece > 0) want = std::min(want, t.acceptPiece);
  bool drop = false;
  if (t.dropAfter > 0 && dropArmed_) {
    // Limits the read so the connection breaks at the exact byte. With dropAfter at 10 and 7 bytes
    // counted, at most 3 more are read. The count runs over all connections together, not per
    // client.
    std::uint64_t left = t.dropAfter > bytesSinceArm_ ? t.dropAfter - bytesSinceArm_ : 0;
    if (left < want) want = static_cast<std::size_t>(left);
  }
  // A limit of zero is handled without calling read, whose result of 0 means that the peer has
  // closed.
  ssize_t n = want == 0 ? 0 : ::read(c.fd, buffer, want);
  if (want == 0) {
    drop = true;
  } else if (n == 0) {
    c.closing = true;
    return;
  } else if (n < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) c.closing = true;
    return;
  }
  if (n > 0) {
    auto size = static_cast<std::size_t>(n);
    // Kept in memory for tests, up to a bound; the record file has it all.
    if (received_.size() < kReceivedLimit) {
      received_.insert(received_.end(), buffer, buffer + std::min(size, kReceivedLimit - received_.size()));
    }
    if (recordFd_ >= 0) {
      [[maybe_unused]] auto w = ::write(recordFd_, buffer, size);
    }
    bytesSinceArm_ += size;
    // Remembers where the log stood, so that only the events caused by this read are printed.
    std::size_t firstEvent = printer_.Events().size();
    auto reply = c.session.Feed(buffer, size, now);
    if (config_.verbose) {
      std::fprintf(stderr, "qxprinter-sim: received %s\n", Hex(buffer, size).c_str());
      const auto& events = printer_.Events();
      for (std::size_t i = firstEvent; i < events.size(); ++i) {
        std::fprintf(stderr, "qxprinter-sim:   %s %u\n", EventName(events[i].kind), events[i].value);
      }
    }
    if (!reply.empty()) {
      // Zero means the whole reply in one chunk, which also keeps the step of the loop below above
      // zero. A 32-byte reply with a piece size of 10 becomes chunks of 10, 10, 10 and 2 bytes.
      // With now at 1000, a reply delay of 100 and a piece delay of 20, they are due at 1100,
      // 1120, 1140 and 1160.
      std::size_t piece = t.replyPiece > 0 ? t.replyPiece : reply.size();
      std::uint64_t due = now + t.replyDelayMs;
      // A new reply may not become due before one already queued, because WriteTo sends strictly
      // from the front.
      if (!c.out.empty()) due = std::max(due, c.out.back().due);
      for (std::size_t at = 0; at < reply.size(); at += piece) {
        std::size_t len = std::min(piece, reply.size() - at);
        c.out.push_back(
            {due, std::vector<std::uint8_t>(reply.begin() + static_cast<std::ptrdiff_t>(at),
                                            reply.begin() + static_cast<std::ptrdiff_t>(at + len))});
        due += t.pieceDelayMs;
      }
    }
    // Slows the intake: Run does not ask poll for input from this client until that time.
    if (t.acceptPiece > 0) c.nextReadAt = now + t.pieceDelayMs;
    // The bytes up to the limit have already reached the session, so their commands took effect
    // even though the queued replies are thrown away below.
    if (t.dropAfter > 0 && dropArmed_ && bytesSinceArm_ >= t.dropAfter) drop = true;
  }
  if (drop) {
    // The connection breaks once; later connections are served normally.
    dropArmed_ = false;
    c.closing = true;
    c.out.clear();
    if (config_.verbose) std::fprintf(stderr, "qxprinter-sim: connection dropped\n");
  }
}

// Sends until the queue is empty, the next chunk is not yet due or the socket takes no more. After
// a partial send the unsent rest stays at the front and keeps its due time, so the next round
// continues there.
void Server::WriteTo(Client& c, std::uint64_t now) {
  while (!c.out.empty() && c.out.front().due <= now) {
    auto& chunk = c.out.front();
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it the
    // signal could end the process.
    ssize_t n = ::send(c.fd, chunk.bytes.data(), chunk.bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) c.closing = true;
      return;
    }
    chunk.bytes.erase(chunk.bytes.begin(), chunk.bytes.begin() + n);
    if (!chunk.bytes.empty()) return;
    c.out.pop_front();
  }
}

// Each round builds the poll set under the lock, waits without it, then takes it again to handle
// the results. The wait is at most 50 ms, so control file changes are noticed even with no
// traffic.
void Server::Run() {
  std::uint64_t lastControlCheck = 0;
  while (!stop_) {
    std::uint64_t now = NowMs();
    std::vector<pollfd> fds;
    int timeout = 50;
    {
      std::lock_guard lock(mutex_);
      if (now - lastControlCheck >= 50) {
        LoadControlFile();
        lastControlCheck = now;
      }
      bool refuse = printer_.Config().power == PowerState::Off && config_.transport.refuseWhenOff;
      // Refusing closes open connections too, along with their half-received commands and unsent
      // replies. When the state changes back, a failed Listen is tried again in the next round.
      if (refuse && listener_ >= 0) {
        CloseListener();
        clients_.clear();
      } else if (!refuse && listener_ < 0) {
        std::string error;
        if (!Listen(&error) && config_.verbose) std::fprintf(stderr, "qxprinter-sim: %s\n", error.c_str());
      }
      // Clients marked as closing are removed here and not in the handlers, which still hold
      // references to them.
      std::erase_if(clients_, [](const std::unique_ptr<Client>& c) { return c->closing; });
      // The wake pipe always has index 0, followed by the listener if it is open and then the
      // clients; the code after poll relies on this order. If the pipe is missing its descriptor
      // is -1, which poll skips.
      fds.push_back({wake_[0], POLLIN, 0});
      if (listener_ >= 0) fds.push_back({listener_, POLLIN, 0});
      for (auto& c : clients_) {
        short events = 0;
        if (c->nextReadAt <= now) {
          events |= POLLIN;
        } else {
          // Shortens the wait to the nearest due time: a client that may be read again in 20 ms
          // brings the timeout from 50 down to 20.
          timeout = std::min<int>(timeout, static_cast<int>(c->nextReadAt - now));
        }
        if (!c->out.empty()) {
          if (c->out.front().due <= now) {
            events |= POLLOUT;
          } else {
            timeout = std::min<int>(timeout, static_cast<int>(c->out.front().due - now));
          }
        }
        fds.push_back({c->fd, events, 0});
      }
    }
    // An interrupted wait is not an error: the revents fields are still zero, and the round goes
    // on to send what is due.
    int r = ::poll(fds.data(), fds.size(), std::max(timeout, 1));
    if (r < 0 && errno != EINTR) break;
    if ((fds[0].revents & POLLIN) != 0) {
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    std::lock_guard lock(mutex_);
    now = NowMs();
    std::size_t at = 1;
    if (listener_ >= 0 && at < fds.size() && fds[at].fd == listener_) {
      if ((fds[at].revents & POLLIN) != 0) Accept(now);
      ++at;
    }
    for (; at < fds.size(); ++at) {
      // Looked up by descriptor, because clients_ may have changed since the set was built. A
      // connection accepted just above has no entry in fds and is first polled in the next round.
      auto it = std::find_if(clients_.begin(), clients_.end(),
                             [&](const std::unique_ptr<Client>& c) { return c->fd == fds[at].fd; });
      if (it == clients_.end()) continue;
      Client& c = **it;
      if ((fds[at].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !c.closing) ReadFrom(c, now);
      // Called without looking at POLLOUT, so a chunk that came due during the wait, or a reply
      // just queued with no delay, leaves in this round.
      if (!c.closing) WriteTo(c, now);
    }
  }
}

}  // namespace qx::sim
