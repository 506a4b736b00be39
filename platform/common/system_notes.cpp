#include "qx/platform/system_notes.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

#include "system_notes.h"

namespace qx {
namespace {

// Constant-initialized: notes can be made from load-time constructors.
std::mutex g_mutex;

struct Notes {
  std::set<std::string> seen;
  std::vector<std::string> pending;
  std::set<std::string> said;  // handed out by TakeNotesToSay
};

Notes& State() {
  static auto* notes = new Notes;  // never destroyed: notes may come during exit
  return *notes;
}

}  // namespace

void AddSystemNote(const std::string& text) {
  std::lock_guard lock(g_mutex);
  Notes& notes = State();
  if (notes.seen.insert(text).second) notes.pending.push_back(text);
}

std::vector<std::string> TakeSystemNotes() {
  std::lock_guard lock(g_mutex);
  std::vector<std::string> taken;
  taken.swap(State().pending);
  return taken;
}

std::uint32_t TakeSystemNote(char* buffer, std::uint32_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  try {  // called across a library's C interface: nothing is thrown through it
    std::lock_guard lock(g_mutex);
    std::vector<std::string>& pending = State().pending;
    if (pending.empty()) return 0;
    const std::string note = std::move(pending.front());
    pending.erase(pending.begin());
    if (buffer != nullptr && size > 0) {
      const std::size_t n = std::min<std::size_t>(note.size(), size - 1);
      std::memcpy(buffer, note.data(), n);
      buffer[n] = '\0';
    }
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(note.size(), std::numeric_limits<std::uint32_t>::max()));
  } catch (...) {
    return 0;
  }
}

std::vector<std::string> TakeNotesFrom(const std::function<std::uint32_t(char*, std::uint32_t)>& take) {
  std::vector<std::string> notes;
  if (!take) return notes;
  char buffer[2048];
  // A bound on the count, should a library never run out of notes.
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t length = take(buffer, sizeof buffer);
    if (length == 0) break;
    notes.emplace_back(buffer);
    if (length >= sizeof buffer) notes.back() += "...";
  }
  return notes;
}

std::vector<std::string> TakeNotesToSay(const std::function<std::uint32_t(char*, std::uint32_t)>& take) {
  std::vector<std::string> notes = TakeNotesFrom(take);
  for (std::string& note : TakeSystemNotes()) notes.push_back(std::move(note));
  std::lock_guard lock(g_mutex);
  std::set<std::string>& said = State().said;
  std::erase_if(notes, [&](const std::string& note) { return !said.insert(note).second; });
  return notes;
}

}  // namespace qx
