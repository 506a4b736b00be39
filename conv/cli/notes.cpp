/*
 * Prints each note that TakeNotesToSay returns to standard error, prefixed with "qxtconv: ".
 */
#include "notes.h"

#include <cstdio>
#include <string>

#include "library_binding.h"
#include "qx/platform/program_io.h"
#include "qx/platform/system_notes.h"

namespace qx::conv {

void SayNotes(ConverterLibrary* library) {
  // A null library must not be dereferenced, so null replaces its TakeNote.
  for (const std::string& note : TakeNotesToSay(library != nullptr ? library->TakeNote : nullptr))
    (void)PrintOutput(stderr, "qxtconv: %s\n", note.c_str());
}

}  // namespace qx::conv
