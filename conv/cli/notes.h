#pragma once
// The platform layer's notes (why the system could not answer a question)
// on standard error: those the converter library kept and the program's
// own, each text once per run.
namespace qx::conv {

struct ConverterLibrary;

// Says the notes made since the last call: the library's (when `library`
// is not null), then the program's.
void SayNotes(ConverterLibrary* library);

}  // namespace qx::conv
