#pragma once
// The host description of the portable build: an INI file named by the
// environment variable QX_HOST that declares what Windows would report
// (printers, drives, registry values, code page, driver directory, ...).
// When it is given it answers every system question; without it the real
// system answers (CUPS, mounted file systems, the locale, /etc/qx).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qx/platform/profile.h"

namespace qx::host {

// The parsed host description (an empty document when QX_HOST is unset or
// unreadable). Read once per process; Reload() re-reads it (tests).
const profile::Document& Description();
void Reload();
// Replaces the description by a parsed document (tests and fuzz targets);
// the description is then in force as if QX_HOST named it.
void Use(profile::Document doc);

// True when a host description is in force (QX_HOST is set, even to a file
// that cannot be read, or Use() was called): the platform answers from it
// alone. False: the real system answers.
bool Declared();
// Where the description came from, for messages ("QX_HOST=/path").
std::string DescriptionOrigin();

// The path of a system file such as "/proc/self/mountinfo". The variable
// QX_SYSTEM_ROOT (tests only) names a folder that stands in for "/"; it is
// ignored in privileged (set-user-ID, set-group-ID) processes.
std::string SystemPath(std::string_view absolute);

// Keeps a system note (qx/platform/system_notes.h): the portable build's way
// of saying why a system question found no answer (scheduler not reachable,
// a device URI that cannot be used, ...). The program shows it.
void Report(const std::string& text);

std::optional<std::string> Value(std::string_view section, std::string_view key);
std::string String(std::string_view section, std::string_view key, std::string_view def);
long long Integer(std::string_view section, std::string_view key, long long def);

}  // namespace qx::host
