// The shipped settings file's [LangString] against the language modules the
// build makes: every Windows display language of a shipped module picks
// that module, one without a module falls back to English, and every chosen
// module loads with its own title.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/config.h"
#include "app/language.h"

namespace qx::devset::test {
namespace {

struct Case {
  const char16_t* abbreviation;  // the user's locale, as Windows abbreviates it
  const char16_t* code;          // the module it must pick
  const char16_t* title;         // string 201 of that module
};

constexpr Case kCases[] = {
    {u"ENU", u"ENU", u"Device settings"},
    {u"ENG", u"ENU", u"Device settings"},  // two-letter prefix EN
    {u"JPN", u"JPN", u"デバイス設定"},
    {u"CHS", u"CHS", u"设备设置"},
    {u"ZHI", u"CHS", u"设备设置"},  // Singapore: simplified
    {u"CHT", u"CHT", u"裝置設定"},
    {u"ZHH", u"CHT", u"裝置設定"},  // Hong Kong: traditional
    {u"ZHM", u"CHT", u"裝置設定"},  // Macao: traditional
    {u"KOR", u"KOR", u"장치 설정"},
    {u"DEU", u"DEU", u"Geräteeinstellungen"},
    {u"DES", u"DEU", u"Geräteeinstellungen"},  // Switzerland, by the prefix DE
    {u"DEA", u"DEU", u"Geräteeinstellungen"},
    {u"FRA", u"FRA", u"Paramètres de l'appareil"},
    {u"FRC", u"FRA", u"Paramètres de l'appareil"},
    {u"ESN", u"ESN", u"Configuración del dispositivo"},
    {u"ESM", u"ESN", u"Configuración del dispositivo"},  // Mexico
    {u"ARA", u"ARE", u"إعدادات الجهاز"},
    {u"ARE", u"ARE", u"إعدادات الجهاز"},
    {u"ARU", u"ARE", u"إعدادات الجهاز"},
    {u"ITA", u"ENU", u"Device settings"},  // no module: "default"
    {u"SVE", u"ENU", u"Device settings"},
    {u"CHX", u"ENU", u"Device settings"},  // "CH" alone is not a key
};

TEST(ShippedLanguages, EveryDisplayLanguagePicksItsModule) {
  // The build copies the shipped settings file and the modules into bin/,
  // the folder the tests run in.
  for (const auto& c : kCases) {
    std::u16string abbreviation = c.abbreviation;
    LocaleSource locale{[&] { return std::optional(abbreviation); },
                        [&] { return std::optional(abbreviation); }};
    auto code = ChooseLanguageCode(u"qxdevset.ini", locale);
    ASSERT_TRUE(code) << "no code for a locale";
    EXPECT_EQ(*code, c.code);
    auto table = LoadLanguageModule(u"res/qxdevset_" + *code);
    ASSERT_TRUE(table) << "module of a chosen code does not load";
    EXPECT_EQ(table->Load(201), c.title);
    // The start-up's message boxes read right to left in Arabic only.
    EXPECT_EQ(StartupMessageIsRightToLeft(*code, false), *code == u"ARE");
  }
}

TEST(ShippedLanguages, ModulesHaveEveryEnglishString) {
  auto english = LoadLanguageModule(u"res/qxdevset_ENU");
  ASSERT_TRUE(english);
  for (const char16_t* code : {u"JPN", u"CHS", u"CHT", u"KOR", u"DEU", u"FRA", u"ESN", u"ARE"}) {
    auto table = LoadLanguageModule(std::u16string(u"res/qxdevset_") + code);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Size(), english->Size());
    for (const auto& [id, text] : english->Texts()) {
      EXPECT_TRUE(table->Has(id)) << id;
      // Line breaks as in English: a message box shows the same lines.
      const std::u16string translated = table->Load(id);
      EXPECT_EQ(std::count(text.begin(), text.end(), u'\n'),
                std::count(translated.begin(), translated.end(), u'\n'))
          << id;
    }
  }
}

}  // namespace
}  // namespace qx::devset::test
