#pragma once
// Work on many printers at once: each printer's operation runs on a worker
// thread of its own, at most `jobs` at a time.
#include <cstddef>
#include <functional>
#include <vector>

#include "cli/job.h"

namespace qx::devset::cli {

// Runs work(i) for every i below `count` on at most `jobs` threads (at
// least one), taking the items in order. Once `stop()` answers true no
// further item is started; items already running end on their own. Returns,
// for each item, whether it was started (and so has ended).
std::vector<bool> RunInParallel(std::size_t count, std::size_t jobs,
                                const std::function<void(std::size_t)>& work,
                                const std::function<bool()>& stop);

struct FleetResult {
  std::vector<PrinterOutcome> Outcomes;  // in the printers' order
  std::vector<bool> Started;             // false: not started (stopped before its turn)
  std::size_t Succeeded = 0;
  std::size_t Failed = 0;
  std::size_t NotStarted = 0;
};

// Works requests[i] on printers[i] for every printer, at most `jobs` at a
// time, each on its own port with its own protocol timing. Printers that
// the spooler puts on one port take turns, so that their commands never
// mix on the wire. `finished` is called for each printer as it ends, one
// call at a time. `context.Host` must take calls from several threads.
FleetResult RunFleet(const ToolContext& context, const std::vector<JobRequest>& requests,
                     const std::vector<std::u16string>& printers, std::size_t jobs,
                     const std::function<void(const PrinterOutcome&)>& finished,
                     const std::function<bool()>& stop);

}  // namespace qx::devset::cli
