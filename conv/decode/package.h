#pragma once
// A transfer package: the job prefix, the model name (zero-terminated,
// then a zero byte when the count so far is odd), the download command,
// then the download file: its 128-byte header, the header's body length
// again (only when there is a body), the body, and a zero byte when the
// download file's length is odd. The decoder puts the download file back
// together (header and body, without the repeated length or the pad).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "cursor.h"
#include "qx/conv/formats/transfer_layout.h"

namespace qx::conv::decode {

constexpr std::size_t kJobPrefixBytes = conv::layout::kJobPrefix.size();
constexpr std::size_t kMaxModelNameBytes = conv::layout::kMaxModelNameBytes;

// Where the reading of a package stopped before the download file.
enum class PackageFault {
  kNone,               // the download file was read (perhaps cut short, see the flags)
  kNameNotTerminated,  // no zero byte within the 64 bytes a name may take
  kNoDownloadCommand,  // the download command does not follow the name
  kNoDownloadFile,     // the package ends after the download command
  kShortDownloadFile,  // fewer bytes than a header follow the command
};

struct Package {
  PackageFault fault = PackageFault::kNone;
  Bytes nameArea;                     // the bytes from where the name starts to the end
  Bytes modelName;                    // without its zero byte
  std::size_t commandAt = 0;          // offset of the download command
  Bytes command;                      // the bytes where it belongs (at most 8)
  Bytes afterCommand;                 // every byte after the command
  std::uint32_t bodyLength = 0;       // the body length of the embedded header
  bool hasRepeatedLength = false;     // the header is followed by its body length again
  bool repeatedLengthCutOff = false;  // bytes follow the header, but fewer than 4
  std::uint32_t repeatedLength = 0;
  bool padByte = false;                // a zero byte after the body was taken for the pad
  Bytes body;                          // the body as the package holds it, without the pad
  std::vector<std::uint8_t> download;  // header and body; empty when the fault is not kNone
};

// std::nullopt when the bytes do not start with the job prefix. The result
// holds views into `file`.
std::optional<Package> DecodePackage(Bytes file);

}  // namespace qx::conv::decode
