#pragma once
// Index entries of the layout section: one 72-byte entry per object with its
// clipped geometry in dots, name, database column, anchor, raster position,
// sort rank and numbering flag.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "download_writer.h"
#include "template_file.h"

namespace qx::conv {

inline constexpr std::uint16_t kNoColumn = 0xFFFF;

// Finds the database column of objects by their "FieldName". The database
// named by the template is read at most once per conversion.
class ColumnFinder {
 public:
  std::uint16_t FindColumn(Context& ctx, const CTemplateFile& tpl, std::uint32_t position);

 private:
  bool loaded_ = false;
  std::vector<std::string> header_;  // fields of the database's first row
};

std::uint16_t AnchorCode(const CTemplateFile& tpl, ObjectKind kind, std::int32_t index);

void WriteIndexEntry(Context& ctx, const CTemplateFile& tpl, CDownloadWriter& out, std::uint32_t position,
                     std::int32_t margin, ColumnFinder& columns);

}  // namespace qx::conv
