// UTF-16 to and from the ANSI code pages on the portable build, through ICU.
//
// ICU's Windows code page converters agree with the Windows tables except
// for a few bytes (listed in kByteOverrides below). Around them, this file
// gives the conversions the answers of the Windows functions as the Windows
// build calls them:
//  - to the code page, one code unit at a time and only where the mapping
//    goes both ways (no best fit); every other unit, each surrogate
//    included, becomes one '?';
//  - from the code page, a lead byte of a double-byte code page takes the
//    next byte as its trail byte unless that byte is NUL or missing; a
//    sequence without a character becomes the code page's default character
//    (U+30FB in 932, '?' elsewhere).
//
// Answers are kept per code unit and per byte sequence once ICU has given
// them: a name or a file converts at table speed after the first use of its
// characters, and only the characters actually used are ever looked up.
#include "qx/platform/wide_to_ansi.h"

#include <langinfo.h>
#include <locale.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "qx/platform/utf8.h"
#include "system_notes.h"

namespace qx {
namespace {

// Bytes for which the Windows tables differ from ICU's converters. Each is a
// character of the code page in both directions (the unit that ICU would
// have given the byte no longer converts to it). The units U+F8xx are the
// private-use characters Windows gives bytes the code page leaves undefined.
struct ByteOverride {
  std::uint16_t codePage;
  std::uint8_t byte;
  char16_t unit;
};
constexpr ByteOverride kByteOverrides[] = {
    // 932: ICU exchanges three control characters; 0x80, 0xA0 and
    // 0xFD..0xFF are single-byte characters on Windows.
    {932, 0x1A, 0x001A},
    {932, 0x1C, 0x001C},
    {932, 0x7F, 0x007F},
    {932, 0x80, 0x0080},
    {932, 0xA0, 0xF8F0},
    {932, 0xFD, 0xF8F1},
    {932, 0xFE, 0xF8F2},
    {932, 0xFF, 0xF8F3},
    // 1253: 0xAA is undefined on Windows (ICU: U+00AA).
    {1253, 0xAA, 0xF8F9},
    {1253, 0xD2, 0xF8FA},
    {1253, 0xFF, 0xF8FB},
    // 1255: 0xCA is the Hebrew point holam haser on Windows.
    {1255, 0xCA, 0x05BA},
    {1255, 0xD9, 0xF88D},
    {1255, 0xDA, 0xF88E},
    {1255, 0xDB, 0xF88F},
    {1255, 0xDC, 0xF890},
    {1255, 0xDD, 0xF891},
    {1255, 0xDE, 0xF892},
    {1255, 0xDF, 0xF893},
    {1255, 0xFB, 0xF894},
    {1255, 0xFC, 0xF895},
    {1255, 0xFF, 0xF896},
    {1257, 0xA1, 0xF8FC},
    {1257, 0xA5, 0xF8FD},
};

constexpr std::uint16_t kUtf8 = 65001;

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// One code page: an ICU converter and the answers found so far.
class CodePage {
 public:
  explicit CodePage(std::uint16_t codePage) {
    for (const char* prefix : {"windows-", "cp"}) {
      UErrorCode error = U_ZERO_ERROR;
      const std::string name = prefix + std::to_string(codePage);
      UConverter* converter = ucnv_open(name.c_str(), &error);
      if (U_SUCCESS(error) && converter != nullptr) {
        converter_.reset(converter);
        break;
      }
      if (converter != nullptr) ucnv_close(converter);
    }
    if (converter_ == nullptr) return;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter_.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    error = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter_.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    ucnv_setFallback(converter_.get(), false);
    defaultUnit_ = codePage == 932 ? 0x30FB : u'?';
    for (const auto& o : kByteOverrides) {
      if (o.codePage == codePage) overrides_.push_back(o);
    }
  }

  bool Usable() const { return converter_ != nullptr; }

