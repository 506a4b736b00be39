#pragma once
// The conversion drivers behind the exports. Each resets or keeps the last
// error as its export requires, reads its source, writes its output and
// returns the export's result.
#include <string>

#include "context.h"
#include "download_writer.h"

namespace qx::conv {

class CTemplateFile;

bool ConvertTemplate(Context& ctx, const std::string& templatePath, const std::string& downloadPath);
// The same from a template whose contents are already read.
bool ConvertTemplate(Context& ctx, const CTemplateFile& tpl, const std::string& downloadPath);
bool ConvertCsv(Context& ctx, const std::string& csvPath, const std::string& downloadPath);
bool ConvertBitmap(Context& ctx, const std::string& bitmapPath, const std::string& downloadPath);
bool ConvertMessageTable(Context& ctx, const std::string& tablePath, const std::string& downloadPath);
bool ConvertTemplateToPackage(Context& ctx, const std::string& templatePath, const std::string& packagePath);
bool ConvertDownloadToPackage(Context& ctx, const std::string& downloadPath, const std::string& packagePath);

// The end of the template and message-table conversions: pads the file,
// completes its header, closes it and gives the result: false when a step
// set an error, or (error 14) when an object had to be left without content.
// `source` is the source's contents when already read (else they are read
// through the context's cache).
bool FinishDownload(Context& ctx, CDownloadWriter& out, std::uint16_t type, const std::string& sourcePath,
                    const profile::Document* source = nullptr);

// Shared by every driver: the catch-all that turns a failure no step
// handled into last error 6.
template <typename Body>
bool RunDriver(Context& ctx, Body&& body) {
  try {
    return body();
  } catch (...) {
    ctx.Fail(kGeneralFailure);
    return false;
  }
}

}  // namespace qx::conv
