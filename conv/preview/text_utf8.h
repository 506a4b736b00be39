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

// A database field's bytes of the ANSI code page `codePage` as UTF-8
// (decode::DecodeFieldText: as the platform reads them).
std::string BytesToUtf8(const std::string& bytes, std::uint16_t codePage);

}  // namespace qx::conv::preview
