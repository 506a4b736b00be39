#pragma once
// Printers for the settings tool's benchmarks: one printer simulator per
// printer, each on a unix socket of its own in a fresh folder, their ports
// named in a host description of their own (QX_HOST is pointed at it), and
// a host that lists the printers and reaches them through the system's
// port library and the real clock (the system's other answers are those of
// PrinterListHost). Portable build only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qx/testing/printer_list_host.h"
#include "qx/testing/temp_folder.h"

namespace qx::sim {
class Server;
}

namespace qx::devset::test {

struct SimulatedPrinter {
  PrinterInfo info;  // as the spooler lists it (name, driver, port, attributes)
  std::uint8_t series = 0x34;
  std::uint8_t model = 0x60;
};

class SimulatedPrinters final : public PrinterListHost {
 public:
  // Starts the simulators; aborts when one cannot start.
  explicit SimulatedPrinters(const std::vector<SimulatedPrinter>& simulated);
  // Stops the simulators and removes the folder.
  ~SimulatedPrinters() override;
  SimulatedPrinters(const SimulatedPrinters&) = delete;
  SimulatedPrinters& operator=(const SimulatedPrinters&) = delete;

  // The folder of the sockets and the host description, for other files
  // of the run.
  const std::filesystem::path& Folder() const { return folder_.Root(); }

  IPortIo& PortIo() override;
  IClock& Clock() override;

 private:
  qx::test::TempFolder folder_;
  std::vector<std::unique_ptr<sim::Server>> servers_;
  std::vector<std::thread> threads_;
};

}  // namespace qx::devset::test
