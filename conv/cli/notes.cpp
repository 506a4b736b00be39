#include "notes.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "library_binding.h"
#include "qx/platform/system_notes.h"

namespace qx::conv {

void SayNotes(ConverterLibrary* library) {
  // The library and the program each keep their own notes, and may make
  // the same one (a code page both are asked to convert).
  static std::set<std::string> said;
  std::vector<std::string> notes;
  if (library != nullptr) notes = library->TakeNotes();
  for (std::string& note : TakeSystemNotes()) notes.push_back(std::move(note));
  for (const std::string& note : notes) {
    if (said.insert(note).second) (void)std::fprintf(stderr, "qxtconv: %s\n", note.c_str());
  }
}

}  // namespace qx::conv
