#pragma once
// QPK transfer packages: one XB3 download file behind the job header the
// printer expects when the file is sent to it as a print job.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "qx/conv/formats/transfer_layout.h"

namespace qx::conv {

// Job header, model name and download command: the 58 bytes before the
// download file.
inline constexpr std::size_t kPackagePrefixSize = 58;
static_assert(kPackagePrefixSize == layout::kPackagePrefixBytes);

// Where the package path reports an unreadable download file. Defaults to
// the platform's library message (a message box on Windows, standard error
// elsewhere); tests replace it.
using MessageSink = std::function<void(const std::string& text)>;
MessageSink& PackageMessageSink();

class CPackageWriter {
 public:
  CPackageWriter() : sink_(PackageMessageSink()) {}
  explicit CPackageWriter(MessageSink sink) : sink_(std::move(sink)) {}

  // Reads the whole download file, then writes the package. When the
  // download file cannot be opened, is empty, cannot be read or no memory
  // can be had for it, the message says so, nothing is written (a file at
  // the package path stays as it was) and the result is false. A package
  // that cannot be created or written raises FileError.
  bool Write(const std::string& downloadPath, const std::string& packagePath);

  // The 58-byte prefix.
  static std::vector<std::uint8_t> Prefix();
  // The package bytes that follow the prefix for a download image: its
  // first 128 bytes, its body length again (only when there is a body), the
  // body, and a zero byte when the image's length is odd.
  static std::vector<std::uint8_t> Wrap(std::span<const std::uint8_t> download);

 private:
  MessageSink sink_;
};

// The message texts.
std::string CannotOpenMessage(const std::string& path);
std::string NoMemoryMessage();
std::string ReadErrorMessage(const std::string& path);

}  // namespace qx::conv
