#pragma once
// The language resource file on Windows: a resource-only library, mapped
// as a data file and image resource, never run (its entry point and any
// code in it stay untouched). The program keeps the mapping for its dialogs,
// menus and icons; the string table is read out of it.
#include <windows.h>

#include <string>

#include "app/language.h"

namespace qx::devset::win {

// Maps `path` (with its extension) for its resources; nullptr when it
// cannot be mapped. Release with FreeLibrary.
HMODULE LoadLanguageResourceFile(const std::u16string& path);

// The string table of a mapped language resource file.
StringTable ReadStringTable(HMODULE module);

}  // namespace qx::devset::win
