#pragma once
// Reader of LTX layout templates: INI-style text files with a [Template]
// section and one section per object ("Text1", "Barcode2", ...). Values are
// read with the rules of the platform's profile functions; the file is
// parsed once per version and every question is answered from memory.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "context.h"

namespace qx::conv {

// The four kinds of printable object, in their fixed order.
enum class ObjectKind { kText = 0, kBarcode = 1, k2DBarcode = 2, kImage = 3 };

struct TemplateSize {
  std::int32_t LabelWidth = 0;   // across the print head
  std::int32_t LabelLength = 0;  // along the feed; 0: follows from the objects
};

struct FontSpec {
  std::string Face;
  std::int32_t Value1 = 0, Value2 = 0, Value3 = 0, Value4 = 0, Value5 = 0, Value6 = 0, Value7 = 0;
};

struct ObjectRef {
  ObjectKind kind;
  std::int32_t index;  // 1-based within its kind
};

// Value buffers of the reader, in characters including the terminator.
inline constexpr std::size_t kNumberBuffer = 260;
inline constexpr std::size_t kLongStringBuffer = 1024;  // "Text" and "Data"
inline constexpr std::size_t kStringBuffer = 1000;

class CTemplateFile {
 public:
  // kParseOnce answers from the document parsed once per file version;
  // kRereadEveryKey reads and parses the file for every key, as the
  // platform's profile functions would (kept as the baseline of the
  // converter's benchmark).
  enum class ReadPolicy { kParseOnce, kRereadEveryKey };

  CTemplateFile(Context& ctx, std::string path, ReadPolicy policy = ReadPolicy::kParseOnce);
  // A template whose contents are already parsed (see profile::ParseFileBytes);
  // `path` still names the file for its folder, title and time.
  CTemplateFile(std::string path, std::shared_ptr<const profile::Document> contents);

  const std::string& Path() const { return path_; }
  // The parsed contents (null with kRereadEveryKey).
  const std::shared_ptr<const profile::Document>& Contents() const { return doc_; }

  std::int32_t GetTemplateInt(std::string_view key) const;
  std::string GetTemplateString(std::string_view key) const;
  std::int32_t GetObjectCount(ObjectKind kind) const;
  std::int32_t GetUnit() const { return GetTemplateInt("Unit"); }
  std::int32_t GetOrientation() const { return GetTemplateInt("Orientation"); }
  std::int32_t GetPaperId() const { return GetTemplateInt("PaperID"); }
  TemplateSize GetSize() const;

  std::int32_t GetObjectInt(ObjectKind kind, std::int32_t index, std::string_view key) const;
  std::int32_t GetObjectHex(ObjectKind kind, std::int32_t index, std::string_view key) const;
  std::string GetObjectString(ObjectKind kind, std::int32_t index, std::string_view key) const;
  // "Rect" and "Rotate" with the landscape transformation applied.
  TemplateRect GetObjectRect(ObjectKind kind, std::int32_t index) const;
  std::int32_t GetRotation(ObjectKind kind, std::int32_t index) const;
  FontSpec GetFont(std::int32_t index) const;

  // Counts as the object sequence uses them (unsigned 16-bit).
  std::uint32_t Count16(ObjectKind kind) const;
  // Sum of the four 16-bit counts.
  std::uint32_t TotalObjects() const;
  // Position in the object sequence -> kind and 1-based index.
  ObjectRef ObjectAt(std::uint32_t position) const;

  // Folder of the template path with its trailing separator.
  std::string GetFolder() const;
  std::string ResolvePath(const std::string& name) const;
  // Last-write time of the template, converted to local file time.
  std::uint64_t GetLastWriteTime() const;

  static std::string SectionName(ObjectKind kind, std::int32_t index);

 private:
  std::optional<std::string> Raw(std::string_view section, std::string_view key, std::size_t buffer) const;
  std::int32_t ObjectNumber(ObjectKind kind, std::int32_t index, std::string_view key, bool hex) const;

  std::string path_;
  std::shared_ptr<const profile::Document> doc_;
  ReadPolicy policy_;
};

const char* CountKey(ObjectKind kind);

}  // namespace qx::conv
