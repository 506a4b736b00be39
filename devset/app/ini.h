#pragma once
// INI files of the settings tool (settings file, exported/imported settings
// files, last-settings files), read and written with the private-profile
// rules of the common profile engine. Paths, sections, keys and values are
// UTF-16; the file holds them as UTF-8 (model names and numbers are ASCII,
// so the bytes are those the Windows functions write).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "qx/platform/profile.h"

namespace qx::devset::ini {

// Every string value is read into a 260-character buffer (259 used).
inline constexpr std::size_t kValueBuffer = 260;
// Files above this size are not INI files of this tool: they read as
// unreadable and are never rewritten.
inline constexpr std::uintmax_t kMaxFileSize = 1u << 20;

std::filesystem::path ToPath(const std::u16string& path);
bool FileExists(const std::u16string& path);

// The parsed file; empty optional when it cannot be opened or read, or is
// larger than kMaxFileSize.
std::optional<profile::Document> Load(const std::u16string& path);

// GetPrivateProfileStringW: the value (cut to buffer - 1 characters) or
// `def` when the file, the section or the key is missing.
std::u16string GetString(const std::u16string& path, std::u16string_view section, std::u16string_view key,
                         std::u16string_view def, std::size_t buffer = kValueBuffer);
std::u16string GetString(const profile::Document& doc, std::u16string_view section, std::u16string_view key,
                         std::u16string_view def, std::size_t buffer = kValueBuffer);

// GetPrivateProfileIntW: leading blanks skipped, decimal digits with an
// optional sign, `def` when the key is missing, 0 when nothing parses.
std::uint32_t GetInt(const std::u16string& path, std::u16string_view section, std::u16string_view key,
                     std::int32_t def);
std::uint32_t GetInt(const profile::Document& doc, std::u16string_view section, std::u16string_view key,
                     std::int32_t def);

// WritePrivateProfileStringW: sets one value and keeps every other line;
// creates the file when it does not exist. False when the file cannot be
// written, or exists but cannot be read (it is then left as it is).
// The file is replaced as a whole (temporary file beside it, then a rename),
// so a failure leaves it as it was.
bool WriteString(const std::u16string& path, std::u16string_view section, std::u16string_view key,
                 std::u16string_view value);

// Several writes to one file made as one replacement: while an Edit of a
// path is open, WriteString on that path (from any caller) changes the
// edit's copy in memory and GetString/GetInt on it read that copy; Commit
// replaces the file once with the result. An Edit that is not committed
// leaves the file untouched. Edits are per thread and may not be nested for
// one path.
class Edit {
 public:
  enum class Start {
    kCurrent,  // the file's lines (a missing file starts empty)
    kEmpty,    // nothing: the file's old contents go
  };
  Edit(const std::u16string& path, Start start);
  ~Edit();
  Edit(const Edit&) = delete;
  Edit& operator=(const Edit&) = delete;

  // False when the path is empty, names something other than a regular
  // file, or names a file that cannot be read (it is then never replaced).
  bool Usable() const { return usable_; }
  // Replaces the file with the edited copy; false when the edit is not
  // usable or the replacement fails. The edit is closed afterwards.
  bool Commit();

 private:
  friend struct EditAccess;
  std::u16string path_;
  profile::Document doc_;
  bool usable_ = false;
  bool open_ = true;
};

}  // namespace qx::devset::ini
