/*
 * Answers questions about a template by looking up section and key in a parsed document, with Raw
 * as the single way in to the values. The typed getters build on it, and each decides what a
 * missing or unreadable value becomes. Rectangles and rotations are also turned when the
 * template's orientation is nonzero, so callers see one coordinate system. Count16, TotalObjects
 * and ObjectAt lay the four kinds end to end as one object sequence.
 */
#include "template_file.h"

#include "binary_file.h"
#include "qx/platform/files.h"
#include "qx/platform/number_scan.h"
#include "qx/platform/system_info.h"

namespace qx::conv {
namespace {

// Number getters treat a value of this length or more as unreadable without scanning it.
constexpr std::size_t kUnreadableLength = 258;

// Reads "%d" patterns with literal commas that must follow the preceding
// number directly. Returns how many numbers were read; the others keep
// their value in `out`.
std::size_t ScanList(std::string_view text, std::int32_t* out, std::size_t count) {
  // Reading stops at the first mismatch: "12,x,5" stores only 12, and "12 ,5" also stops after 12
  // because of the blank before the comma.
  std::size_t at = 0;
  for (std::size_t n = 0; n < count; ++n) {
    if (n > 0) {
      if (at >= text.size() || text[at] != ',') return n;
      ++at;
    }
    auto number = ScanDecimal(text, at);
    if (!number) return n;
    out[n] = number->value;
    at = number->end;
  }
  return count;
}

// Subtracting as unsigned wraps on extreme values, where signed overflow would be undefined.
std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

const char* CountKey(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::kText:
      return "TextNum";
    case ObjectKind::kBarcode:
      return "BarcodeNum";
    case ObjectKind::k2DBarcode:
      return "2DBarcodeNum";
    case ObjectKind::kImage:
      return "ImageNum";
  }
  return "";
}

std::string CTemplateFile::SectionName(ObjectKind kind, std::int32_t index) {
  const char* pattern = "Text";
  switch (kind) {
    case ObjectKind::kText:
      pattern = "Text";
      break;
    case ObjectKind::kBarcode:
      pattern = "Barcode";
      break;
    case ObjectKind::k2DBarcode:
      pattern = "2DBarcode";
      break;
    case ObjectKind::kImage:
      pattern = "Image";
      break;
  }
  return pattern + std::to_string(index);
}

// path_ is declared before doc_ and so is initialised first; Load needs that, because the
// parameter has already been moved from. With kRereadEveryKey doc_ stays null.
CTemplateFile::CTemplateFile(Context& ctx, std::string path, ReadPolicy policy)
    : path_(std::move(path)),
      doc_(policy == ReadPolicy::kParseOnce ? ctx.profiles.Load(path_) : nullptr),
      policy_(policy) {}

// The contents must not be null, since Raw dereferences them under this policy.
CTemplateFile::CTemplateFile(std::string path, std::shared_ptr<const profile::Document> contents)
    : path_(std::move(path)), doc_(std::move(contents)), policy_(ReadPolicy::kParseOnce) {}

std::optional<std::string> CTemplateFile::Raw(std::string_view section, std::string_view key,
                                              std::size_t buffer) const {
  std::shared_ptr<const profile::Document> doc = doc_;
  if (policy_ == ReadPolicy::kRereadEveryKey) {
    doc = std::make_shared<const profile::Document>(profile::LoadDocument(path_));
  }
  // Looking the key up first tells a missing key from an empty value; ReadString with its empty
  // default would return the same for both.
  if (!doc->Find(section, key)) return std::nullopt;
  return profile::ReadString(*doc, section, key, "", buffer);
}

// A missing key gives 0, but a value that is present and unreadable gives -1.
std::int32_t CTemplateFile::GetTemplateInt(std::string_view key) const {
  auto value = Raw("Template", key, kNumberBuffer);
  if (!value) return 0;
  if (value->size() >= kUnreadableLength) return -1;
  auto number = ScanDecimal(*value);
  return number ? number->value : -1;
}

std::string CTemplateFile::GetTemplateString(std::string_view key) const {
  return Raw("Template", key, kStringBuffer).value_or(std::string());
}

std::int32_t CTemplateFile::GetObjectCount(ObjectKind kind) const { return GetTemplateInt(CountKey(kind)); }

TemplateSize CTemplateFile::GetSize() const {
  // A missing key leaves 9999 in both fields. Once the key exists, any number that cannot be read
  // is -1, so "800" gives 800 and -1.
  std::int32_t v[2] = {9999, 9999};
  auto value = Raw("Template", "Size", kNumberBuffer);
  if (value) {
    v[0] = v[1] = -1;
    if (value->size() < kUnreadableLength) ScanList(*value, v, 2);
  }
  return TemplateSize{v[0], v[1]};
}

// Unlike GetTemplateInt, this gives 0 for a missing key and for an unreadable value alike.
std::int32_t CTemplateFile::ObjectNumber(ObjectKind kind, std::int32_t index, std::string_view key,
                                         bool hex) const {
  auto value = Raw(SectionName(kind, index), key, kNumberBuffer);
  if (!value || value->size() >= kUnreadableLength) return 0;
  auto number = hex ? ScanHex(*value) : ScanDecimal(*value);
  return number ? number->value : 0;
}

std::int32_t CTemplateFile::GetObjectInt(ObjectKind kind, std::int32_t index, std::string_view key) const {
  return ObjectNumber(kind, index, key, false);
}

std::int32_t CTemplateFile::GetObjectHex(ObjectKind kind, std::int32_t index, std::string_view key) const {
  return ObjectNumber(kind, index, key, true);
}

std::string CTemplateFile::GetObjectString(ObjectKind kind, std::int32_t index, std::string_view key) const {
  // The choice goes by key name alone, so "Text" and "Data" get the longer buffer in every kind of
  // section.
  const bool longValue = key == "Text" || key == "Data";
  return Raw(SectionName(kind, index), key, longValue ? kLongStringBuffer : kStringBuffer)
      .value_or(std::string());
}

TemplateRect CTemplateFile::GetObjectRect(ObjectKind kind, std::int32_t index) const {
  std::int32_t v[4] = {9999, 9999, 9999, 9999};
  auto value = Raw(SectionName(kind, index), "Rect", kNumberBuffer);
  if (value) {
    v[0] = v[1] = v[2] = v[3] = -1;
    if (value->size() < kUnreadableLength) ScanList(*value, v, 4);
  }
  TemplateRect r{v[0], v[1], v[2], v[3]};
  // Any nonzero orientation turns the rectangle, including the -1 of an unreadable one. With label
  // width 400, "10,20,110,60" becomes 20, 290, 60, 390. The two subtracted edges swap places so
  // that the smaller one still comes first.
  if (GetOrientation() != 0) {
    const std::int32_t w = GetSize().LabelWidth;
    r = TemplateRect{v[1], WrapSub(w, v[2]), v[3], WrapSub(w, v[0])};
  }
  return r;
}

// In a turned template the result is a quarter turn less: 90 becomes 0 and 0 becomes 270. Values
// outside the four right angles also become 270.
std::int32_t CTemplateFile::GetRotation(ObjectKind kind, std::int32_t index) const {
  std::int32_t rotation = GetObjectInt(kind, index, "Rotate");
  if (GetOrientation() == 0) return rotation;
  switch (rotation) {
    case 90:
      return 0;
    case 180:
      return 90;
    case 270:
      return 180;
    default:
      return 270;
  }
}

FontSpec CTemplateFile::GetFont(std::int32_t index) const {
  FontSpec font;
  std::string value = GetObjectString(ObjectKind::kText, index, "Font");
  auto comma = value.find(',');
  // Without a comma the whole value is the face and the numbers keep their zeros.
  if (comma == std::string::npos) {
    font.Face = value;
    return font;
  }
  font.Face = value.substr(0, comma);
  // Numbers missing from the list stay 0, not -1 as in a rectangle. "Sans,0,1,0,0,0,240" sets
  // Value2 to 1, Value6 to 240 and the rest to 0.
  std::int32_t v[7] = {0, 0, 0, 0, 0, 0, 0};
  ScanList(std::string_view(value).substr(comma + 1), v, 7);
  font.Value1 = v[0];
  font.Value2 = v[1];
  font.Value3 = v[2];
  font.Value4 = v[3];
  font.Value5 = v[4];
  font.Value6 = v[5];
  font.Value7 = v[6];
  return font;
}

std::uint32_t CTemplateFile::Count16(ObjectKind kind) const {
  // The cast keeps the low 16 bits, so the result is never negative: 65537 becomes 1, and the -1
  // of an unreadable count becomes 65535.
  return static_cast<std::uint16_t>(GetObjectCount(kind));
}

std::uint32_t CTemplateFile::TotalObjects() const {
  return Count16(ObjectKind::kText) + Count16(ObjectKind::kBarcode) + Count16(ObjectKind::k2DBarcode) +
         Count16(ObjectKind::kImage);
}

// Positions start at 0 and indexes at 1. With two texts, one barcode and no 2D barcode, position 2
// is barcode 1 and position 3 is image 1. The caller must keep p below TotalObjects(), because
// every later position is taken for an image.
ObjectRef CTemplateFile::ObjectAt(std::uint32_t p) const {
  const std::uint32_t t = Count16(ObjectKind::kText);
  const std::uint32_t b = Count16(ObjectKind::kBarcode);
  const std::uint32_t d = Count16(ObjectKind::k2DBarcode);
  if (p < t) return {ObjectKind::kText, static_cast<std::int32_t>(p + 1)};
  if (p < t + b) return {ObjectKind::kBarcode, static_cast<std::int32_t>(p - t + 1)};
  if (p < t + b + d) return {ObjectKind::k2DBarcode, static_cast<std::int32_t>(p - t - b + 1)};
  return {ObjectKind::kImage, static_cast<std::int32_t>(p - t - b - d + 1)};
}

std::string CTemplateFile::GetFolder() const {
  auto pos = path_.find_last_of("\\/");
  if (pos != std::string::npos) return path_.substr(0, pos + 1);
  // A drive without a separator is kept, so "C:a.ltx" gives "C:"; a bare file name gives an empty
  // folder.
  if (path_.size() >= 2 && path_[1] == ':') return path_.substr(0, 2);
  return std::string();
}

std::string CTemplateFile::ResolvePath(const std::string& name) const {
  // A name with a backslash (or the system's own separator) anywhere is
  // used as it stands.
  if (name.find('\\') != std::string::npos || name.find(PathSeparator()) != std::string::npos) return name;
  // A bare name is looked for beside the template: "logo.bmp" used by "C:\labels\a.ltx" becomes
  // "C:\labels\logo.bmp".
  return GetFolder() + name;
}

std::uint64_t CTemplateFile::GetLastWriteTime() const {
  CBinaryFile file(path_, CBinaryFile::Mode::kRead);
  // A time that cannot be obtained enters the conversion as 0.
  return FileTimeToLocal(FileLastWriteTime(path_).value_or(0));
}

}  // namespace qx::conv
