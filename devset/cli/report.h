#pragma once
// What qxdevset-cli reports: one text line per printer and a summary for
// people, one JSON document per run for scripts. The JSON keys are listed in
// devset/cli/README.md and stay stable.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/fleet.h"
#include "cli/job.h"

namespace qx::devset::cli {

// "NAME: ok: MESSAGE (AutoOff: …, Calibration: …)" or
// "NAME: failed: MESSAGES" / "NAME: not started", on one line.
std::u16string OutcomeLine(const PrinterOutcome& outcome, bool started, const StringTable& strings);
// "N printers: A succeeded, B failed[, C not started (interrupted)]."
std::u16string SummaryLine(const FleetResult& result, bool interrupted);

// One printer's entry of "printers".
nlohmann::json OutcomeJson(const PrinterOutcome& outcome, bool started, const StringTable* strings);

// The document of a run: "command", "ok", "exit", "error", plus what the
// command adds ("printers", "summary", "values").
nlohmann::json RunJson(const std::string& command, int exitStatus,
                       const std::optional<std::u16string>& error);
nlohmann::json SummaryJson(const FleetResult& result, bool interrupted);

// The document as printed: indented, UTF-8, text that is not valid UTF-8
// replaced rather than refused.
std::string JsonText(const nlohmann::json& document);

// Text of the tool in JSON (UTF-16 to UTF-8).
nlohmann::json JsonString(const std::u16string& text);

}  // namespace qx::devset::cli
