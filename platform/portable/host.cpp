#include "host.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "qx/platform/files.h"
#include "qx/platform/number_scan.h"

namespace qx::host {
namespace {

std::mutex g_mutex;
std::unique_ptr<profile::Document> g_doc;

profile::Document LoadDescription() {
  const char* path = std::getenv("QX_HOST");
  if (path == nullptr || *path == '\0') return profile::Document{};
  auto bytes = ReadWholeFile(path, 16u << 20);
  if (!bytes) return profile::Document{};
  return profile::Document::Parse(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace

const profile::Document& Description() {
  std::lock_guard lock(g_mutex);
  if (g_doc == nullptr) g_doc = std::make_unique<profile::Document>(LoadDescription());
  return *g_doc;
}

void Reload() {
  std::lock_guard lock(g_mutex);
  g_doc = std::make_unique<profile::Document>(LoadDescription());
}

void Use(profile::Document doc) {
  std::lock_guard lock(g_mutex);
  g_doc = std::make_unique<profile::Document>(std::move(doc));
}

std::optional<std::string> Value(std::string_view section, std::string_view key) {
  const auto& doc = Description();
  if (!doc.Find(section, key)) return std::nullopt;
  // Read as the profile functions read values (one pair of quotes removed).
  return profile::ReadString(doc, section, key, "", 1u << 16);
}

std::string String(std::string_view section, std::string_view key, std::string_view def) {
  auto v = Value(section, key);
  return v ? *v : std::string(def);
}

long long Integer(std::string_view section, std::string_view key, long long def) {
  auto v = Value(section, key);
  if (!v) return def;
  auto n = ScanDecimal(*v);
  return n ? n->value : def;
}

}  // namespace qx::host
