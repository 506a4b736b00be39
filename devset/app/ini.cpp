#include "app/ini.h"

#include <fstream>
#include <system_error>

#include "app/text.h"

namespace qx::devset::ini {
namespace {

std::optional<std::string> ReadBytes(const std::u16string& path) {
  std::error_code ec;
  auto p = ToPath(path);
  if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  auto size = std::filesystem::file_size(p, ec);
  if (ec || size > kMaxFileSize) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

std::filesystem::path ToPath(const std::u16string& path) { return std::filesystem::path(path); }

bool FileExists(const std::u16string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(ToPath(path), ec);
}

std::optional<profile::Document> Load(const std::u16string& path) {
  if (path.empty()) return std::nullopt;
  auto bytes = ReadBytes(path);
  if (!bytes) return std::nullopt;
  return profile::Document::Parse(*bytes);
}

std::u16string GetString(const profile::Document& doc, std::u16string_view section, std::u16string_view key,
                         std::u16string_view def, std::size_t buffer) {
  if (buffer == 0) return {};
  auto found = doc.Find(ToUtf8(section), ToUtf8(key));
  std::u16string value = found ? FromUtf8(*found) : std::u16string(def);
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
  if (!doc) return static_cast<std::uint32_t>(def);
  return profile::ReadInt(*doc, ToUtf8(section), ToUtf8(key), def);
}

bool WriteString(const std::u16string& path, std::u16string_view section, std::u16string_view key,
                 std::u16string_view value) {
  if (path.empty()) return false;
  std::error_code ec;
  auto p = ToPath(path);
  profile::Document doc;
  if (std::filesystem::exists(p, ec)) {
    auto loaded = Load(path);
    if (!loaded) return false;
    doc = std::move(*loaded);
  }
  doc.SetValue(ToUtf8(section), ToUtf8(key), ToUtf8(value));
  std::string text = doc.Serialize();
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return !out.fail();
}

}  // namespace qx::devset::ini
