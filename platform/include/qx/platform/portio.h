#pragma once
// USB port I/O: the printer maker's port library "qxportio", which moves a
// block of bytes to or from the printer behind a spooler USB port.
//
// Windows: bound to qxportio.dll by ordinal (1 = QxPortWrite, 2 = QxPortRead)
// through an import library of our own (link the CMake target `qxportio`).
// The names below are ours; only the ordinals, the argument order and the
// widths are the library's. 32-bit Windows uses the standard call
// convention, as Windows libraries do.
//
// Portable build: a stand-in in qxplatform. The port name is the CUPS
// queue's device URI (socket://HOST[:PORT] through TCP, usb://MAKE/MODEL
// through the matching /dev/usb/lpN), or, with a host description, a name
// it maps to an endpoint (section [UsbPorts]: unix:PATH, tcp:HOST:PORT on
// the loopback interface, dev:PATH). It keeps one
// connection per port name for the life of the process, opened at the first
// transfer; when a connection breaks, that call fails and the next call
// connects again.
//
// Both calls:
//   device       0 (kept for the library; the stand-in ignores it)
//   portName     ANSI spooler port name, zero-terminated, e.g. "USB001"
//   data/buffer  bytes to send / buffer to receive into
//   length       number of bytes to send / wanted
//   transferred  set to the number of bytes actually moved (also when fewer
//                than `length` moved, and 0 on failure)
//   timeoutMs    the call returns within about this many milliseconds
// They return nonzero when bytes moved (or `length` was 0), 0 on failure.
// A read returns as soon as some bytes have arrived, so a reply may come in
// several pieces.
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define QX_PORTIO_CALL __stdcall
#else
#define QX_PORTIO_CALL
#endif

extern "C" {

// Ordinal 1.
std::int32_t QX_PORTIO_CALL QxPortWrite(std::int32_t device, const char* portName, const std::uint8_t* data,
                                        std::uint32_t length, std::uint32_t* transferred,
                                        std::uint32_t timeoutMs);

// Ordinal 2.
std::int32_t QX_PORTIO_CALL QxPortRead(std::int32_t device, const char* portName, std::uint8_t* buffer,
                                       std::uint32_t length, std::uint32_t* transferred,
                                       std::uint32_t timeoutMs);

}  // extern "C"
