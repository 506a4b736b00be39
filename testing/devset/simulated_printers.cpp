/*
 * Starts one simulator per printer on its own socket and thread, and maps each port name to its
 * endpoint in host.ini. QX_HOST is set only after that file is complete. The destructor ends the
 * threads before the members go.
 */
#include "qx/testing/simulated_printers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "qx/platform/utf8.h"
#include "server.h"

namespace qx::devset::test {

SimulatedPrinters::SimulatedPrinters(const std::vector<SimulatedPrinter>& simulated) {
  std::ofstream host(folder_.Root() / "host.ini");
  host << "[UsbPorts]\n";
  for (std::size_t i = 0; i < simulated.size(); ++i) {
    sim::ServerConfig config;
    config.unixPath = (folder_.Root() / ("p" + std::to_string(i) + ".sock")).string();
    sim::PrinterConfig printer;
    printer.seriesCode = simulated[i].series;
    printer.modelCode = simulated[i].model;
    servers_.push_back(std::make_unique<sim::Server>(config, printer));
    std::string error;
    if (!servers_.back()->Start(&error)) std::abort();
    host << Utf16ToUtf8(simulated[i].info.portName) << "=" << servers_.back()->Endpoint() << "\n";
    printers.push_back(simulated[i].info);
  }
  // Closing flushes the buffer, so the check below also catches late write errors.
  host.close();
  if (!host) std::abort();
  if (::setenv("QX_HOST", (folder_.Root() / "host.ini").c_str(), 1) != 0) std::abort();
  threads_.reserve(servers_.size());
  // Each thread keeps a reference into servers_, so that vector must not change while they run.
  for (auto& s : servers_) threads_.emplace_back([&s] { s->Run(); });
}

SimulatedPrinters::~SimulatedPrinters() {
  for (auto& s : servers_) s->Stop();
  for (auto& t : threads_) t.join();
}

IPortIo& SimulatedPrinters::PortIo() { return SystemPortIo(); }
IClock& SimulatedPrinters::Clock() { return SystemClock(); }

}  // namespace qx::devset::test
