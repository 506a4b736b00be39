#pragma once
// The library's process-wide state, set up when the library is loaded into
// a process and freed when it leaves it. The system's attach code calls
// these once each.

namespace qxcaps {

// Loads the tables through the driver core library of the printer-driver
// directory. False when loading failed; every query then answers -1.
bool Attach();

// Frees the tables.
void Detach();

}  // namespace qxcaps
