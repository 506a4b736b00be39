// qxsim-addprinter: installs (or removes) a local printer of our own making
// in the spooler, so that Windows builds can be run against the printer
// simulator under Wine: a level-3 driver entry and a level-2 printer on the
// given port.
//
//   qxsim-addprinter NAME DRIVER PORT [ATTRIBUTES]
//   qxsim-addprinter --remove NAME DRIVER
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring Wide(const char* s) {
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  std::wstring w(n > 0 ? static_cast<std::size_t>(n) : 1u, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
  w.resize(w.size() - 1);
  return w;
}

int Remove(std::wstring name, std::wstring driver) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (OpenPrinterW(name.data(), &printer, &access)) {
    DeletePrinter(printer);
    ClosePrinter(printer);
  }
  DeletePrinterDriverW(nullptr, nullptr, driver.data());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--remove") return Remove(Wide(argv[2]), Wide(argv[3]));
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr,
                 "usage: qxsim-addprinter NAME DRIVER PORT [ATTRIBUTES]\n"
                 "       qxsim-addprinter --remove NAME DRIVER\n");
    return 2;
  }
  std::wstring name = Wide(argv[1]);
  std::wstring driverName = Wide(argv[2]);
  std::wstring port = Wide(argv[3]);
  std::wstring file = L"wineps.drv";
  std::wstring processor = L"winprint";
  std::wstring datatype = L"RAW";

  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = driverName.data();
  driver.pDriverPath = file.data();
  driver.pDataFile = file.data();
  driver.pConfigFile = file.data();
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)) &&
      GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED) {
    std::fprintf(stderr, "qxsim-addprinter: the driver was not added (error %lu)\n", GetLastError());
    return 1;
  }
  PRINTER_INFO_2W info{};
  info.pPrinterName = name.data();
  info.pPortName = port.data();
  info.pDriverName = driverName.data();
  info.pPrintProcessor = processor.data();
  info.pDatatype = datatype.data();
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL | (argc == 5 ? std::strtoul(argv[4], nullptr, 0) : 0);
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (printer == nullptr && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
    std::fprintf(stderr, "qxsim-addprinter: the printer was not added (error %lu)\n", GetLastError());
    return 1;
  }
  if (printer != nullptr) ClosePrinter(printer);
  std::printf("printer \"%s\" with driver \"%s\" on port %s\n", argv[1], argv[2], argv[3]);
  return 0;
}
