#include "ui/files.h"

#include <filesystem>
#include <system_error>

#include "app/ini.h"
#include "app/text.h"
#include "comm/message_ids.h"
#include "qx/platform/ascii_text.h"
#include "qx/platform/file_lock.h"
#include "qx/platform/file_replace.h"

namespace qx::devset {
namespace {

// Collects the command file in memory: it is written in one replacement.
class MemoryFile final : public IOutputFile {
 public:
  bool Write(const std::uint8_t* data, std::size_t length) override {
    bytes.append(reinterpret_cast<const char*>(data), length);
    return true;
  }
  std::string bytes;
};

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(static_cast<std::uint8_t>(v >> (8 * i))));
}

// The keys of a settings file, written into whatever edit of `path` is open.
std::int32_t ExportKeys(const std::u16string& path, const ModelInfo& model, const ItemList& items,
                        const std::vector<std::int32_t>* flags, std::int32_t count) {
  if (path.empty() || items.empty()) return msg::kFileSaveFailed;
  if (model.SeriesCode == 0 || model.ModelCode == 0) return msg::kFileSaveFailed;
  if (!ini::WriteString(path, u"Property", u"FileVersion", u"100")) return msg::kFileSaveFailed;
  if (!ini::WriteString(path, u"Property", u"DriverName", model.Name)) return msg::kFileSaveFailed;
  if (flags == nullptr || count <= 0 || flags->size() < static_cast<std::size_t>(count))
    return msg::kFileSaveFailed;
  for (std::int32_t n = 1; n <= count; ++n) {
    if (!ini::WriteString(path, u"DisableCheck", u"Tab_" + DecimalText(n), DecimalText((*flags)[n - 1]))) {
      return msg::kFileSaveFailed;
    }
  }
  for (const auto& item : items) item->Export(path);
  return msg::kExported;
}

}  // namespace

std::int32_t WriteCommandFile(const std::u16string& path, const ModelInfo& model, const ItemList& items) {
  if (path.empty() || items.empty() || model.SeriesCode == 0 || model.ModelCode == 0 || model.Name.empty()) {
    return msg::kFileSaveFailed;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(ini::ToPath(path), ec)) return msg::kFileSaveFailed;
  // A backup file beside the path may be the only copy of an earlier file:
  // it is never overwritten, and the save is refused while it is there.
  if (std::filesystem::exists(std::filesystem::symlink_status(ini::ToPath(path + u".bak"), ec))) {
    return msg::kFileSaveFailed;
  }

  MemoryFile file;
  std::uint32_t total = 0;
  for (const auto& item : items) total += static_cast<std::uint32_t>(item->GetApplyCmdSize());
  if (total == 0) return msg::kFileSaveFailed;
  const std::uint8_t head[] = {0x1B, 0x69, 0x61, 0x01, 0x1B, 0x69, 0x55, 0x4F, 0x10};
  file.Write(head, sizeof head);
  file.bytes.push_back(static_cast<char>(model.SeriesCode & 0xFF));
  file.bytes.push_back(static_cast<char>(model.ModelCode & 0xFF));
  file.bytes.push_back('\0');
  PutU32(file.bytes, total);
  PutU32(file.bytes, 0);
  for (const auto& item : items) {
    if (item->WriteCommand(file) == 0) return msg::kFileSaveFailed;
  }

  // The new file goes beside the old one and replaces it in one step, so
  // the previous file stays whole until the new one is complete on disk.
  FileReplacement out;
  if (!out.Begin(path)) return msg::kFileOpenFailed;
  if (!out.WriteAt(0, file.bytes.data(), file.bytes.size()) || !out.Commit()) return msg::kFileSaveFailed;
  return msg::kFileCreated;
}

std::int32_t ExportSettingsFile(const std::u16string& path, const ModelInfo& model, const ItemList& items,
                                const std::vector<std::int32_t>* flags, std::int32_t count) {
  if (path.empty() || items.empty()) return msg::kFileSaveFailed;
  ini::Edit edit(path, ini::Edit::Start::kCurrent);
  if (!edit.Usable()) return msg::kFileSaveFailed;
  auto id = ExportKeys(path, model, items, flags, count);
  if (id != msg::kExported) return id;
  return edit.Commit() ? msg::kExported : msg::kFileSaveFailed;
}

