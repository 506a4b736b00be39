#pragma once
// Printer ports: raw bytes to and from the printer, every transfer bounded
// by a time window and repeated until all bytes have moved.
#include <cstdint>
#include <memory>
#include <string>

#include "qx/platform/clock.h"

namespace qx::devset {

class CPort {
 public:
  explicit CPort(std::u16string portName);
  virtual ~CPort();
  CPort(const CPort&) = delete;
  CPort& operator=(const CPort&) = delete;

  // Nonzero when all `length` bytes were sent.
  virtual int Write(const std::uint8_t* data, std::int32_t length) = 0;
  // Nonzero when exactly `length` bytes were received into `buffer`.
  virtual int Read(std::uint8_t* buffer, std::int32_t length) = 0;
  virtual int Close() = 0;
  virtual int Open() = 0;
  virtual int SetBaudRate(std::int32_t baud) = 0;
  virtual int SetDefaultConfig(const std::u16string& device, std::int32_t lengthPlusOne,
                               std::int32_t baud) = 0;

  const std::u16string& PortName() const { return portName_; }
  const std::string& AnsiPortName() const { return ansiPortName_; }

 private:
  std::u16string portName_;
  std::string ansiPortName_;
};

// Reads never ask for more than this many bytes.
inline constexpr std::int32_t kPortBufferSize = 260;

// The maker's USB port library: ordinal 1 writes and ordinal 2 reads a block
// on a spooler port named in ANSI text. Both set *count to the bytes moved
// (also when fewer than asked) and return nonzero on success.
class IPortIo {
 public:
  virtual ~IPortIo() = default;
  virtual int WriteBlock(int reserved, const char* port, const std::uint8_t* data, std::uint32_t length,
                         std::uint32_t* count, std::uint32_t timeoutMs) = 0;
  virtual int ReadBlock(int reserved, const char* port, std::uint8_t* buffer, std::uint32_t length,
                        std::uint32_t* count, std::uint32_t timeoutMs) = 0;
};

// The port library of this system (bound by ordinal on Windows, the host
// description's endpoints on the portable build).
IPortIo& SystemPortIo();

class CPort_USB final : public CPort {
 public:
  static constexpr std::uint32_t kWindowMs = 2000;
  static constexpr std::uint32_t kPauseMs = 200;
  static constexpr std::uint32_t kCallTimeoutMs = 500;

  CPort_USB(std::u16string portName, IPortIo& io, IClock& clock);
  int Write(const std::uint8_t* data, std::int32_t length) override;
  int Read(std::uint8_t* buffer, std::int32_t length) override;
  int Close() override { return 1; }
  int Open() override { return 1; }
  int SetBaudRate(std::int32_t) override { return 1; }
  int SetDefaultConfig(const std::u16string&, std::int32_t, std::int32_t) override { return 1; }

 private:
  IPortIo& io_;
  IClock& clock_;
};

// An opened serial device (the handle of a serial port).
class ISerialDevice {
 public:
  virtual ~ISerialDevice() = default;
  virtual bool WriteFile(const std::uint8_t* data, std::uint32_t length, std::uint32_t* written) = 0;
  virtual bool ReadFile(std::uint8_t* buffer, std::uint32_t length, std::uint32_t* received) = 0;
  // Applies "<baud>,n,8,1" to the line; false when the line cannot be set.
  virtual bool SetLine(std::int32_t baud) = 0;
  // Stores "<baud>,n,8,1" as the default configuration of `device`.
  virtual bool StoreDefaultConfig(const std::u16string& device, std::int32_t baud) = 0;
  virtual void ClearError() = 0;
};

class CPort_COM final : public CPort {
 public:
  static constexpr std::uint32_t kWindowMs = 1500;
  static constexpr std::uint32_t kPauseMs = 200;

  // No flow of the tool acquires a serial device; `device` is for tests.
  CPort_COM(std::u16string portName, IClock& clock, std::shared_ptr<ISerialDevice> device = nullptr);
  int Write(const std::uint8_t* data, std::int32_t length) override;
  int Read(std::uint8_t* buffer, std::int32_t length) override;
  int Close() override;
  int Open() override { return device_ ? 1 : 0; }
  int SetBaudRate(std::int32_t baud) override;
  int SetDefaultConfig(const std::u16string& device, std::int32_t lengthPlusOne, std::int32_t baud) override;

 private:
  IClock& clock_;
  std::shared_ptr<ISerialDevice> device_;
};

}  // namespace qx::devset
