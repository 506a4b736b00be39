#include "cli/fleet.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "qx/platform/utf8.h"

namespace qx::devset::cli {
namespace {

// Keeps a printer's messages for its report only.
class RecordOnly final : public IOutput {
 public:
  void Out(const std::u16string&) override {}
  void Err(const std::u16string&) override {}
};

// A printer's work that ended with an exception (out of memory, a fault of
// its own) fails that printer alone: the others go on and the run reports.
PrinterOutcome InternalFailure(const std::u16string& printer, const char* what) {
  PrinterOutcome outcome;
  outcome.Printer = printer;
  outcome.Status = kExitFailure;
  std::u16string text = u"qxdevset-cli: this printer's work ended with an internal error";
  if (what != nullptr && *what != '\0') text += u": " + Utf8ToUtf16(what);
  outcome.Errors.push_back(text);
  return outcome;
}

}  // namespace

std::vector<bool> RunInParallel(std::size_t count, std::size_t jobs,
                                const std::function<void(std::size_t)>& work,
                                const std::function<bool()>& stop) {
  // Each item writes only its own flag; the joins below order those writes
  // before the caller reads them.
  std::vector<char> started(count, 0);
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (;;) {
      if (stop()) return;
      const std::size_t i = next.fetch_add(1);
      if (i >= count) return;
      started[i] = 1;
      work(i);
    }
  };
  const std::size_t threads = std::min(std::max<std::size_t>(jobs, 1), count);
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) {
    try {
      pool.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // the system gives no more threads: the ones made share the work
    }
  }
  if (pool.empty()) worker();  // not even one: the calling thread works the items in turn
  for (auto& t : pool) t.join();
  return {started.begin(), started.end()};
}

FleetResult RunFleet(const ToolContext& context, const std::vector<JobRequest>& requests,
                     const std::vector<std::u16string>& printers, std::size_t jobs,
                     const std::function<void(const PrinterOutcome&)>& finished,
                     const std::function<bool()>& stop) {
  FleetResult result;
  result.Outcomes.resize(printers.size());
  // One turn lock per port name.
  std::map<std::u16string, std::shared_ptr<std::mutex>> ports;
  std::vector<std::shared_ptr<std::mutex>> turnOf(printers.size());
  for (std::size_t i = 0; i < printers.size(); ++i) {
    if (auto info = context.Host->GetPrinter(printers[i])) {
      auto& turn = ports[info->portName];
      if (!turn) turn = std::make_shared<std::mutex>();
      turnOf[i] = turn;
    }
  }
  std::mutex reportMutex;
  result.Started = RunInParallel(
      printers.size(), jobs,
      [&](std::size_t i) {
        RecordOnly output;
        DirectRunner runner;
        std::unique_lock<std::mutex> turn;
        if (turnOf[i]) turn = std::unique_lock(*turnOf[i]);
        try {
          result.Outcomes[i] = RunPrinterJob(context, requests[i], printers[i], output, runner);
        } catch (const std::exception& e) {
          result.Outcomes[i] = InternalFailure(printers[i], e.what());
        } catch (...) {
          result.Outcomes[i] = InternalFailure(printers[i], nullptr);
        }
        if (turn.owns_lock()) turn.unlock();
        std::lock_guard lock(reportMutex);
        if (finished) finished(result.Outcomes[i]);
      },
      stop);
  for (std::size_t i = 0; i < printers.size(); ++i) {
    if (!result.Started[i]) {
      result.Outcomes[i].Printer = printers[i];
      ++result.NotStarted;
    } else if (result.Outcomes[i].Ok()) {
      ++result.Succeeded;
    } else {
      ++result.Failed;
    }
  }
  return result;
}

}  // namespace qx::devset::cli
