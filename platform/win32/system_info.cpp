// System queries through Windows: code page, spooler, fonts, message boxes.
#include "qx/platform/system_info.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

namespace qx {

std::uint16_t AnsiCodePage() { return static_cast<std::uint16_t>(GetACP()); }

std::string PrinterDriverDirectory() {
  // Local machine, default environment.
  DWORD needed = 0;
  std::vector<BYTE> buffer(MAX_PATH + 1);
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, buffer.data(), static_cast<DWORD>(buffer.size()),
                                  &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return {};
    buffer.assign(needed + 1, 0);
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    &needed)) {
      return {};
    }
  }
  buffer.back() = 0;
  std::string dir(reinterpret_cast<const char*>(buffer.data()));
  while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir;
}

char PathSeparator() { return '\\'; }

namespace {

struct FontSink {
  std::vector<InstalledFont>* fonts;
  std::size_t max;
};

int CALLBACK CollectFont(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM param) {
  auto* sink = reinterpret_cast<FontSink*>(param);
  if (sink->fonts->size() >= sink->max) return 0;
  InstalledFont entry;
  entry.family = static_cast<std::uint8_t>(font->lfPitchAndFamily & 0xF0);
  // The face name is at most LF_FACESIZE - 1 characters; never read past it.
  std::size_t len = 0;
  while (len < LF_FACESIZE - 1 && font->lfFaceName[len] != '\0') ++len;
  entry.face.assign(font->lfFaceName, len);
  sink->fonts->push_back(std::move(entry));
  return sink->fonts->size() < sink->max ? 1 : 0;
}

}  // namespace

std::vector<InstalledFont> EnumerateInstalledFonts(std::size_t max) {
  std::vector<InstalledFont> fonts;
  if (max == 0) return fonts;
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return fonts;
  LOGFONTA query{};
  query.lfCharSet = ANSI_CHARSET;  // empty face name: every face
  FontSink sink{&fonts, max};
  EnumFontFamiliesExA(dc, &query, CollectFont, reinterpret_cast<LPARAM>(&sink), 0);
  ReleaseDC(nullptr, dc);
  return fonts;
}

namespace {
std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::wstring(text.begin(), text.end());
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}
}  // namespace

void ShowLibraryMessage(const std::string& text, const std::string& caption) {
  // The library's texts are UTF-8; shown through the wide function so that
  // they read the same whatever the ANSI code page is.
  MessageBoxW(nullptr, FromUtf8(text).c_str(), FromUtf8(caption).c_str(), MB_OK);
}

}  // namespace qx
