#pragma once
// Language resources: the string table of the active language.
//
// The English texts have one source, devset/res/strings_enu.lng. On Windows
// the build makes the resource-only library res/qxdevset_ENU.dll from it; the
// portable build installs the same text as res/qxdevset_ENU.lng. Format (UTF-8):
//
//   # a comment line; blank lines are ignored
//   5017 "Failed to open the file.\nCheck that the specified file is correct."
//
// one string per line: a decimal id (0-65535), blanks, and the text in double
// quotes with the escapes \n \t \\ \" . Any other line makes the file invalid.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qx::devset {

class StringTable {
 public:
  // The text of `id`; empty when the table has none.
  std::u16string Load(std::uint32_t id) const;
  bool Has(std::uint32_t id) const { return texts_.count(id) != 0; }
  void Set(std::uint32_t id, std::u16string text) { texts_[id] = std::move(text); }
  std::size_t Size() const { return texts_.size(); }
  const std::map<std::uint32_t, std::u16string>& Texts() const { return texts_; }

 private:
  std::map<std::uint32_t, std::u16string> texts_;
};

// Files above this size are not language files.
inline constexpr std::size_t kMaxLanguageFileSize = 1u << 20;

// Parses the text format above; empty optional on any malformed line.
std::optional<StringTable> ParseStringTable(std::string_view bytes);

// The extension the language resource file has on this system (".dll" on
// Windows, ".lng" elsewhere).
std::u16string LanguageFileExtension();

// Loads the language resource file `base` + LanguageFileExtension(). Empty
// optional when it cannot be loaded.
std::optional<StringTable> LoadLanguageModule(const std::u16string& base);

}  // namespace qx::devset
