#include "qx/platform/system_info.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>

#include "host.h"
#include "qx/platform/number_scan.h"
#include "system_locale.h"

namespace qx {

// The one answer to "which ANSI code page is current" on the portable build:
// the variable QX_ANSI_CODE_PAGE when it holds a number 1-65535; else the
// host description's [Host] AnsiCodePage when one is in force (default
// 1252); else the code page of the user's character locale (LC_ALL, LC_CTYPE,
// LANG: 932 for Japanese, 1250 Central European, 1251 Cyrillic, 1252
// Western, ...; 1252 for C, POSIX and languages without one).
std::uint16_t AnsiCodePage() {
  if (const char* env = std::getenv("QX_ANSI_CODE_PAGE"); env != nullptr && *env != '\0') {
    auto n = ScanDecimal(env);
    if (n && n->value > 0 && n->value <= 65535) return static_cast<std::uint16_t>(n->value);
  }
  if (!host::Declared()) {
    auto facts = host::FactsOfLocale(host::UserLocaleName("LC_CTYPE"));
    return facts ? facts->codePage : 1252;
  }
  long long cp = host::Integer("Host", "AnsiCodePage", 1252);
  if (cp <= 0 || cp > 65535) cp = 1252;
  return static_cast<std::uint16_t>(cp);
}

// QX_DRIVER_DIR when set; else the host description's [Host] DriverDirectory
// when one is in force; else the directory of an installed system, fixed when
// the build was configured (QX_DEFAULT_DRIVER_DIR).
std::string PrinterDriverDirectory() {
  std::string dir;
  // secure_getenv: a privileged (set-user-ID) process loads no library from
  // a folder its caller names.
  if (const char* env = ::secure_getenv("QX_DRIVER_DIR"); env != nullptr && *env != '\0') {
    dir = env;
  } else if (host::Declared()) {
    dir = host::String("Host", "DriverDirectory", "");
  } else {
    dir = QX_DEFAULT_DRIVER_DIR;
  }
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

char PathSeparator() { return '/'; }

std::vector<InstalledFont> EnumerateInstalledFonts(std::size_t max) {
  std::vector<InstalledFont> fonts;
  if (max == 0) return fonts;
  // A configuration of our own, released below, so that listing the fonts
  // leaves no global font-library state behind.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return fonts;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  if (set != nullptr) {
    for (int i = 0; i < set->nfont && fonts.size() < max; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
      int spacing = FC_PROPORTIONAL;
      FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing);
      InstalledFont font;
      // A monospaced family counts as the modern family; everything else is
      // classed as swiss (any family other than modern maps the same way).
      font.family = (spacing == FC_MONO || spacing == FC_CHARCELL) ? 0x30 : 0x20;
      font.face = reinterpret_cast<const char*>(family);
      if (font.face.size() > 31) font.face.resize(31);
      fonts.push_back(std::move(font));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return fonts;
}

void ShowLibraryMessage(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace qx
