// Field placeholders in object strings: numbering fields, date and time
// placeholders and quoted braces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "char_coder.h"

namespace qx::conv {

struct NumberingPassResult {
  // The string with numbering placeholders replaced by their visible text and
  // quoted braces ("'{{'", "'}}'") turned into braces.
  std::string Output;
  // Index in Output where the visible text of the first numbering placeholder
  // begins; absent when the string has none.
  std::optional<std::size_t> FieldStart;
  // Index in Output just after that visible text; absent with FieldStart.
  std::optional<std::size_t> FieldEnd;
};

// Replaces every numbering placeholder "{{Num,P1,P2,P3,...}}" by P3; only the
// first one is reported as the numbering field.
NumberingPassResult RunNumberingPass(std::string_view text);

// Index of the first comma at or after `from` that is not escaped by a
// backslash ("\," and "\\" are escape pairs); text.size() when there is none.
std::size_t FindSeparator(std::string_view text, std::size_t from);

// Index of the first "}}" at or after `from` that is not quoted as "'}}'".
std::optional<std::size_t> FindClosing(std::string_view text, std::size_t from);

// True when a date or time placeholder ("{{Date," or "{{Time,", exact case)
// begins at i and has closing braces.
bool IsDateTimePlaceholderAt(std::string_view text, std::size_t i);

// Words that open a numbering field in an object's content.
std::array<std::uint16_t, 6> NumberingStartWords(const CCharCoder& coder);

// Word that closes a numbering field.
inline constexpr std::uint16_t kNumberingEndWord = 0xFF12;

}  // namespace qx::conv
