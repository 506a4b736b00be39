#pragma once
// Text of a download file as UTF-8 for drawing: printer character codes of
// text objects (through the one decoder of printer codes), and the PC
// code-page bytes of database fields.
#include <cstdint>
#include <string>
#include <vector>

namespace qx::conv::preview {

// Printer character codes as UTF-8 (decode::PrinterCharacter: codes that
// name no character give U+FFFD).
std::string CodesToUtf8(const std::vector<std::uint16_t>& codes);

// Bytes of the ANSI code page `codePage` (0: 1252; 65001: UTF-8) as UTF-8;
// bytes that do not convert give U+FFFD.
std::string BytesToUtf8(const std::string& bytes, std::uint16_t codePage);

}  // namespace qx::conv::preview