  // The bytes of one unit (one or two), or "?".
  void Encode(char16_t unit, std::string& out) {
    if (encoded_.empty()) encoded_.assign(0x10000, 0);
    std::uint32_t& slot = encoded_[unit];
    if (slot == 0) slot = FindEncoding(unit);
    const std::uint32_t length = slot >> 16;
    if (length == 2) out.push_back(static_cast<char>(slot >> 8));
    out.push_back(static_cast<char>(slot));
  }

  void Decode(std::string_view text, std::u16string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<std::uint8_t>(text[i]);
      const std::uint32_t single = Single(byte);
      if ((single & kLead) == 0) {
        out.push_back(static_cast<char16_t>(single));
      } else if (i + 1 < text.size() && text[i + 1] != '\0') {
        out.push_back(Pair(byte, static_cast<std::uint8_t>(text[i + 1])));
        ++i;
      } else {
        out.push_back(defaultUnit_);
      }
    }
  }

 private:
  struct Closer {
    void operator()(UConverter* c) const { ucnv_close(c); }
  };
  static constexpr std::uint32_t kKnown = 1u << 31;
  static constexpr std::uint32_t kLead = 1u << 30;

  // Single byte: the unit, or kLead for a lead byte (with kKnown).
  std::uint32_t Single(std::uint8_t byte) {
    std::uint32_t& slot = singles_[byte];
    if (slot != 0) return slot;
    for (const auto& o : overrides_) {
      if (o.byte == byte) return slot = kKnown | o.unit;
    }
    const char bytes[1] = {static_cast<char>(byte)};
    UChar units[4];
    UErrorCode error = U_ZERO_ERROR;
    const std::int32_t n = ucnv_toUChars(converter_.get(), units, 4, bytes, 1, &error);
    if (error == U_TRUNCATED_CHAR_FOUND) return slot = kKnown | kLead;
    if (U_FAILURE(error) || n != 1) return slot = kKnown | defaultUnit_;
    return slot = kKnown | units[0];
  }

  char16_t Pair(std::uint8_t lead, std::uint8_t trail) {
    if (pairs_.empty()) pairs_.assign(0x10000, 0);
    std::uint32_t& slot = pairs_[lead << 8 | trail];
    if (slot != 0) return static_cast<char16_t>(slot);
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    UChar units[4];
    UErrorCode error = U_ZERO_ERROR;
    const std::int32_t n = ucnv_toUChars(converter_.get(), units, 4, bytes, 2, &error);
    slot = kKnown | (U_SUCCESS(error) && n == 1 ? units[0] : defaultUnit_);
    return static_cast<char16_t>(slot);
  }

  // Packed answer for a unit: the byte count in the high half, the bytes
  // (lead byte first) in the low half.
  std::uint32_t FindEncoding(char16_t unit) {
    constexpr std::uint32_t kQuestion = 1u << 16 | '?';
    if (IsSurrogate(unit)) return kQuestion;
    for (const auto& o : overrides_) {
      if (o.unit == unit) return 1u << 16 | o.byte;
    }
    char bytes[8];
    const UChar source = unit;
    UErrorCode error = U_ZERO_ERROR;
    const std::int32_t n = ucnv_fromUChars(converter_.get(), bytes, sizeof bytes, &source, 1, &error);
    if (U_FAILURE(error) || n < 1 || n > 2) return kQuestion;
    // Only a mapping that converts back to the same unit counts (as
    // without best fit on Windows); an overridden byte no longer does.
    std::u16string back;
    Decode(std::string_view(bytes, static_cast<std::size_t>(n)), back);
    if (back.size() != 1 || back[0] != unit) return kQuestion;
    if (n == 1) return 1u << 16 | static_cast<std::uint8_t>(bytes[0]);
    return 2u << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[0]) << 8) |
           static_cast<std::uint8_t>(bytes[1]);
  }

  std::unique_ptr<UConverter, Closer> converter_;
  char16_t defaultUnit_ = u'?';
  std::vector<ByteOverride> overrides_;
  std::vector<std::uint32_t> encoded_;
  std::array<std::uint32_t, 256> singles_{};
  std::vector<std::uint32_t> pairs_;
};

