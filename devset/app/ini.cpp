/*
 * Reads and writes single INI values through parsed profile documents, checking the edits open on
 * the current thread before the disk. The getters that take a path go through Load, which copies
 * an open edit's document or else parses the file, and then hand over to the getters that take a
 * document. WriteString changes an open edit in memory, or opens an edit of its own and commits it
 * at once. The thread's list holds bare pointers, so each Edit enters itself when constructed and
 * leaves when destroyed.
 */
#include "app/ini.h"

#include <cstdio>
#include <system_error>
#include <vector>

#include "app/text.h"
#include "qx/platform/file_replace.h"
#include "qx/platform/utf8.h"

namespace qx::devset::ini {
namespace {

std::optional<std::string> ReadBytes(const std::u16string& path) {
  // Regular files only, opened without blocking on pipes and devices.
  std::FILE* f = OpenRegularFile(path);
  if (f == nullptr) return std::nullopt;
  std::string bytes;
  char block[8192];
  bool bad = false;
  for (;;) {
    std::size_t got = std::fread(block, 1, sizeof block, f);
    bytes.append(block, got);
    // Checked after each block, so the buffer passes the limit by at most one block before reading
    // stops; a file of exactly kMaxFileSize bytes is still accepted.
    if (bytes.size() > kMaxFileSize) {
      bad = true;
      break;
    }
    // A short block means either end of file or a read error, and only ferror tells them apart.
    // Without it a partly read file would pass as complete.
    if (got < sizeof block) {
      bad = std::ferror(f) != 0;
      break;
    }
  }
  (void)std::fclose(f);  // read only
  if (bad) return std::nullopt;
  return bytes;
}

// The edits open on this thread, newest last.
thread_local std::vector<Edit*> g_edits;

}  // namespace

// Find returns null both when no edit is open for the path and when the open one is unusable, so
// callers ask IsEdited first to tell the two apart. Paths are compared as exact text: two
// spellings of one file count as different files.
struct EditAccess {
  static profile::Document* Find(const std::u16string& path) {
    for (auto it = g_edits.rbegin(); it != g_edits.rend(); ++it) {
      if ((*it)->open_ && (*it)->path_ == path) return (*it)->usable_ ? &(*it)->doc_ : nullptr;
    }
    return nullptr;
  }
  static bool IsEdited(const std::u16string& path) {
    for (auto* e : g_edits) {
      if (e->open_ && e->path_ == path) return true;
    }
    return false;
  }
};

std::filesystem::path ToPath(const std::u16string& path) { return std::filesystem::path(path); }

bool FileExists(const std::u16string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(ToPath(path), ec);
}

std::optional<profile::Document> Load(const std::u16string& path) {
  if (path.empty()) return std::nullopt;
  if (EditAccess::IsEdited(path)) {
    // The caller gets a copy, so writes made to the edit later do not show in it.
    if (auto* doc = EditAccess::Find(path)) return *doc;
    // An unusable edit makes the path read as unreadable instead of falling back to the disk.
    return std::nullopt;
  }
  auto bytes = ReadBytes(path);
  if (!bytes) return std::nullopt;
  return profile::Document::Parse(*bytes);
}

std::u16string GetString(const profile::Document& doc, std::u16string_view section, std::u16string_view key,
                         std::u16string_view def, std::size_t buffer) {
  // Must come before the cut below, where buffer - 1 would wrap around for 0.
  if (buffer == 0) return {};
  auto found = doc.Find(Utf16ToUtf8(section), Utf16ToUtf8(key));
  std::u16string value = found ? Utf8ToUtf16(*found) : std::u16string(def);
  if (value.size() > buffer - 1) value.resize(buffer - 1);
  return value;
}

std::u16string GetString(const std::u16string& path, std::u16string_view section, std::u16string_view key,
                         std::u16string_view def, std::size_t buffer) {
  auto doc = Load(path);
  if (!doc) {
    std::u16string value(def);
    if (buffer == 0) return {};
    if (value.size() > buffer - 1) value.resize(buffer - 1);
    return value;
  }
  return GetString(*doc, section, key, def, buffer);
}

std::uint32_t GetInt(const std::u16string& path, std::u16string_view section, std::u16string_view key,
                     std::int32_t def) {
  auto doc = Load(path);
  // A negative default comes back as its unsigned counterpart, so -1 is returned as 4294967295.
  if (!doc) return static_cast<std::uint32_t>(def);
  return GetInt(*doc, section, key, def);
}

std::uint32_t GetInt(const profile::Document& doc, std::u16string_view section, std::u16string_view key,
                     std::int32_t def) {
  return profile::ReadInt(doc, Utf16ToUtf8(section), Utf16ToUtf8(key), def);
}

bool WriteString(const std::u16string& path, std::u16string_view section, std::u16string_view key,
                 std::u16string_view value) {
  if (path.empty()) return false;
  if (EditAccess::IsEdited(path)) {
    auto* doc = EditAccess::Find(path);
    if (doc == nullptr) return false;
    doc->SetValue(Utf16ToUtf8(section), Utf16ToUtf8(key), Utf16ToUtf8(value));
    return true;
  }
  // The constructor registers this edit, so the call below finds the path edited, takes the branch
  // above and goes no deeper. If the edit is unusable, that call returns false and nothing is
  // committed.
  Edit edit(path, Edit::Start::kCurrent);
  if (!WriteString(path, section, key, value)) return false;
  return edit.Commit();
}

Edit::Edit(const std::u16string& path, Start start) : path_(path) {
  // Registered before any early return, so that an unusable edit also hides the file on disk from
  // reads and writes of this path.
  g_edits.push_back(this);
  if (path.empty()) return;
  switch (QueryPathKind(path)) {
    case PathKind::kOther:
      return;
    case PathKind::kMissing:
      usable_ = true;
      return;
    case PathKind::kRegular:
      break;
  }
  // The old contents are not read here, so an existing file that is too large or unreadable can
  // still be replaced.
  if (start == Start::kEmpty) {
    usable_ = true;
    return;
  }
  // A file that is there but cannot be read is never replaced by a file
  // holding only the values written now.
  auto bytes = ReadBytes(path);
  if (!bytes) return;
  doc_ = profile::Document::Parse(*bytes);
  usable_ = true;
}

Edit::~Edit() {
  // Looks for its own entry instead of dropping the newest, so edits may end in any order. The
  // list is per thread, so an edit has to be destroyed on the thread that created it.
  for (auto it = g_edits.begin(); it != g_edits.end(); ++it) {
    if (*it == this) {
      g_edits.erase(it);
      break;
    }
  }
}

bool Edit::Commit() {
  if (!open_) return false;
  // Closed before anything can fail: a second Commit returns false, and later reads of the path go
  // to the disk even when the replacement failed.
  open_ = false;
  if (!usable_) return false;
  return ReplaceFileContents(path_, doc_.Serialize());
}

}  // namespace qx::devset::ini
