// Settings files, imported settings files and last-settings files of any
// content: the readers give their message ids and never read or write
// outside a buffer.
//
// The readers take the file already parsed, so most inputs never touch the
// disk; one input in kFileShare (chosen by its length, so a given input
// always takes the same way) goes through the path forms, which read the
// file and replace it, so that the file handling stays covered too.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/config.h"
#include "app/ini.h"
#include "qx/testing/scratch_folder.h"
#include "ui/files.h"
#include "ui/page.h"

using namespace qx::devset;

namespace {

constexpr std::size_t kFileShare = 32;

const std::u16string& FilePath() {
  static const std::u16string path =
      std::filesystem::path(qx::test::ScratchFolder::Path("import.ini")).generic_u16string();
  return path;
}

// Every reader of a settings file, on a path or on a parsed document.
template <typename Source>
void ReadEverything(const Source& file, const ModelInfo& model, BasicPage& page,
                    std::vector<std::int32_t>& flags, const LocaleSource& locale) {
  ImportSettingsFile(file, model, page.GetItems(), &flags, 1);
  page.GetItems();  // Prepare on whatever the import selected
  auto models = LoadModelList(file, [](const std::u16string&, std::u16string&) { return false; });
  if (!models.empty()) ImportSettingsFile(file, models.front(), page.GetItems(), &flags, 1);
  ChooseLanguageCode(file, locale);
  ReadNoDisplayStartupError(file);
}

void ThroughFile(const std::uint8_t* data, std::size_t size, const ModelInfo& model, BasicPage& page,
                 std::vector<std::int32_t>& flags, const LocaleSource& locale) {
  const std::u16string& file = FilePath();
  {
    std::ofstream out(ini::ToPath(file), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ReadEverything(file, model, page, flags, locale);
  // An update in place on whatever the file held.
  ini::WriteString(file, u"Settings", u"AutoOff", u"3");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StringTable strings;
  MemoryComboBox autoOff, position;
  BasicPage page(autoOff, position);
  page.Fill(strings);
  const ModelInfo model{u"QX-7100", 0x34, 0x60, u"qx7100"};
  std::vector<std::int32_t> flags{0};
  const LocaleSource locale{[] { return std::optional<std::u16string>(u"ENU"); },
                            [] { return std::optional<std::u16string>(u"DEU"); }};
  if (size % kFileShare == 0) {
    ThroughFile(data, size, model, page, flags, locale);
    return 0;
  }

  qx::profile::Document file =
      qx::profile::Document::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  ReadEverything(file, model, page, flags, locale);
  // The update in place as the file's copy in memory takes it.
  file.SetValue("Settings", "AutoOff", "3");
  (void)file.Serialize();
  return 0;
}
