// The library's notes for the qxtconv program (see qxtconv_notes.h): the
// platform layer's notes, handed out one at a time.
#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <string>

#include "qx/platform/system_notes.h"
#include "qxtconv_notes.h"

namespace {

std::mutex g_mutex;

// Destroyed when the library is unloaded: only a program asks for notes,
// while it has the library loaded.
std::deque<std::string>& Pending() {
  static std::deque<std::string> pending;
  return pending;
}

}  // namespace

extern "C" QXTCONV_API uint32_t QXTCONV_CALL QxtconvTakeNote(char* buffer, uint32_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  try {
    std::lock_guard lock(g_mutex);
    std::deque<std::string>& pending = Pending();
    if (pending.empty()) {
      for (std::string& note : qx::TakeSystemNotes()) pending.push_back(std::move(note));
    }
    if (pending.empty()) return 0;
    const std::string note = std::move(pending.front());
    pending.pop_front();
    if (buffer != nullptr && size > 0) {
      const std::size_t n = std::min<std::size_t>(note.size(), size - 1);
      std::memcpy(buffer, note.data(), n);
      buffer[n] = '\0';
    }
    return static_cast<uint32_t>(std::min<std::size_t>(note.size(), std::numeric_limits<uint32_t>::max()));
  } catch (...) {
    return 0;  // no memory for a note: it is not said
  }
}
