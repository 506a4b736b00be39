// Stand-in for the printer driver's core library: serves a model record and
// a media list from its data file through the function table of its entry,
// logs every call it receives and fails any step on request.
//
// It reads "qxdrv.ini" beside itself (in the subfolder "3" of the
// printer-driver directory) when it is loaded and again at each call of its
// entry; section "Control":
//   Log=PATH            append one line per call (and "load" / "unload")
//   Fail=STEP           init, table, open, handle, model, count or list
//   Records=N Bytes=N   counts the first media-list call reports
//   Records2=N Bytes2=N counts the second media-list call reports
//                       (default: the first call's)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "datafile.h"
#include "qx/platform/files.h"
#include "qx/platform/number_scan.h"
#include "qx/platform/profile.h"
#include "qx/platform/system_info.h"
#include "qxcaps/core_abi.h"

namespace {

using qxcaps::CoreFunctionTable;
using qxcaps::CoreHandle;

struct Control {
  std::string log;
  std::string fail;
  std::optional<std::uint32_t> records;
  std::optional<std::uint32_t> bytes;
  std::optional<std::uint32_t> records2;
  std::optional<std::uint32_t> bytes2;
};

std::string CoreDirectory() { return qx::PrinterDriverDirectory() + qx::PathSeparator() + "3"; }

std::optional<std::uint32_t> Count(const qx::profile::Document& doc, const char* key) {
  auto v = doc.Find("Control", key);
  if (!v) return std::nullopt;
  auto n = qx::ScanDecimal(*v);
  if (!n) return std::nullopt;
  return static_cast<std::uint32_t>(n->value);
}

Control ReadControl() {
  Control c;
  auto bytes = qx::ReadWholeFile(CoreDirectory() + qx::PathSeparator() + "qxdrv.ini", 1u << 20);
  if (!bytes) return c;
  auto doc = qx::profile::Document::Parse(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  c.log = std::string(doc.Find("Control", "Log").value_or(""));
  c.fail = std::string(doc.Find("Control", "Fail").value_or(""));
  c.records = Count(doc, "Records");
  c.bytes = Count(doc, "Bytes");
  c.records2 = Count(doc, "Records2");
  c.bytes2 = Count(doc, "Bytes2");
  return c;
}

Control g_control;

void Log(const std::string& line) {
  if (g_control.log.empty()) return;
  if (std::FILE* f = std::fopen(g_control.log.c_str(), "ab")) {
    // A line that cannot be written shows as missing in the log the test compares.
    (void)std::fputs((line + "\n").c_str(), f);
    (void)std::fclose(f);
  }
}

// Logs the library's load and unload, so that a test can see it released.
struct LoadLog {
  // Runs while the library is loaded, where an exception could not be
  // caught: a control file that cannot be held in memory counts as none.
  LoadLog() noexcept {
    try {
      g_control = ReadControl();
      Log("load");
    } catch (...) {
      g_control = Control{};
    }
  }
  ~LoadLog() { Log("unload"); }
} g_loadLog;

bool IsAbsolute(const std::string& path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

std::int32_t QX_STDCALL OpenData(CoreHandle* handle, const char* name) {
  const std::string file = name != nullptr ? name : "";
  Log("open " + file);
  if (g_control.fail == "open" || handle == nullptr) return 0;
  if (g_control.fail == "handle") {
    *handle = nullptr;
    return 1;
  }
  const std::string path = IsAbsolute(file) ? file : CoreDirectory() + qx::PathSeparator() + file;
  auto bytes = qx::ReadWholeFile(path, 64u << 20);
  if (!bytes) return 0;
  auto data = qxdrv::DecodeDataFile(*bytes);
  if (!data) return 0;
  *handle = new qxdrv::CoreData(std::move(*data));
  return 1;
}

std::int32_t QX_STDCALL CloseData(CoreHandle handle) {
  Log("close");
  delete static_cast<qxdrv::CoreData*>(handle);
  return 1;
}

std::int32_t QX_STDCALL GetModel(CoreHandle handle, std::int32_t which, void* buffer, std::uint32_t size,
                                 std::uint32_t* written) {
  Log("model " + std::to_string(which) + " " + std::to_string(size));
  if (g_control.fail == "model" || handle == nullptr || buffer == nullptr) return 0;
  const auto& model = static_cast<const qxdrv::CoreData*>(handle)->model;
  const std::size_t n = std::min<std::size_t>(size, model.size());
  std::copy_n(model.begin(), n, static_cast<std::uint8_t*>(buffer));
  if (written != nullptr) *written = static_cast<std::uint32_t>(n);
  return 1;
}

std::int32_t QX_STDCALL GetMediaList(CoreHandle handle, std::int32_t which, void* buffer, std::uint32_t size,
                                     std::uint32_t* bytes, std::uint32_t* records) {
  const auto* data = static_cast<const qxdrv::CoreData*>(handle);
  if (data == nullptr) return 0;
  const auto actualBytes = static_cast<std::uint32_t>(data->media.size() * sizeof(qxdrv::MediaRecord));
  const auto actualRecords = static_cast<std::uint32_t>(data->media.size());
  const std::uint32_t firstBytes = g_control.bytes.value_or(actualBytes);
  const std::uint32_t firstRecords = g_control.records.value_or(actualRecords);
  if (buffer == nullptr) {
    Log("media " + std::to_string(which) + " null " + std::to_string(size));
    if (g_control.fail == "count") return 0;
    if (bytes != nullptr) *bytes = firstBytes;
    if (records != nullptr) *records = firstRecords;
    return 1;
  }
  Log("media " + std::to_string(which) + " buffer " + std::to_string(size));
  if (g_control.fail == "list") return 0;
  // Never more than the caller's buffer holds.
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t copied = 0;
  for (const auto& record : data->media) {
    if (size - copied < record.size()) break;
    std::copy(record.begin(), record.end(), out + copied);
    copied += static_cast<std::uint32_t>(record.size());
  }
  if (bytes != nullptr) *bytes = g_control.bytes2.value_or(firstBytes);
  if (records != nullptr) *records = g_control.records2.value_or(firstRecords);
  return 1;
}

}  // namespace

// The entry; a test build exports it under another name to stand for a core
// without it.
extern "C" std::int32_t QX_STDCALL QXDRV_ENTRY(CoreFunctionTable* table) {
  g_control = ReadControl();
  Log("init " + std::to_string(table != nullptr ? table->size : 0));
  if (g_control.fail == "init" || table == nullptr || table->size < sizeof(CoreFunctionTable)) return 0;
  table->openData = OpenData;
  table->closeData = CloseData;
  table->getModel = GetModel;
  table->getMediaList = GetMediaList;
  if (g_control.fail == "table") table->getMediaList = nullptr;
  return 1;
}
