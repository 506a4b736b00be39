#pragma once
// The XB3 download file: a 128-byte header followed by a body whose layout
// depends on the type code. All numbers are little-endian.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "binary_file.h"
#include "context.h"
#include "qx/conv/formats/transfer_layout.h"

namespace qx::conv {

inline constexpr std::size_t kDownloadHeaderSize = layout::kDownloadHeaderBytes;

enum DownloadType : std::uint16_t {
  kTypeTemplate = 256,
  kTypeDatabase = 512,
  kTypeBitmap = 2048,
  kTypeMessageTable = 2304,
};

class CDownloadWriter : public CBinaryFile {
 public:
  // A scratch writer: header image filled, no file open.
  CDownloadWriter();
  // Opens `path`; with `create` the file is created new (truncated) for
  // reading and writing, otherwise it is opened for reading and writing
  // and its first 128 bytes are read into the header image.
  CDownloadWriter(const std::string& path, bool create);

  // Seeks to 0, notes the base position and writes the header image.
  void Begin();
  // Completes the header (type, length, checksum, source time, title and
  // database name) and rewrites it. False (with the last error set to 3 or
  // 4 where a file or memory failure occurred) when the body cannot be read
  // back; the header then stays as first written.
  // `source`: the source's contents when already read; else they are read
  // through the context's cache. `bodySum`: the sum of the body's bytes
  // when the caller added them up as it wrote them; else the body is read
  // back for it.
  bool Finish(Context& ctx, std::uint16_t type, const std::string& sourcePath,
              const profile::Document* source = nullptr, std::optional<std::uint32_t> bodySum = std::nullopt);

  void WriteWord(std::uint16_t value);
  void WriteDword(std::uint32_t value);
  void WriteByte(std::uint8_t value);
  void WriteWords(std::span<const std::uint16_t> words);
  void WriteBytes(std::span<const std::uint8_t> bytes);

  // Seeks to `position` minus the base position.
  void SeekFromBase(std::int64_t position);
  // Appends one zero byte when the file length is odd.
  void PadToEven();

  std::int32_t ObjectCount() const { return objectCount_; }
  void SetObjectCount(std::int32_t count) { objectCount_ = count; }

  const std::array<std::uint8_t, kDownloadHeaderSize>& Header() const { return header_; }

 private:
  void FillHeader();

  std::array<std::uint8_t, kDownloadHeaderSize> header_{};
  std::int32_t objectCount_ = 0;
  std::int32_t basePosition_ = 0;
};

}  // namespace qx::conv