std::int32_t ImportSettingsFile(const std::u16string& path, const ModelInfo& model, const ItemList& items,
                                std::vector<std::int32_t>* flags, std::int32_t count) {
  if (path.empty() || flags == nullptr || count <= 0) return msg::kImportUnreadable;
  // Read once; every item and flag is answered from the parsed file.
  auto doc = ini::Load(path);
  if (!doc) return msg::kImportWrongPrinter;
  return ImportSettingsFile(*doc, model, items, flags, count);
}

std::int32_t ImportSettingsFile(const profile::Document& file, const ModelInfo& model, const ItemList& items,
                                std::vector<std::int32_t>* flags, std::int32_t count) {
  if (flags == nullptr || count <= 0) return msg::kImportUnreadable;
  auto driver = ini::GetString(file, u"Property", u"DriverName", u"");
  if (driver.empty() || driver != model.Name) return msg::kImportWrongPrinter;
  if (profile::ReadInt(file, "Property", "FileVersion", 0) == 0) return msg::kImportWrongPrinter;
  for (const auto& item : items) {
    if (item->ImportFrom(file) == 1) item->UpdateControl();
  }
  if (flags->size() < static_cast<std::size_t>(count)) flags->resize(static_cast<std::size_t>(count));
  for (std::int32_t n = 1; n <= count; ++n) {
    std::uint32_t v = ini::GetInt(file, u"DisableCheck", u"Tab_" + DecimalText(n), 255);
    if (v == 255) return msg::kImportUnreadable;
    (*flags)[n - 1] = static_cast<std::int32_t>(v);
  }
  return msg::kImported;
}

std::u16string LastSettingsPath(const std::u16string& modulePath, const std::u16string& modelName) {
  return ModuleSiblingPath(modulePath, u"_" + modelName, u".ini");
}

bool SaveLastSettings(const std::u16string& modulePath, const ModelInfo& model, const ItemList& items,
                      IClock& clock) {
  // Every key of the file in one replacement; other keys of the file stay.
  auto file = LastSettingsPath(modulePath, model.Name);
  auto lock = LockFileFor(file, clock, kLastSettingsLockWaitMs);
  if (!lock) return false;
  ini::Edit edit(file, ini::Edit::Start::kCurrent);
  std::vector<std::int32_t> flags{0};
  ExportKeys(file, model, items, &flags, 1);
  ini::WriteString(file, u"Settings", u"AdminPassword", u"");
  return edit.Commit();
}

bool CanCreateFile(const std::u16string& path) {
  // A file can be made in place of `path`: the file itself is not touched
  // (the export replaces it as a whole once its contents are ready).
  FileReplacement probe;
  return probe.Begin(path);
}

std::int32_t ExportToFile(const std::u16string& path, const ModelInfo& model, const ItemList& items) {
  if (path.empty() || items.empty() || model.SeriesCode == 0 || model.ModelCode == 0)
    return msg::kFileSaveFailed;
  // The exported file holds only the keys written now, as if it had been
  // emptied first, and replaces the chosen file in one step.
  ini::Edit edit(path, ini::Edit::Start::kEmpty);
  if (!edit.Usable() || !CanCreateFile(path)) return msg::kFileSaveFailed;
  std::vector<std::int32_t> flags{0};
  auto id = ExportKeys(path, model, items, &flags, 1);
  if (id != msg::kExported) return id;
  return edit.Commit() ? msg::kExported : msg::kFileSaveFailed;
}

std::optional<std::u16string> AvoidSystemFolder(const std::u16string& current,
                                                const std::u16string& systemFolder,
                                                const std::optional<std::u16string>& documentsFolder) {
  std::u16string wow = systemFolder;
  if (auto pos = wow.find(u"system32"); pos != std::u16string::npos) wow.replace(pos, 8, u"sysWOW64");
  if (!qx::text::EqualNoCase(current, systemFolder) && !qx::text::EqualNoCase(current, wow))
    return std::nullopt;
  return documentsFolder;
}

std::vector<FileFilter> SplitFileFilter(const std::u16string& filter) {
  std::vector<std::u16string> parts;
  std::size_t at = 0;
  for (;;) {
    std::size_t bar = filter.find(u'|', at);
    parts.push_back(filter.substr(at, bar == std::u16string::npos ? std::u16string::npos : bar - at));
    if (bar == std::u16string::npos) break;
    at = bar + 1;
  }
  std::vector<FileFilter> filters;
  for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
    if (!parts[i + 1].empty()) filters.push_back({parts[i], parts[i + 1]});
  }
  return filters;
}

}  // namespace qx::devset
