#pragma once
// The host description of the portable build: an INI file named by the
// environment variable QX_HOST that declares what Windows would report
// (printers, drives, registry values, code page, driver directory, ...).
// Without it the host is empty.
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
// Replaces the description by a parsed document (tests and fuzz targets).
void Use(profile::Document doc);

std::optional<std::string> Value(std::string_view section, std::string_view key);
std::string String(std::string_view section, std::string_view key, std::string_view def);
long long Integer(std::string_view section, std::string_view key, long long def);

}  // namespace qx::host
