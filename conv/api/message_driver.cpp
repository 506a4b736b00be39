/*
 * Converts a message table file into a download file. The printer id is checked before the writer
 * is constructed, so a table for another printer leaves no output behind, and FinishDownload then
 * decides the result from the errors collected in the context.
 */
#include "download_writer.h"
#include "drivers.h"
#include "message_table.h"

namespace qx::conv {

bool ConvertMessageTable(Context& ctx, const std::string& tablePath, const std::string& downloadPath) {
  ctx.lastError = kNoError;
  ctx.droppedObject = 0;
  return RunDriver(ctx, [&] {
    const CMessageTable table(ctx, tablePath);
    if (!IsSupportedPrinterId(table.PrinterId())) {
      ctx.Fail(kWrongPrinter);
      return false;
    }
    CDownloadWriter out(downloadPath, true);
    WriteMessageBody(table, out, CCharCoder(ctx.charMode, ctx.codePage));
    return FinishDownload(ctx, out, kTypeMessageTable, tablePath);
  });
}

}  // namespace qx::conv
