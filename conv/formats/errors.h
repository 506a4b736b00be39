#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qx::conv {

// Last-error codes reported by TcGetLastError.
enum ErrorCode : std::int32_t {
  kNoError = 0,
  kCsvUnreadable = 1,     // the CSV file cannot be opened or read
  kBitmapUnreadable = 2,  // a bitmap cannot be loaded
  kFinishFileError = 3,   // file error while finishing the download file
  kOutOfMemory = 4,       // memory for a raster or the finishing step
  kGeneralFailure = 6,    // no object in the template, or any other failure
  kTooManyObjects = 8,    // more than 1000 template objects
  kWrongPrinter = 11,     // the source's printer id is not "3237"
  kObjectDropped = 14,    // a barcode or 2D barcode could not be encoded
  kBarcodeLength = 17,    // encoded barcode data outside its length range
};

// A file operation failed. Raised by the file classes and caught at the
// export, which turns it into the code the conversion asks for.
class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace qx::conv
