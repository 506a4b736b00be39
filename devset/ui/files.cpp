#include "ui/files.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/ini.h"
#include "app/text.h"
#include "comm/message_ids.h"

namespace qx::devset {
namespace {

class StreamFile final : public IOutputFile {
 public:
  explicit StreamFile(std::ofstream& out) : out_(out) {}
  bool Write(const std::uint8_t* data, std::size_t length) override {
    out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    return !out_.fail();
  }

 private:
  std::ofstream& out_;
};

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

FileOps FileOps::Real() {
  FileOps ops;
  ops.exists = [](const std::u16string& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(ini::ToPath(p), ec));
  };
  ops.moveFile = [exists = ops.exists](const std::u16string& from, const std::u16string& to) {
    if (exists(to)) return false;
    std::error_code ec;
    std::filesystem::rename(ini::ToPath(from), ini::ToPath(to), ec);
    return !ec;
  };
  ops.deleteFile = [](const std::u16string& p) {
    std::error_code ec;
    return std::filesystem::remove(ini::ToPath(p), ec) && !ec;
  };
  return ops;
}

std::int32_t WriteCommandFile(const std::u16string& path, const ModelInfo& model, const ItemList& items,
                              const FileOps& ops) {
  if (path.empty() || items.empty() || model.SeriesCode == 0 || model.ModelCode == 0 || model.Name.empty()) {
    return msg::kFileSaveFailed;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(ini::ToPath(path), ec)) return msg::kFileSaveFailed;

  const std::u16string backup = path + u".bak";
  bool backedUp = false;
  if (ops.exists(path)) {
    if (!ops.moveFile(path, backup)) return msg::kFileSaveFailed;
    backedUp = true;
  }
  // Puts the backup back in place; false when it has to stay where it is.
  auto restore = [&]() { return !backedUp || ops.moveFile(backup, path); };

  std::ofstream out(ini::ToPath(path), std::ios::binary | std::ios::trunc);
  if (!out) {
    return restore() ? msg::kFileOpenFailed : msg::kFileSaveFailed;
  }
  // Drops the partial file and brings the backup back. The backup is kept
  // when the partial file cannot be deleted or the backup cannot move back.
  auto abandon = [&]() {
    out.close();
    if (ops.exists(path) && !ops.deleteFile(path)) return msg::kFileSaveFailed;
    restore();
    return msg::kFileSaveFailed;
  };

  StreamFile file(out);
  std::uint32_t total = 0;
  for (const auto& item : items) total += static_cast<std::uint32_t>(item->GetApplyCmdSize());
  if (total == 0) return abandon();

  std::vector<std::uint8_t> head{0x1B, 0x69, 0x61, 0x01, 0x1B, 0x69, 0x55, 0x4F, 0x10};
  head.push_back(static_cast<std::uint8_t>(model.SeriesCode & 0xFF));
  head.push_back(static_cast<std::uint8_t>(model.ModelCode & 0xFF));
  head.push_back(0x00);
  PutU32(head, total);
  PutU32(head, 0);
  if (!file.Write(head.data(), head.size())) return abandon();
  for (const auto& item : items) {
    if (item->WriteCommand(file) == 0) return abandon();
  }
  out.close();
  if (out.fail()) return abandon();
  if (backedUp) ops.deleteFile(backup);
  return msg::kFileCreated;
}

std::int32_t ExportSettingsFile(const std::u16string& path, const ModelInfo& model, const ItemList& items,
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

std::int32_t ImportSettingsFile(const std::u16string& path, const ModelInfo& model, const ItemList& items,
                                std::vector<std::int32_t>* flags, std::int32_t count) {
  if (path.empty() || flags == nullptr || count <= 0) return msg::kImportUnreadable;
  auto doc = ini::Load(path);
  if (!doc) return msg::kImportWrongPrinter;
  auto driver = ini::GetString(*doc, u"Property", u"DriverName", u"");
  if (driver.empty() || driver != model.Name) return msg::kImportWrongPrinter;
  if (profile::ReadInt(*doc, "Property", "FileVersion", 0) == 0) return msg::kImportWrongPrinter;
  for (const auto& item : items) {
    if (item->Import(path) == 1) item->UpdateControl();
  }
  if (flags->size() < static_cast<std::size_t>(count)) flags->resize(static_cast<std::size_t>(count));
  for (std::int32_t n = 1; n <= count; ++n) {
    std::uint32_t v = ini::GetInt(path, u"DisableCheck", u"Tab_" + DecimalText(n), 255);
    if (v == 255) return msg::kImportUnreadable;
    (*flags)[n - 1] = static_cast<std::int32_t>(v);
  }
  return msg::kImported;
}

std::u16string LastSettingsPath(const std::u16string& modulePath, const std::u16string& modelName) {
  return ModuleSiblingPath(modulePath, u"_" + modelName, u".ini");
}

void SaveLastSettings(const std::u16string& modulePath, const ModelInfo& model, const ItemList& items) {
  auto file = LastSettingsPath(modulePath, model.Name);
  std::vector<std::int32_t> flags{0};
  ExportSettingsFile(file, model, items, &flags, 1);
  ini::WriteString(file, u"Settings", u"AdminPassword", u"");
}

bool CanCreateFile(const std::u16string& path) {
  if (path.empty()) return false;
  std::ofstream out(ini::ToPath(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.close();
  return !out.fail();
}

std::int32_t ExportToFile(const std::u16string& path, const ModelInfo& model, const ItemList& items) {
  if (path.empty() || items.empty() || model.SeriesCode == 0 || model.ModelCode == 0)
    return msg::kFileSaveFailed;
  if (!CanCreateFile(path)) return msg::kFileSaveFailed;
  std::vector<std::int32_t> flags{0};
  return ExportSettingsFile(path, model, items, &flags, 1);
}

std::optional<std::u16string> AvoidSystemFolder(const std::u16string& current,
                                                const std::u16string& systemFolder,
                                                const std::optional<std::u16string>& documentsFolder) {
  std::u16string wow = systemFolder;
  if (auto pos = wow.find(u"system32"); pos != std::u16string::npos) wow.replace(pos, 8, u"sysWOW64");
  if (!EqualsNoCase(current, systemFolder) && !EqualsNoCase(current, wow)) return std::nullopt;
  return documentsFolder;
}

}  // namespace qx::devset
