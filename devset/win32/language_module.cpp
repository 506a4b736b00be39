// Language resources on Windows: the resource-only library, mapped as data.
// Its string table is read block by block (16 strings per RT_STRING block,
// each a 16-bit length followed by that many UTF-16 units).
#include "win32/language_module.h"

namespace qx::devset {
namespace win {
namespace {

struct EnumState {
  StringTable* table;
};

BOOL CALLBACK OnStringBlock(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
  auto* state = reinterpret_cast<EnumState*>(param);
  if (!IS_INTRESOURCE(name)) return TRUE;
  const auto block = static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(name));
  HRSRC res = FindResourceW(module, name, type);
  if (res == nullptr) return TRUE;
  HGLOBAL data = LoadResource(module, res);
  DWORD size = SizeofResource(module, res);
  const auto* p = static_cast<const std::uint16_t*>(LockResource(data));
  if (p == nullptr) return TRUE;
  const std::size_t units = size / 2;
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < 16 && at < units; ++i) {
    std::size_t len = p[at++];
    if (len > units - at) break;
    if (len > 0) {
      state->table->Set((block - 1) * 16 + i, std::u16string(reinterpret_cast<const char16_t*>(p + at), len));
    }
    at += len;
  }
  return TRUE;
}

}  // namespace

HMODULE LoadLanguageResourceFile(const std::u16string& path) {
  if (path.empty()) return nullptr;
  std::wstring wide(path.begin(), path.end());
  // Mapped as an image resource so that the dialog, menu and icon functions
  // find its resources as in a loaded module; as a data file so that
  // nothing of it runs.
  return LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

StringTable ReadStringTable(HMODULE module) {
  StringTable table;
  EnumState state{&table};
  EnumResourceNamesW(module, MAKEINTRESOURCEW(6), OnStringBlock, reinterpret_cast<LONG_PTR>(&state));
  return table;
}

}  // namespace win

std::u16string LanguageFileExtension() { return u".dll"; }

std::optional<StringTable> LoadLanguageModule(const std::u16string& base) {
  if (base.empty()) return std::nullopt;
  HMODULE module = win::LoadLanguageResourceFile(base + LanguageFileExtension());
  if (module == nullptr) return std::nullopt;
  StringTable table = win::ReadStringTable(module);
  FreeLibrary(module);
  return table;
}

}  // namespace qx::devset
