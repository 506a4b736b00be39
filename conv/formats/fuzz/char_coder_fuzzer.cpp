// Runs the character coder in every mode and the numbering pass over arbitrary
// text. The text is copied into a buffer of its exact size, so that any read
// past the end is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "char_coder.h"
#include "numbering.h"

using qx::conv::CCharCoder;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void WalkText(const CCharCoder& coder, const unsigned char* text, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    std::uint16_t code = 0, first = 0, second = 0;
    const int used = coder.PrinterCode(text + i, size - i, code);
    Check(used >= 1 && static_cast<std::size_t>(used) <= size - i);
    Check(coder.DisplayCode(text + i, size - i, first, second) == used);
    (void)CCharCoder::BarcodeDataCode(text[i]);
    i += static_cast<std::size_t>(used);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<unsigned char[]> copy(new unsigned char[size]);
  for (std::size_t i = 0; i < size; ++i) copy[i] = data[i];

  static constexpr std::uint16_t kCodePages[] = {0, 932, 1250, 1252};
  for (int mode = 0; mode <= 2; ++mode) {
    for (std::uint16_t cp : kCodePages) WalkText(CCharCoder(mode, cp), copy.get(), size);
  }

  const std::string_view text(reinterpret_cast<const char*>(copy.get()), size);
  const qx::conv::NumberingPassResult r = qx::conv::RunNumberingPass(text);
  Check(r.FieldStart.has_value() == r.FieldEnd.has_value());
  for (std::size_t i = 0; i <= size; ++i) (void)qx::conv::IsDateTimePlaceholderAt(text, i);
  Check(qx::conv::FindSeparator(text, size / 2) >= size / 2);
  (void)qx::conv::FindClosing(text, size / 2);
  return 0;
}
