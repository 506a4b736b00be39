/*
 * Renders the results of a run in two forms, single text lines and JSON values. Text lines stay
 * UTF-16, while JSON strings go through JsonString to UTF-8 and JsonText serialises the finished
 * document. The caller passes `started` beside each outcome, and it overrides what the outcome
 * itself says about success. JSON keys are present in every case, with null for a value that does
 * not apply.
 */
#include "cli/report.h"

#include "app/text.h"
#include "qx/platform/utf8.h"

namespace qx::devset::cli {
namespace {

// Message texts carry line breaks for a message box; a report line does not.
std::u16string OneLine(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
    // Drops a blank at the start or after another blank, so "Done.\r\n\r\nSave now" becomes "Done.
    // Save now".
    if (c == u' ' && (out.empty() || out.back() == u' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

std::u16string Join(const std::vector<std::u16string>& lines, std::u16string_view separator) {
  std::u16string out;
  for (const auto& l : lines) {
    // Tests the text so far, not the position, so empty entries at the front add no separator.
    if (!out.empty()) out += separator;
    out += l;
  }
  return out;
}

}  // namespace

nlohmann::json JsonString(const std::u16string& text) { return Utf16ToUtf8(text); }

std::u16string OutcomeLine(const PrinterOutcome& outcome, bool started, const StringTable& strings) {
  std::u16string line = outcome.Printer + u": ";
  if (!started) return line + u"not started";
  if (outcome.Ok()) {
    line += u"ok: " + OneLine(strings.Load(static_cast<std::uint32_t>(outcome.Id)));
    // The values are shown only as a pair; if either is missing, the whole parenthesis is left
    // out.
    if (outcome.AutoOff && outcome.Calibration) {
      line += u" (AutoOff: " + *outcome.AutoOff + u", Calibration: " + *outcome.Calibration + u")";
    }
    return line;
  }
  std::vector<std::u16string> errors;
  // Each message is flattened before joining, so its own line breaks cannot split the report line.
  for (const auto& e : outcome.Errors) errors.push_back(OneLine(e));
  return line + u"failed: " + Join(errors, u" ");
}

std::u16string SummaryLine(const FleetResult& result, bool interrupted) {
  std::u16string line = DecimalText(static_cast<std::int64_t>(result.Outcomes.size())) +
                        (result.Outcomes.size() == 1 ? u" printer: " : u" printers: ") +
                        DecimalText(static_cast<std::int64_t>(result.Succeeded)) + u" succeeded, " +
                        DecimalText(static_cast<std::int64_t>(result.Failed)) + u" failed";
  // An interrupted run states the count even when it is zero, as in "2 printers: 2 succeeded, 0
  // failed, 0 not started (interrupted)."
  if (result.NotStarted > 0 || interrupted) {
    line += u", " + DecimalText(static_cast<std::int64_t>(result.NotStarted)) + u" not started";
  }
  if (interrupted) line += u" (interrupted)";
  return line + u".";
}

nlohmann::json OutcomeJson(const PrinterOutcome& outcome, bool started, const StringTable* strings) {
  nlohmann::json j;
  j["printer"] = JsonString(outcome.Printer);
  j["started"] = started;
  j["ok"] = started && outcome.Ok();
  j["status"] = started ? nlohmann::json(outcome.Status) : nlohmann::json(nullptr);
  // An Id of 0 stands for no message here: both "id" and "message" become null. Unlike
  // OutcomeLine, this function also accepts a null string table.
  j["id"] = started && outcome.Id != 0 ? nlohmann::json(outcome.Id) : nlohmann::json(nullptr);
  j["message"] = started && outcome.Id != 0 && strings != nullptr
                     ? JsonString(strings->Load(static_cast<std::uint32_t>(outcome.Id)))
                     : nlohmann::json(nullptr);
  if (outcome.AutoOff && outcome.Calibration) {
    j["values"] = {{"AutoOff", JsonString(*outcome.AutoOff)},
                   {"Calibration", JsonString(*outcome.Calibration)}};
  } else {
    j["values"] = nullptr;
  }
  j["file"] = outcome.File ? JsonString(*outcome.File) : nlohmann::json(nullptr);
  // Decides where the outcome's Errors go: into "error" as one text if the printer failed,
  // otherwise into "warnings" one by one. The text line of a successful printer does not show
  // them.
  const bool failed = started && !outcome.Ok();
  // Joined by line breaks and not flattened, so the messages keep their own layout, unlike in
  // OutcomeLine.
  j["error"] = failed ? JsonString(Join(outcome.Errors, u"\n")) : nlohmann::json(nullptr);
  j["warnings"] = nlohmann::json::array();
  if (!failed) {
    for (const auto& e : outcome.Errors) j["warnings"].push_back(JsonString(e));
  }
  return j;
}

nlohmann::json RunJson(const std::string& command, int exitStatus,
                       const std::optional<std::u16string>& error) {
  nlohmann::json j;
  j["command"] = command.empty() ? nlohmann::json(nullptr) : nlohmann::json(command);
  j["ok"] = exitStatus == kExitOk;
  j["exit"] = exitStatus;
  j["error"] = error ? JsonString(*error) : nlohmann::json(nullptr);
  return j;
}

nlohmann::json SummaryJson(const FleetResult& result, bool interrupted) {
  // Every inner list is a pair that begins with a string, which is what makes the JSON library
  // build an object here and not an array.
  return {{"printers", result.Outcomes.size()},
          {"succeeded", result.Succeeded},
          {"failed", result.Failed},
          {"not_started", result.NotStarted},
          {"interrupted", interrupted}};
}

std::string JsonText(const nlohmann::json& document) {
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace qx::devset::cli
