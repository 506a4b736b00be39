/*
 * Converts a template into a download file, either from a path or from a template already read.
 * Both entry points clear the error state and run WriteTemplate inside RunDriver; it checks for
 * objects and the printer id before it constructs the writer, then writes the body. FinishDownload
 * is the common last step, also used for message tables, and turns the state left in the context
 * into the result.
 */
#include "drivers.h"
#include "message_table.h"
#include "template_body.h"
#include "template_file.h"

namespace qx::conv {

namespace {

bool WriteTemplate(Context& ctx, const CTemplateFile& tpl, const std::string& downloadPath) {
  // Reading stops at the first count that is not zero.
  bool any = false;
  for (ObjectKind kind :
       {ObjectKind::kBarcode, ObjectKind::kImage, ObjectKind::k2DBarcode, ObjectKind::kText}) {
    // The cast makes a negative count differ from zero as well, so it also counts as having
    // objects.
    if (static_cast<std::uint32_t>(tpl.GetObjectCount(kind)) != 0) {
      any = true;
      break;
    }
  }
  if (!any) {
    ctx.Fail(kGeneralFailure);
    return false;
  }
  if (!IsSupportedPrinterId(tpl.GetTemplateString("PrinterID"))) {
    ctx.Fail(kWrongPrinter);
    return false;
  }
  CDownloadWriter out(downloadPath, true);
  WriteTemplateBody(ctx, tpl, out);
  // The parsed contents go along with the path, so they are at hand when the download is finished.
  return FinishDownload(ctx, out, kTypeTemplate, tpl.Path(), tpl.Contents().get());
}

}  // namespace

bool ConvertTemplate(Context& ctx, const std::string& templatePath, const std::string& downloadPath) {
  ctx.lastError = kNoError;
  ctx.droppedObject = 0;
  return RunDriver(ctx, [&] {
    const CTemplateFile tpl(ctx, templatePath);
    return WriteTemplate(ctx, tpl, downloadPath);
  });
}

bool ConvertTemplate(Context& ctx, const CTemplateFile& tpl, const std::string& downloadPath) {
  ctx.lastError = kNoError;
  ctx.droppedObject = 0;
  return RunDriver(ctx, [&] { return WriteTemplate(ctx, tpl, downloadPath); });
}

// An error recorded while the body was written takes precedence; a dropped object is reported only
// when there is no other error. Both are looked at after the file has been padded, finished and
// closed, and nothing here removes that file when the result is false.
bool FinishDownload(Context& ctx, CDownloadWriter& out, std::uint16_t type, const std::string& sourcePath,
                    const profile::Document* source) {
  out.PadToEven();
  out.Finish(ctx, type, sourcePath, source);
  out.Close();
  if (ctx.lastError != kNoError) return false;
  if (ctx.droppedObject != 0) {
    ctx.Fail(kObjectDropped);
    return false;
  }
  return true;
}

}  // namespace qx::conv
