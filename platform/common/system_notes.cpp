#include "qx/platform/system_notes.h"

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

}  // namespace qx
