// Decoders of the bodies other rooms write, until each has its own: a hex
// dump of the bytes.
#include "inspect.h"

namespace qx::conv::inspect {

void InspectImageSection(Bytes section, std::ostream& out) { HexDump(section, out, "  "); }

void InspectDatabaseBody(Bytes body, std::ostream& out) {
  out << "database body\n";
  HexDump(body, out, "  ");
}

void InspectBitmapBody(Bytes body, std::ostream& out) {
  out << "bitmap body\n";
  HexDump(body, out, "  ");
}

void InspectMessageBody(Bytes body, std::ostream& out) {
  out << "message body\n";
  HexDump(body, out, "  ");
}

bool InspectPackage(Bytes, std::ostream&) { return false; }

}  // namespace qx::conv::inspect
