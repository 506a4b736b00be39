#pragma once
// Which installed face draws a text: a language taken from the code page of
// the text (or from its characters), then fontconfig's best face for the
// printer font code in that language. docs/preview-fonts.md lists the faces
// this gives with the fonts that setup installs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx::conv::preview {

// The language (RFC 3066 tag as fontconfig knows it: "ja", "zh-cn", ...) of
// the text of an ANSI code page; empty for code pages that name none
// (UTF-8, unknown ones).
const char* LanguageOfCodePage(std::uint16_t codePage);

// The language of a text of printer character codes: the double-byte mode's
// planes are Japanese, the Central European planes Polish, the others
// Western.
const char* LanguageOfCodes(const std::vector<std::uint16_t>& codes);

// The language of UTF-8 text by its characters: kana Japanese, hangul
// Korean, Thai, Hebrew, Arabic, Greek and Cyrillic letters their languages,
// Han characters without kana Japanese (the printer's home market); empty
// when nothing points to a language.
const char* LanguageOfText(std::string_view utf8);

// The family fontconfig chooses for printer font code `fontCode` (3: the
// fixed-pitch font, asked as "monospace"; any other: "sans-serif") in
// `language` (empty: no hint). Answers are kept for the life of the process;
// safe to call from several threads.
std::string FamilyFor(std::uint16_t fontCode, const std::string& language);

}  // namespace qx::conv::preview
