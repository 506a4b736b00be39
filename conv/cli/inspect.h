#pragma once
// The inspector: decodes download files and transfer packages into
// readable text, for people and for tests. Every reader here is bounds
// checked: damaged or hostile files are described, never trusted.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "decode.h"

namespace qx::conv::inspect {

// The inspector prints what the decoders read.
using decode::Bytes;
using decode::Cursor;
using decode::ImageRef;

// Decodes a whole file: a download file (header and body by its type) or a
// transfer package. False when the bytes are neither.
bool InspectFile(Bytes file, std::ostream& out);

// The header of a download file; false when the bytes do not start with one.
bool InspectHeader(Bytes file, std::ostream& out);

// Bodies by type (the bytes after the 128-byte header).
void InspectTemplateBody(Bytes body, std::ostream& out);
void InspectDatabaseBody(Bytes body, std::ostream& out);
void InspectBitmapBody(Bytes body, std::ostream& out);
void InspectMessageBody(Bytes body, std::ostream& out);
// The image section of a template body (entries with raster blocks, see
// decode::ImageRef). Without references each block runs to the end of the
// section and is shown as bytes.
void InspectImageSection(Bytes section, std::ostream& out);
void InspectImageSection(Bytes section, std::size_t sectionOffset, const std::vector<ImageRef>& refs,
                         std::ostream& out);
// A transfer package; false when the bytes are not one.
bool InspectPackage(Bytes file, std::ostream& out);

// Helpers shared by the decoders.
std::string Hex(std::uint32_t value, int digits);
void HexDump(Bytes bytes, std::ostream& out, const std::string& indent, std::size_t limit = 256);
// Readable form of bytes of the PC's code page: printable ASCII as it is,
// other bytes as \xNN, a line feed as \n, a tab as \t.
std::string QuotedBytes(Bytes bytes);
// Decoded text quoted for the terminal: a line feed as \n, a tab as \t,
// other control characters (C0, DEL and C1) as \uNNNN, '"' and '\' after a
// backslash; the rest in the terminal's character set.
std::string QuotedText(const std::u16string& text);
// Readable form of a printer character code (the character, or its code).
std::string CharName(std::uint16_t code);
// `, text "..."` with the decoded characters quoted as QuotedText does,
// when they say more than the codes (some code is not ASCII), else "".
std::string DecodedNote(const std::u16string& text, const std::vector<std::uint16_t>& codes, bool display);

// The inspector's text of decoded image entries.
void PrintImageSection(Bytes section, std::size_t sectionOffset, const std::vector<ImageRef>& refs,
                       const std::vector<decode::ImageEntry>& entries, std::ostream& out);

}  // namespace qx::conv::inspect
