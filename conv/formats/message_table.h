#pragma once
// QMS message tables (ten numbered messages in a profile file) and the body
// of a message download file (type 2304), always 1642 bytes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "char_coder.h"
#include "context.h"
#include "download_writer.h"
#include "qx/platform/profile.h"

namespace qx::conv {

inline constexpr int kMessageCount = 10;
inline constexpr std::size_t kPrintCodes = 64;
inline constexpr std::size_t kDisplayWords = 15;
inline constexpr std::size_t kMessageBodySize =
    2 + kMessageCount * (2 + 2 + 2 * kPrintCodes + 2 + 2 * kDisplayWords);

// True for the one printer id the converter accepts ("3237", letter case
// ignored).
bool IsSupportedPrinterId(std::string_view id);

class CMessageTable {
 public:
  struct Message {
    bool selected = false;  // "Selected" nonzero
    std::string print;      // "PrintMsg"
    std::string display;    // "DispMsg"
  };

  // Reads the table through the context's profile cache; a file that cannot
  // be read reads as empty (no printer id, no messages).
  CMessageTable(Context& ctx, const std::string& path);
  explicit CMessageTable(std::shared_ptr<const profile::Document> doc);

  // "PrinterID" of the "Message" section.
  std::string PrinterId() const;
  // Message `number` (1..10) from the section "MsgData<number>".
  Message ReadMessage(int number) const;

 private:
  std::shared_ptr<const profile::Document> doc_;
};

// The 1642 body bytes: the count 10, then per message the selected word, the
// print block (length word, 64 printer codes) and the display block (length
// word, 15 display words). Texts are cut without notice; a display pair that
// does not fit whole ends the display text.
std::vector<std::uint8_t> BuildMessageBody(const CMessageTable& table, const CCharCoder& coder);

// Begin, then the body.
void WriteMessageBody(const CMessageTable& table, CDownloadWriter& writer, const CCharCoder& coder);

}  // namespace qx::conv
