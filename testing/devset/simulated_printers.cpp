#include "qx/testing/simulated_printers.h"

#include <cstdlib>
#include <fstream>

#include "qx/platform/utf8.h"
#include "server.h"

namespace qx::devset::test {

SimulatedPrinters::SimulatedPrinters(std::vector<SimulatedPrinter> printers)
    : printers_(std::move(printers)) {
  std::ofstream host(folder_.Root() / "host.ini");
  host << "[UsbPorts]\n";
  for (std::size_t i = 0; i < printers_.size(); ++i) {
    sim::ServerConfig config;
    config.unixPath = (folder_.Root() / ("p" + std::to_string(i) + ".sock")).string();
    sim::PrinterConfig printer;
    printer.seriesCode = printers_[i].series;
    printer.modelCode = printers_[i].model;
    servers_.push_back(std::make_unique<sim::Server>(config, printer));
    std::string error;
    if (!servers_.back()->Start(&error)) std::abort();
    host << Utf16ToUtf8(printers_[i].info.portName) << "=" << servers_.back()->Endpoint() << "\n";
  }
  host.close();
  if (!host) std::abort();
  if (::setenv("QX_HOST", (folder_.Root() / "host.ini").c_str(), 1) != 0) std::abort();
  threads_.reserve(servers_.size());
  for (auto& s : servers_) threads_.emplace_back([&s] { s->Run(); });
}

SimulatedPrinters::~SimulatedPrinters() {
  for (auto& s : servers_) s->Stop();
  for (auto& t : threads_) t.join();
}

std::optional<std::vector<PrinterInfo>> SimulatedPrinters::EnumeratePrinters() {
  std::vector<PrinterInfo> all;
  all.reserve(printers_.size());
  for (const auto& p : printers_) all.push_back(p.info);
  return all;
}

std::optional<PrinterInfo> SimulatedPrinters::GetPrinter(const std::u16string& name) {
  for (const auto& p : printers_) {
    if (p.info.name == name) return p.info;
  }
  return std::nullopt;
}

IPortIo& SimulatedPrinters::PortIo() { return SystemPortIo(); }
IClock& SimulatedPrinters::Clock() { return SystemClock(); }

}  // namespace qx::devset::test
