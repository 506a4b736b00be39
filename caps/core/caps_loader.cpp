#include "caps_loader.h"

#include <new>
#include <vector>

#include "qx/platform/dynlib.h"
#include "qxcaps/core_abi.h"

namespace qxcaps {
namespace {

// Releases the core library when loading ends, whichever way it ends.
class CoreLibrary {
 public:
  explicit CoreLibrary(const std::string& path) : handle_(qx::LoadDynamicLibrary(path)) {}
  ~CoreLibrary() { qx::FreeDynamicLibrary(handle_); }
  CoreLibrary(const CoreLibrary&) = delete;
  CoreLibrary& operator=(const CoreLibrary&) = delete;
  qx::LibraryHandle get() const { return handle_; }

 private:
  qx::LibraryHandle handle_;
};

// Closes an open data handle when loading ends (before the library goes).
class DataHandle {
 public:
  DataHandle(CoreCloseData close, CoreHandle handle) : close_(close), handle_(handle) {}
  ~DataHandle() { close_(handle_); }
  DataHandle(const DataHandle&) = delete;
  DataHandle& operator=(const DataHandle&) = delete;
  CoreHandle get() const { return handle_; }

 private:
  CoreCloseData close_;
  CoreHandle handle_;
};

bool ReadModel(const CoreFunctionTable& core, CoreHandle data, CapsTables& tables) {
  std::vector<std::uint8_t> record(kModelRecordSize, 0);
  std::uint32_t written = 0;
  if (core.getModel(data, kCoreWhich, record.data(), static_cast<std::uint32_t>(record.size()), &written) ==
      0) {
    return false;
  }
  tables.model =
      ReadModelValues(std::span<const std::uint8_t, kModelRecordSize>(record.data(), kModelRecordSize));
  return true;
}

bool ReadMediaList(const CoreFunctionTable& core, CoreHandle data, CapsTables& tables,
                   std::uint16_t codePage) {
  std::uint32_t bytes = 0;
  std::uint32_t records = 0;
  if (core.getMediaList(data, kCoreWhich, nullptr, 0, &bytes, &records) == 0) return false;
  if (bytes == 0 || records == 0) return false;
  // Counts the tables cannot hold, or records the bytes cannot hold, mean
  // the core's data is not to be trusted: nothing is allocated for them.
  if (records > kMaxMediaRecords || bytes > kMaxMediaListBytes || bytes / kCoreMediaRecordSize < records) {
    return false;
  }
  std::vector<std::uint8_t> list(bytes, 0);
  std::uint32_t bytes2 = 0;
  std::uint32_t records2 = 0;
  if (core.getMediaList(data, kCoreWhich, list.data(), bytes, &bytes2, &records2) == 0) return false;
  if (bytes2 != bytes || records2 != records) return false;
  return BuildTables(tables, list, records, codePage);
}

std::unique_ptr<CapsTables> Load(const std::string& driverDirectory, char separator,
                                 const std::string& coreFileName, std::uint16_t codePage) {
  if (driverDirectory.empty() || driverDirectory.size() > kMaxDriverDirectory) return nullptr;
  std::string path = driverDirectory;
  path += separator;
  path += '3';
  path += separator;
  path += coreFileName;
  if (path.size() >= kMaxPath) return nullptr;

  CoreLibrary library(path);
  if (library.get() == nullptr) return nullptr;
  auto initialize = reinterpret_cast<CoreInitialize>(qx::FindLibrarySymbol(library.get(), kCoreEntryName));
  if (initialize == nullptr) return nullptr;
  CoreFunctionTable core{};
  core.size = sizeof(CoreFunctionTable);
  if (initialize(&core) == 0) return nullptr;
  // A table with an empty slot cannot be used; calling through it would crash.
  if (core.openData == nullptr || core.closeData == nullptr || core.getModel == nullptr ||
      core.getMediaList == nullptr) {
    return nullptr;
  }

  CoreHandle handle = nullptr;
  if (core.openData(&handle, kDataFileName) == 0 || handle == nullptr) return nullptr;
  DataHandle data(core.closeData, handle);

  auto tables = std::make_unique<CapsTables>();
  if (!ReadModel(core, data.get(), *tables)) return nullptr;
  if (!ReadMediaList(core, data.get(), *tables, codePage)) return nullptr;
  return tables;
}

}  // namespace

std::unique_ptr<CapsTables> LoadTables(const std::string& driverDirectory, char separator,
                                       const std::string& coreFileName, std::uint16_t codePage) {
  try {
    return Load(driverDirectory, separator, coreFileName, codePage);
  } catch (const std::bad_alloc&) {
    // Everything taken so far has been released on the way out.
    return nullptr;
  }
}

}  // namespace qxcaps
