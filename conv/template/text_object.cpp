/*
 * Turns the text of one object into printer words. The text first goes through RunNumberingPass,
 * which resolves the numbering field and gives its start and end as indices into the resulting
 * text. The loop then walks that text, writing characters, line breaks and the field's markers
 * where the position equals one of the indices.
 */
#include "text_object.h"

#include "char_coder.h"
#include "numbering.h"
#include "records.h"

namespace qx::conv {

void WriteTextContent(const Context& ctx, const CTemplateFile& tpl, std::int32_t index, CDownloadWriter& out,
                      std::int64_t sectionStart) {
  const CCharCoder coder(ctx.charMode, ctx.codePage);
  const NumberingPassResult pass = RunNumberingPass(tpl.GetObjectString(ObjectKind::kText, index, "Text"));
  const std::string& text = pass.Output;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const bool hasField = pass.FieldStart.has_value();
  const std::size_t fieldStart = pass.FieldStart.value_or(0);
  const std::size_t fieldEnd = pass.FieldEnd.value_or(0);

  auto fits = [&] { return out.Length() - sectionStart < kObjectSectionLimit; };
  auto writeCode = [&](std::uint16_t code) {
    if (fits()) out.WriteWord(code);
  };
  auto codeAt = [&](std::size_t at, std::size_t remaining) {
    std::uint16_t code = 0;
    const int used = coder.PrinterCode(bytes + at, remaining, code);
    writeCode(code);
    // Advancing by at least 1 keeps the loop moving when the coder uses no byte.
    return static_cast<std::size_t>(used > 0 ? used : 1);
  };

  std::size_t i = 0;
  while (i < n) {
    if (hasField && i == fieldStart) {
      out.WriteWords(NumberingStartWords(coder));
    } else if (hasField && i == fieldEnd) {
      out.WriteWord(kNumberingEndWord);
    }
    if (IsDateTimePlaceholderAt(text, i)) {
      writeCode(coder.SpaceCode());
      // Nothing after a date or time placeholder is written.
      break;
    }
    if (text[i] == '\\') {
      const char next = i + 1 < n ? text[i + 1] : '\0';
      if (next == 'n') {
        if (hasField && fieldStart <= i && i < fieldEnd) {
          out.WriteWord(kNumberingEndWord);
          break;
        }
        if (fits()) {
          out.WriteWord(kLineBreakTag);
          WriteFontRecord(out, TextFontRecord(ctx, tpl, index));
        }
        i += 2;
        continue;
      }
      if (next == '\\' || next == ',') {
        codeAt(i + 1, n - i - 1);
        i += 2;
        continue;
      }
      // Drops an unknown escape with its letter. For a backslash at the very end, i passes n and
      // the loop stops.
      i += 2;
      continue;
    }
    if (text.compare(i, 4, "'{{'") == 0 || text.compare(i, 4, "'}}'") == 0) {
      // A remaining length of 1 keeps the coder from reading beyond the brace.
      codeAt(i + 1, 1);
      codeAt(i + 2, 1);
      i += 4;
      continue;
    }
    i += codeAt(i, n - i);
  }
  // Closes a field that reaches the end of the text, such as 0001 with indices 0 and 4: the loop
  // stops at i == 4 before it can compare.
  if (hasField && i == fieldEnd) out.WriteWord(kNumberingEndWord);
}

}  // namespace qx::conv
