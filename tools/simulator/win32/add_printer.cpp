// qxsim-addprinter: installs (or removes) a local printer of our own making
// in the spooler, so that Windows builds can be run against the printer
// simulator under Wine: a level-3 driver entry and a level-2 printer on the
// given port.
//
//   qxsim-addprinter NAME DRIVER PORT [ATTRIBUTES]
//   qxsim-addprinter --remove NAME DRIVER
#include <windows.h>
#include <winspool.h>
// After windows.h.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The arguments as the system has them, in UTF-16: a narrow argv holds
// only what the ANSI code page can write, and test printers are named in
// other scripts too.
std::vector<std::wstring> WideArguments() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> out;
  if (args == nullptr) return out;
  for (int i = 0; i < count; ++i) out.emplace_back(args[i]);
  LocalFree(args);
  return out;
}

std::string Utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 1u, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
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

int main() {
  const std::vector<std::wstring> args = WideArguments();
  const auto argc = args.size();
  if (argc == 4 && args[1] == L"--remove") return Remove(args[2], args[3]);
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr,
                 "usage: qxsim-addprinter NAME DRIVER PORT [ATTRIBUTES]\n"
                 "       qxsim-addprinter --remove NAME DRIVER\n");
    return 2;
  }
  std::wstring name = args[1];
  std::wstring driverName = args[2];
  std::wstring port = args[3];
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
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL | (argc == 5 ? std::wcstoul(args[4].c_str(), nullptr, 0) : 0);
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (printer == nullptr && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
    std::fprintf(stderr, "qxsim-addprinter: the printer was not added (error %lu)\n", GetLastError());
    return 1;
  }
  if (printer != nullptr) ClosePrinter(printer);
  std::printf("printer \"%s\" with driver \"%s\" on port %s\n", Utf8(name).c_str(), Utf8(driverName).c_str(),
              Utf8(port).c_str());
  return 0;
}
