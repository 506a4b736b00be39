// The product's binding of qxportio by ordinal, through our import library,
// against our stand-in library and a loopback TCP peer in this process.
// Winsock must come before windows.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "qx/platform/portio.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A peer that answers every 5-byte request with 32 bytes, the first of them
// the request's last byte, in two pieces; then closes after `requests`. The
// second piece of the first reply waits until the test calls SendRest(), so
// that a read between the two certainly sees the first piece alone.
class Peer {
 public:
  explicit Peer(int requests) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    // On failure accept() below fails at once and the port stays 0.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        listen(listener_, 4) != 0) {
      ADD_FAILURE() << "loopback peer: cannot listen, Winsock error " << WSAGetLastError();
    } else {
      port_ = ntohs(address.sin_port);
    }
    thread_ = std::thread([this, requests, rest = rest_.get_future()] {
      SOCKET s = accept(listener_, nullptr, nullptr);
      for (int i = 0; i < requests && s != INVALID_SOCKET; ++i) {
        char request[5];
        int got = 0;
        while (got < 5) {
          int n = recv(s, request + got, 5 - got, 0);
          if (n <= 0) break;
          got += n;
        }
        if (got < 5) break;
        char reply[32] = {};
        reply[0] = request[4];
        send(s, reply, 10, 0);
        rest.wait();
        send(s, reply + 10, 22, 0);
      }
      if (s != INVALID_SOCKET) closesocket(s);
    });
  }
  ~Peer() {
    SendRest();
    // Closing the listener ends an accept() still waiting (a test that
    // stopped before it connected), so the join cannot hang.
    closesocket(listener_);
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }
  void SendRest() {
    if (!released_) {
      released_ = true;
      rest_.set_value();
    }
  }
  // Waits until the peer has answered its requests and closed the connection.
  void WaitClosed() {
    SendRest();
    if (thread_.joinable()) thread_.join();
  }

 private:
  SOCKET listener_;
  int port_ = 0;
  std::promise<void> rest_;
  bool released_ = false;
  std::thread thread_;
};

Bytes ReadAll(const char* port, std::uint32_t want) {
  Bytes all;
  for (int i = 0; i < 10 && all.size() < want; ++i) {
    Bytes piece(want - all.size());
    std::uint32_t count = 0;
    if (QxPortRead(0, port, piece.data(), static_cast<std::uint32_t>(piece.size()), &count, 10000) != 0) {
      all.insert(all.end(), piece.begin(), piece.begin() + count);
    }
  }
  return all;
}

TEST(PortIoStandIn, OrdinalsCarryRequestsAndPiecesOverLoopback) {
  Peer peer(1);
  std::string map = "USB007=tcp:127.0.0.1:" + std::to_string(peer.port());
  SetEnvironmentVariableA("QX_PORTIO_MAP", map.c_str());
  const std::uint8_t request[5] = {0x1B, 0x40, 0x1B, 0x69, 0x53};
  std::uint32_t count = 99;
  ASSERT_NE(QxPortWrite(0, "usb007", request, 5, &count, 10000), 0);
  EXPECT_EQ(count, 5u);
  Bytes first(32);
  ASSERT_NE(QxPortRead(0, "USB007", first.data(), 32, &count, 10000), 0);
  EXPECT_EQ(count, 10u);  // the first piece only
  EXPECT_EQ(first[0], 0x53);
  peer.SendRest();
  EXPECT_EQ(ReadAll("USB007", 22).size(), 22u);
  // The peer has gone: the next write fails.
  peer.WaitClosed();
  EXPECT_EQ(QxPortWrite(0, "USB007", request, 5, &count, 200), 0);
}

TEST(PortIoStandIn, UnmappedRemoteAndBadCallsFail) {
  SetEnvironmentVariableA("QX_PORTIO_MAP", "USB001=tcp:10.1.2.3:9100;USB002=unix:/tmp/x");
  std::uint8_t data[4] = {};
  std::uint32_t count = 99;
  // Refused before any connection is tried: far sooner than the time-out
  // given (the bound is far above any delay of a busy machine).
  for (const char* port : {"USB001", "USB002", "USB003", ""}) {
    DWORD start = GetTickCount();
    EXPECT_EQ(QxPortWrite(0, port, data, 4, &count, 60000), 0) << port;
    EXPECT_EQ(count, 0u);
    EXPECT_LT(GetTickCount() - start, 20000u);
  }
  EXPECT_EQ(QxPortRead(0, "USB001", nullptr, 4, &count, 10), 0);
  EXPECT_EQ(QxPortRead(0, nullptr, data, 4, &count, 10), 0);
}

}  // namespace