std::mutex g_mutex;

// The code page's converter (under g_mutex), or null when this system cannot
// convert it; that is kept as a system note once per code page.
CodePage* Find(std::uint16_t codePage) {
  static auto* pages = new std::map<std::uint16_t, std::unique_ptr<CodePage>>;
  auto& page = (*pages)[codePage];
  if (page == nullptr) {
    page = std::make_unique<CodePage>(codePage);
    if (!page->Usable()) {
      AddSystemNote("code page " + std::to_string(codePage) +
                    " cannot be converted on this system (it comes from the host description's [Host] "
                    "AnsiCodePage, or QX_ANSI_CODE_PAGE); text outside ASCII becomes '?'");
    }
  }
  return page->Usable() ? page.get() : nullptr;
}

}  // namespace

std::string WideToAnsi(std::u16string_view text, std::uint16_t codePage, std::size_t maxBytes) {
  std::string out;
  std::string bytes;
  auto append = [&](const std::string& b) {
    if (out.size() + b.size() > maxBytes) return false;
    out += b;
    return true;
  };
  if (codePage == kUtf8) {
    for (char16_t unit : text) {
      bytes = IsSurrogate(unit) ? std::string("?") : Utf16ToUtf8(std::u16string_view(&unit, 1));
      if (!append(bytes)) break;
    }
    return out;
  }
  std::lock_guard lock(g_mutex);
  CodePage* page = Find(codePage);
  for (char16_t unit : text) {
    bytes.clear();
    if (page != nullptr) {
      page->Encode(unit, bytes);
    } else {
      bytes.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    if (!append(bytes)) break;
  }
  return out;
}

std::u16string AnsiToWide(std::string_view text, std::uint16_t codePage) {
  if (codePage == kUtf8) return Utf8ToUtf16(text);
  std::u16string out;
  out.reserve(text.size());
  std::lock_guard lock(g_mutex);
  if (CodePage* page = Find(codePage)) {
    page->Decode(text, out);
  } else {
    for (char c : text) out.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'?');
  }
  return out;
}

std::string WideToTerminal(std::u16string_view text) {
  // The character set of the user's locale, without touching the process's
  // own locale.
  static const std::string charset = [] {
    std::string name = "UTF-8";
    if (locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
      if (const char* set = nl_langinfo_l(CODESET, locale); set != nullptr && *set != '\0') name = set;
      freelocale(locale);
    }
    return name;
  }();
  if (charset == "UTF-8" || text.empty()) return Utf16ToUtf8(text);
  std::lock_guard lock(g_mutex);
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(charset.c_str(), &error);
  if (U_FAILURE(error) || converter == nullptr) {
    if (converter != nullptr) ucnv_close(converter);
    std::string out;
    for (char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return out;
  }
  error = U_ZERO_ERROR;
  ucnv_setSubstChars(converter, "?", 1, &error);
  std::string out(text.size() * 4 + 8, '\0');
  error = U_ZERO_ERROR;
  const std::int32_t n = ucnv_fromUChars(converter, out.data(), static_cast<std::int32_t>(out.size()),
                                         text.data(), static_cast<std::int32_t>(text.size()), &error);
  ucnv_close(converter);
  out.resize(U_SUCCESS(error) && n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

std::size_t TerminalColumns(std::u16string_view text) {
  std::size_t columns = 0;
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  while (i < length) {
    UChar32 c = 0;
    U16_NEXT(text.data(), i, length, c);
    const auto category = static_cast<UCharCategory>(u_charType(c));
    if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR) continue;
    const auto width = static_cast<UEastAsianWidth>(u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH));
    columns += (width == U_EA_WIDE || width == U_EA_FULLWIDTH) ? 2 : 1;
  }
  return columns;
}

}  // namespace qx
