#include "host.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "qx/platform/files.h"
#include "qx/platform/number_scan.h"
#include "system_notes.h"

namespace qx::host {
namespace {

// Constant-initialized only: libraries ask from their load-time
// constructors, before dynamic initialization of this file has run.
std::mutex g_mutex;
std::unique_ptr<profile::Document> g_doc;
bool g_declared = false;
std::unique_ptr<std::string> g_origin;

profile::Document LoadDescription() {
  // Not taken from the environment of a set-user-ID or otherwise privileged
  // process (secure_getenv): its caller must not choose what it reads.
  const char* path = ::secure_getenv("QX_HOST");
  g_declared = path != nullptr && *path != '\0';
  g_origin = std::make_unique<std::string>(g_declared ? std::string("QX_HOST=") + path : std::string());
  if (!g_declared) return profile::Document{};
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
  g_declared = true;
  g_origin = std::make_unique<std::string>("a host description given by the program");
}

bool Declared() {
  Description();
  std::lock_guard lock(g_mutex);
  return g_declared;
}

std::string DescriptionOrigin() {
  Description();
  std::lock_guard lock(g_mutex);
  return g_origin ? *g_origin : std::string();
}

std::string SystemPath(std::string_view absolute) {
  // Not taken from the environment of a set-user-ID or otherwise privileged
  // process (secure_getenv), where the caller must not redirect these files.
  const char* root = ::secure_getenv("QX_SYSTEM_ROOT");
  if (root == nullptr || *root == '\0') return std::string(absolute);
  std::string path(root);
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path + std::string(absolute);
}

void Report(const std::string& text) { AddSystemNote(text); }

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
