// Language resources of the portable build: the text file itself.
#include <fstream>
#include <iterator>

#include "app/ini.h"
#include "app/language.h"

namespace qx::devset {

std::u16string LanguageFileExtension() { return u".lng"; }

// An empty base is refused first, since adding the extension would otherwise name a file called
// just ".lng".
std::optional<StringTable> LoadLanguageModule(const std::u16string& base) {
  if (base.empty()) return std::nullopt;
  auto path = ini::ToPath(base + LanguageFileExtension());
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  auto size = std::filesystem::file_size(path, ec);
  // The size is tested before the file is read into memory; ParseStringTable applies the same
  // limit again to the bytes it receives.
  if (ec || size > kMaxLanguageFileSize) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseStringTable(bytes);
}

}  // namespace qx::devset
