#pragma once
// The binary interface between the capabilities library and the driver core
// library: the entry that fills a function table, the four table functions
// and the sizes of the records they hand over. Shared with the stand-in core
// in tools/qxdrv so that both sides agree on every width.
#include <cstddef>
#include <cstdint>

// 32-bit Windows passes arguments of every exported function here with the
// standard call convention; other systems have a single convention.
#if defined(_WIN32) && defined(__i386__)
#define QX_STDCALL __attribute__((stdcall))
#else
#define QX_STDCALL
#endif

namespace qxcaps {

// Opaque data handle of the core, pointer-sized.
using CoreHandle = void*;

// Slot 1: opens the data file `name` (ANSI); nonzero and a nonzero handle on
// success.
using CoreOpenData = std::int32_t(QX_STDCALL*)(CoreHandle* handle, const char* name);
// Slot 2: closes a data handle; the result is ignored.
using CoreCloseData = std::int32_t(QX_STDCALL*)(CoreHandle handle);
// Slot 3: copies the model record (`size` bytes) into `buffer`; `written`
// receives a 32-bit count. Nonzero on success.
using CoreGetModel = std::int32_t(QX_STDCALL*)(CoreHandle handle, std::int32_t which, void* buffer,
                                               std::uint32_t size, std::uint32_t* written);
// Slot 4: with a null buffer and size 0 reports the byte count and record
// count of the media list; with a buffer, writes the records (at most
// `size` bytes) and returns nonzero.
using CoreGetMediaList = std::int32_t(QX_STDCALL*)(CoreHandle handle, std::int32_t which, void* buffer,
                                                   std::uint32_t size, std::uint32_t* bytes,
                                                   std::uint32_t* records);

// The table "QMD_InitializeA" fills: the caller sets `size` to the size of
// the table (20 bytes on 32-bit systems, 40 on 64-bit ones).
struct CoreFunctionTable {
  std::uintptr_t size;
  CoreOpenData openData;
  CoreCloseData closeData;
  CoreGetModel getModel;
  CoreGetMediaList getMediaList;
};
static_assert(sizeof(CoreFunctionTable) == 5 * sizeof(void*));

// "QMD_InitializeA": fills the table; nonzero on success.
using CoreInitialize = std::int32_t(QX_STDCALL*)(CoreFunctionTable* table);

inline constexpr char kCoreEntryName[] = "QMD_InitializeA";
inline constexpr char kDataFileName[] = "qxmedia.qmd";
// The constant passed as the second argument of slots 3 and 4.
inline constexpr std::int32_t kCoreWhich = 1;

inline constexpr std::size_t kModelRecordSize = 118;
inline constexpr std::size_t kCoreMediaRecordSize = 252;

// Offsets of the fields of the model record.
namespace model {
inline constexpr std::size_t kWord = 0;
inline constexpr std::size_t kDefaultLength01mm = 92;
inline constexpr std::size_t kDefaultLengthDots = 94;
inline constexpr std::size_t kResolutionX = 98;
inline constexpr std::size_t kResolutionY = 100;
}  // namespace model

// Offsets of the fields of a core media record.
namespace media {
inline constexpr std::size_t kName = 0;  // 32 wide characters
inline constexpr std::size_t kNameUnits = 32;
inline constexpr std::size_t kName2 = 64;  // 64 wide characters
inline constexpr std::size_t kName2Units = 64;
inline constexpr std::size_t kType = 192;
inline constexpr std::size_t kId = 194;
inline constexpr std::size_t kWidth01mm = 196;
inline constexpr std::size_t kPrintableWidth01mm = 198;
inline constexpr std::size_t kWidthDots = 200;
inline constexpr std::size_t kPrintableWidthDots = 202;
inline constexpr std::size_t kLength01mm = 204;
inline constexpr std::size_t kPrintableLength01mm = 206;
inline constexpr std::size_t kLengthDots = 208;
inline constexpr std::size_t kPrintableLengthDots = 210;
inline constexpr std::size_t kSideMargin = 212;
inline constexpr std::size_t kLeadingMargin = 214;  // also the minimum length of length-variable media
inline constexpr std::size_t kMaximumLength = 220;
inline constexpr std::size_t kSelector = 226;
inline constexpr std::size_t kMargins = 228;  // m1..m4 at 228, 230, 232, 234
inline constexpr std::size_t kAlternativeId = 236;
inline constexpr std::size_t kFlags = 244;

inline constexpr std::uint32_t kFlagLengthVariable = 1u << 0;
inline constexpr std::uint32_t kFlagExchanged = 1u << 1;
inline constexpr std::uint32_t kFlagMarginSource = 1u << 3;
inline constexpr std::uint32_t kFlagMediaSource = 1u << 11;
}  // namespace media

}  // namespace qxcaps
