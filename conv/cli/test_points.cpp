// The test build's stops (test_points.h). QX_TEST_POINT names the point
// ("NAME" or "NAME:NUMBER"), QX_TEST_READY the file created on arrival.
// The wait ends with the interrupt, or after a minute in any case.
// QX_TEST_THROW names a point that throws.
#include "test_points.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "qx/platform/interrupt.h"

namespace qx::conv {

namespace {

bool Names(const char* variable, const char* name, long number) {
  const char* want = std::getenv(variable);
  return want != nullptr &&
         (std::string(want) == name || std::string(want) == name + (":" + std::to_string(number)));
}

}  // namespace

void TestPoint(const char* name, long number) {
  if (Names("QX_TEST_THROW", name, number)) throw std::runtime_error(std::string("test fault at ") + name);
  const char* ready = std::getenv("QX_TEST_READY");
  if (ready == nullptr || !Names("QX_TEST_POINT", name, number)) return;
  if (std::FILE* f = std::fopen(ready, "w")) (void)std::fclose(f);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!InterruptRequested() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace qx::conv
