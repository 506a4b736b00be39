#pragma once
// The fixed bytes of download files (XB3) and transfer packages (QPK), in
// one place for the writers and for the decoder that reads them back.
#include <array>
#include <cstddef>
#include <cstdint>

namespace qx::conv::layout {

// Download file: a 128-byte header that starts with these bytes; the body
// length is the double word at offset 16.
inline constexpr std::size_t kDownloadHeaderBytes = 128;
inline constexpr std::array<std::uint8_t, 5> kDownloadMagic = {0x90, 0x80, '7', '2', '0'};
inline constexpr std::size_t kBodyLengthAt = 16;

// Transfer package: the job prefix, the model name with its zero byte (and
// a zero byte when the count so far is odd), the download command, then the
// download file.
// ESC "%-12345X@PJL ENTER LANGUAGE=PCL" LF ESC CR "!12355F"
inline constexpr std::array<std::uint8_t, 42> kJobPrefix = {
    0x1B, 0x25, 0x2D, 0x31, 0x32, 0x33, 0x34, 0x35, 0x58, 0x40, 0x50, 0x4A, 0x4C, 0x20,
    0x45, 0x4E, 0x54, 0x45, 0x52, 0x20, 0x4C, 0x41, 0x4E, 0x47, 0x55, 0x41, 0x47, 0x45,
    0x3D, 0x50, 0x43, 0x4C, 0x0A, 0x1B, 0x0D, 0x21, 0x31, 0x32, 0x33, 0x35, 0x35, 0x46};
// The model name the converter writes (written with its zero byte).
inline constexpr char kModelName[] = "QX-2400";
// The most bytes a model name may take before its zero byte is looked for.
inline constexpr std::size_t kMaxModelNameBytes = 64;
// ESC "iFI" ESC "iFD"
inline constexpr std::array<std::uint8_t, 8> kDownloadCommand = {0x1B, 0x69, 0x46, 0x49,
                                                                 0x1B, 0x69, 0x46, 0x44};

// The bytes before the download file in a package the converter writes.
inline constexpr std::size_t kPackagePrefixBytes =
    kJobPrefix.size() + ((kJobPrefix.size() + sizeof kModelName + 1) / 2 * 2 - kJobPrefix.size()) +
    kDownloadCommand.size();

}  // namespace qx::conv::layout
