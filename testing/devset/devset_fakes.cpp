/*
 * Simulates a device behind a port, with helpers for checking bytes, files and item texts. Written
 * bytes collect in pending_, where Parse takes whole commands off the front, changes the simulated
 * settings and queues answers in replies_; ReadBlock then hands those out. Both directions first
 * pass through Fails, which counts the call, advances the fake clock and decides whether it
 * succeeds.
 */
#include "qx/testing/devset_fakes.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/text.h"

namespace qx::devset::test {

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (auto b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    if (!s.empty()) s += ' ';
    s += buf;
  }
  return s;
}

// Failed calls count and cost time too. While the device is off, failFirstCalls is not used up:
// set to 2, it fails the first two calls made after switching on.
bool FakePortIo::Fails() {
  ++calls;
  if (p_.callCostMs != 0) clock_.now += p_.callCostMs;
  if (!p_.on) return true;
  if (p_.failFirstCalls > 0) {
    --p_.failFirstCalls;
    return true;
  }
  return false;
}

int FakePortIo::WriteBlock(int, const char* port, const std::uint8_t* data, std::uint32_t length,
                           std::uint32_t* count, std::uint32_t) {
  ports.push_back(port);
  *count = 0;
  if (Fails()) return 0;
  std::uint32_t n = length;
  // Zero means no limit. With acceptPiece 4, a 5-byte write takes 4 bytes and reports 4, leaving
  // the caller to send the last one.
  if (p_.acceptPiece != 0 && n > p_.acceptPiece) n = p_.acceptPiece;
  std::vector<std::uint8_t> piece(data, data + n);
  log_.push_back("W " + Hex(piece));
  pending_.insert(pending_.end(), piece.begin(), piece.end());
  Parse();
  *count = n;
  return 1;
}

int FakePortIo::ReadBlock(int, const char* port, std::uint8_t* buffer, std::uint32_t length,
                          std::uint32_t* count, std::uint32_t) {
  ports.push_back(port);
  *count = 0;
  // Fails runs first, so a read that finds no reply is still counted and timed; it returns 0 with
  // a zero count, just like a failed call.
  if (Fails() || replies_.empty()) return 0;
  std::uint32_t n = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(replies_.size()));
  if (p_.deliverPiece != 0 && n > p_.deliverPiece) n = p_.deliverPiece;
  for (std::uint32_t i = 0; i < n; ++i) {
    buffer[i] = replies_.front();
    replies_.pop_front();
  }
  log_.push_back("R " + std::to_string(n));
  *count = n;
  return 1;
}

// Understands the commands at the start of the pending bytes; a command that
// has not arrived whole waits for the next piece.
void FakePortIo::Parse() {
  auto starts = [&](std::initializer_list<std::uint8_t> prefix) {
    if (pending_.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), pending_.begin());
  };
  auto reply = [&](const std::vector<std::uint8_t>& bytes) {
    replies_.insert(replies_.end(), bytes.begin(), bytes.end());
  };
  // Each pass removes one command or one stray byte, so several commands in one write are all
  // handled in order.
  for (;;) {
    if (starts({0x1B, 0x40, 0x1B, 0x69, 0x53})) {
      std::vector<std::uint8_t> status(32, 0);
      status[0] = 0x80;
      status[1] = 0x20;
      status[3] = p_.series;
      status[4] = p_.model;
      reply(p_.statusReply ? *p_.statusReply : status);
      pending_.erase(pending_.begin(), pending_.begin() + 5);
    } else if (starts({0x1B, 0x69, 0x61}) && pending_.size() >= 4) {
      p_.mode = pending_[3];
      pending_.erase(pending_.begin(), pending_.begin() + 4);
    } else if (starts({0x1B, 0x69, 0x55, 0x69})) {
      ++p_.resets;
      p_.autoOff = 0;
      p_.calibration = 2;
      pending_.erase(pending_.begin(), pending_.begin() + 4);
    } else if (starts({0x1B, 0x69, 0x55, 0x4E})) {
      ++p_.printInfos;
      pending_.erase(pending_.begin(), pending_.begin() + 4);
    } else if ((starts({0x1B, 0x69, 0x55, 0x41}) || starts({0x1B, 0x69, 0x55, 0x6D})) &&
               pending_.size() >= 5) {
      // Both settings share one layout: the fourth byte picks auto-off (0x41) or calibration, and
      // a zero fifth byte means a sixth follows with the new value. Any other fifth byte makes it
      // a five-byte query.
      bool autoOff = pending_[3] == 0x41;
      if (pending_[4] == 0x00) {
        if (pending_.size() < 6) return;
        std::uint8_t v = pending_[5];
        if (autoOff) {
          // With keepAutoOff set, the written value is dropped and the fixed one stored, so a
          // later query shows that the change did not take.
          p_.autoOff = p_.keepAutoOff ? *p_.keepAutoOff : v;
        } else {
          p_.calibration = v;
        }
        pending_.erase(pending_.begin(), pending_.begin() + 6);
      } else {
        // An unanswered query is still removed below; otherwise it would block the commands behind
        // it.
        if (p_.answerQueries) {
          if (p_.queryReply) {
            reply(*p_.queryReply);
          } else if (autoOff) {
            std::vector<std::uint8_t> r(32, 0);
            r[30] = p_.autoOff;
            reply(r);
          } else {
            reply({p_.calibration});
          }
        }
        pending_.erase(pending_.begin(), pending_.begin() + 5);
      }
    } else if (!pending_.empty() && pending_.size() >= 6) {
      pending_.erase(pending_.begin());  // not a command: skip a byte
    } else {
      return;
    }
  }
}

// A file that can't be opened gives an empty result, the same as an empty file.
std::vector<std::uint8_t> ReadBytes(const std::u16string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::u16string& path, const std::string& text) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReadText(const std::u16string& path) {
  auto b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

StringTable ItemTexts() {
  StringTable t;
  const std::pair<std::uint32_t, const char16_t*> texts[] = {
      {1010, u"None"},    {1016, u"1 hour"},   {1017, u"2 hours"}, {1018, u"4 hours"},
      {1019, u"8 hours"}, {1020, u"12 hours"}, {1044, u"-2"},      {1045, u"-1"},
      {1046, u"0"},       {1047, u"+1"},       {1048, u"+2"}};
  for (auto [id, text] : texts) t.Set(id, text);
  return t;
}

}  // namespace qx::devset::test
