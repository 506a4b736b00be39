// Inspector of transfer packages: the job prefix, the model name, the
// download command, and the download file inside, as decode::DecodePackage
// puts it back together, decoded in turn.
#include <optional>

#include "inspect.h"
#include "package.h"

namespace qx::conv::inspect {

using namespace decode;  // the structures the decoders fill

// False means that nothing was printed and the bytes are no package. Once DecodePackage recognizes
// one, the result is true even if it is damaged, since the fault is then part of the text.
bool InspectPackage(Bytes file, std::ostream& out) {
  const std::optional<Package> decoded = DecodePackage(file);
  if (!decoded) return false;
  const Package& p = *decoded;
  out << "transfer package (" << file.size() << " bytes)\n  job prefix    (" << kJobPrefixBytes
      << " bytes, as expected)\n";
  // The faults are tested in the order of the parts in the file, and each returns before anything
  // behind the faulty part is printed.
  if (p.fault == PackageFault::kNameNotTerminated) {
    out << "  model name    (not terminated)\n";
    HexDump(p.nameArea, out, "  ", kMaxModelNameBytes);
    return true;
  }
  out << "  model name    \"" << QuotedBytes(p.modelName) << "\"\n";
  if (p.fault == PackageFault::kNoDownloadCommand) {
    out << "  (no download command at " << p.commandAt << ")\n";
    HexDump(p.command, out, "  ", 16);
    return true;
  }
  out << "  download command at " << p.commandAt << "\n";
  if (p.fault == PackageFault::kNoDownloadFile) {
    out << "  no download file (the package ends after its prefix)\n";
    return true;
  }
  if (p.fault == PackageFault::kShortDownloadFile) {
    out << "  download file of " << p.afterCommand.size() << " bytes, shorter than a header\n";
    HexDump(p.afterCommand, out, "  ", 128);
    return true;
  }
  if (p.repeatedLengthCutOff) out << "  (the repeated body length is cut off)\n";
  if (p.hasRepeatedLength) {
    out << "  repeated body length " << p.repeatedLength;
    if (p.repeatedLength == p.bodyLength) {
      out << " (matches the header)\n";
    } else {
      out << " (header says " << p.bodyLength << ")\n";
    }
    if (p.padByte) out << "  pad byte after the download file\n";
    // Independent of the comparison above: with 500 repeated, 500 in the header and 480 bytes
    // held, the lengths match and this note still appears.
    if (p.body.size() != p.bodyLength) {
      out << "  (the package holds a body of " << p.body.size() << " bytes, the header announces "
          << p.bodyLength << ")\n";
    }
  }
  out << "embedded download file (" << p.download.size() << " bytes)\n";
  // Tested here because the result of InspectFile is not looked at; without a valid header the
  // first bytes are dumped instead.
  if (DecodeHeader(p.download).valid) {
    InspectFile(p.download, out);
  } else {
    out << "  (no download header)\n";
    HexDump(p.download, out, "  ", 128);
  }
  return true;
}

}  // namespace qx::conv::inspect
