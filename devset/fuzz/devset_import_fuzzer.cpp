// Settings files, imported settings files and last-settings files of any
// content: the readers give their message ids and never read or write
// outside a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/config.h"
#include "app/ini.h"
#include "ui/files.h"
#include "ui/page.h"

using namespace qx::devset;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                            ("qxdevset_import_fuzz_" + std::to_string(::getpid()) + ".ini");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::u16string file = path.generic_u16string();

  StringTable strings;
  MemoryComboBox autoOff, position;
  BasicPage page(autoOff, position);
  page.Fill(strings);
  ModelInfo model{u"QX-7100", 0x34, 0x60, u"qx7100"};
  std::vector<std::int32_t> flags{0};
  ImportSettingsFile(file, model, page.GetItems(), &flags, 1);
  page.GetItems();  // Prepare on whatever the import selected

  auto models = LoadModelList(file, [](const std::u16string&, std::u16string&) { return false; });
  if (!models.empty()) ImportSettingsFile(file, models.front(), page.GetItems(), &flags, 1);
  LocaleSource locale{[] { return std::optional<std::u16string>(u"ENU"); },
                      [] { return std::optional<std::u16string>(u"DEU"); }};
  ChooseLanguageCode(file, locale);
  ReadNoDisplayStartupError(file);
  // An update in place on whatever the file held.
  ini::WriteString(file, u"Settings", u"AutoOff", u"3");
  return 0;
}
