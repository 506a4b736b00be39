/*
 * Wraps a download file into a transfer package. Write first loads the whole input, reporting
 * trouble there through the sink and a false result, and only then creates the output and writes
 * prefix, header, repeated length, body and padding. Errors on the output side leave as exceptions
 * and do not reach the sink. Wrap builds the same bytes after the prefix in memory, so a change to
 * the layout has to be made in both.
 */
#include "package_writer.h"

#include <array>
#include <limits>
#include <new>

#include "binary_file.h"
#include "qx/conv/formats/transfer_layout.h"
#include "qx/platform/system_info.h"

namespace qx::conv {
namespace {

using layout::kDownloadCommand;
using layout::kJobPrefix;
using layout::kModelName;
constexpr std::size_t kHeaderSize = layout::kDownloadHeaderBytes;
constexpr char kCaption[] = "qxtconv";

}  // namespace

// One sink for the whole program, made on the first call and replaceable through the reference. A
// writer copies it when constructed, so a replacement affects only writers made afterwards.
MessageSink& PackageMessageSink() {
  static MessageSink sink = [](const std::string& text) { ShowLibraryMessage(text, kCaption); };
  return sink;
}

std::string CannotOpenMessage(const std::string& path) {
  return "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB " + path +
         " \xE3\x81\x8C\xE9\x96\x8B\xE3\x81\x91\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93";
}

std::string NoMemoryMessage() {
  return "\xE5\xBF\x85\xE8\xA6\x81\xE3\x81\xAA\xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA\xE3\x81\x8C\xE7\xA2\xBA"
         "\xE4\xBF\x9D\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93";
}

std::string ReadErrorMessage(const std::string& path) {
  return "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB " + path +
         "\xE3\x81\xAE\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF\xE3\x83\xBC\xE3\x82\xA8\xE3\x83\xA9"
         "\xE3\x83\xBC\xE3\x81\xA7\xE3\x81\x99";
}

std::vector<std::uint8_t> CPackageWriter::Prefix() {
  std::vector<std::uint8_t> out;
  out.reserve(kPackagePrefixSize);
  for (std::uint8_t b : kJobPrefix) out.push_back(b);
  // The range covers the array's terminator too: 42 + 8 = 50 bytes, already even. A name one
  // character shorter would give 49 and take the padding byte below.
  for (char c : kModelName) out.push_back(static_cast<std::uint8_t>(c));  // with its zero byte
  if (out.size() % 2 != 0) out.push_back(0);
  for (std::uint8_t b : kDownloadCommand) out.push_back(b);
  return out;
}

std::vector<std::uint8_t> CPackageWriter::Wrap(std::span<const std::uint8_t> download) {
  std::vector<std::uint8_t> out;
  out.reserve(download.size() + 5);
  const std::size_t head = download.size() < kHeaderSize ? download.size() : kHeaderSize;
  out.insert(out.end(), download.begin(), download.begin() + static_cast<std::ptrdiff_t>(head));
  if (download.size() > kHeaderSize) {
    // The length is copied from the header as it stands, not computed from the size of the image.
    out.insert(out.end(), download.begin() + 16, download.begin() + 20);
    out.insert(out.end(), download.begin() + static_cast<std::ptrdiff_t>(kHeaderSize), download.end());
  }
  // The four repeated bytes do not change the parity, so the image's own length decides: 131 bytes
  // become 135, then 136 with the zero.
  if (download.size() % 2 != 0) out.push_back(0);
  return out;
}

bool CPackageWriter::Write(const std::string& downloadPath, const std::string& packagePath) {
  // The download file is read whole before the package is touched.
  std::vector<std::uint8_t> input;
  std::size_t length = 0;
  try {
    CBinaryFile in(downloadPath, CBinaryFile::Mode::kRead);
    if (in.Length() <= 0) {
      sink_(CannotOpenMessage(downloadPath));
      return false;
    }
    // The largest value is refused as well, because length + 1 below would wrap to 0.
    if (static_cast<std::uint64_t>(in.Length()) >= std::numeric_limits<std::size_t>::max()) {
      sink_(NoMemoryMessage());
      return false;
    }
    length = static_cast<std::size_t>(in.Length());
    try {
      input.resize(length + 1);
    } catch (const std::bad_alloc&) {
      sink_(NoMemoryMessage());
      return false;
    } catch (const std::length_error&) {
      sink_(NoMemoryMessage());
      return false;
    }
    std::size_t got = 0;
    // Caught here so that a failed read does not reach the outer handler and get reported as a
    // failed open. As length is above 0, got = 0 leads to the same message as a short read.
    try {
      got = in.Read(input.data(), length);
    } catch (const FileError&) {
      got = 0;
    }
    if (got != length) {
      sink_(ReadErrorMessage(downloadPath));
      return false;
    }
  } catch (const FileError&) {
    sink_(CannotOpenMessage(downloadPath));
    return false;
  }

  const std::span<const std::uint8_t> download(input.data(), length);
  // From here on a FileError goes to the caller and may leave a partly written package behind.
  CBinaryFile out(packagePath, CBinaryFile::Mode::kCreateReadWrite);
  const std::vector<std::uint8_t> prefix = Prefix();
  out.Write(prefix.data(), prefix.size());
  // Header, body length again, body: written straight from the input.
  const std::size_t head = length < kHeaderSize ? length : kHeaderSize;
  out.Write(download.data(), head);
  if (length > kHeaderSize) {
    out.Write(download.data() + 16, 4);
    out.Write(download.data() + kHeaderSize, length - kHeaderSize);
  }
  if (length % 2 != 0) {
    const std::uint8_t zero = 0;
    out.Write(&zero, 1);
  }
  out.Close();
  return true;
}

}  // namespace qx::conv
