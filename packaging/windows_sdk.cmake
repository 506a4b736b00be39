# The SDK folder of the Windows installers: qxtconv.dll, its header and its
# import libraries for both toolchains host programs use — qxtconv.lib for
# Microsoft's linker (llvm-dlltool writes the short import format it reads)
# and libqxtconv.dll.a for MinGW — made from one list of exports. On 32-bit
# Windows the functions use the standard call convention: callers refer to
# the decorated names (Initialize@4), which both import libraries map to the
# plain names the DLL exports.

set(QX_SDK_DIR ${CMAKE_BINARY_DIR}/sdk)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(machine i386)
  set(dlltool_machine i386)
  set(kill_at -k)
  # Bytes of arguments of each export (the suffix of its decorated name).
  set(QX_SDK_EXPORTS
      "Initialize@4" "TcGetLastError@0" "GetKeyInfo@16" "QueryInfo@12" "CnvLtxToXb3@8" "CnvCsvToXb3@8"
      "CnvBmpToXb3@8" "CnvQmsToXb3@8" "CnvXb3ToQms@8" "CnvLtxToQpk@8" "CnvXb3ToQpk@8" "GetLTXFlag@0")
else()
  set(machine i386:x86-64)
  set(dlltool_machine i386:x86-64)
  set(kill_at)
  set(QX_SDK_EXPORTS Initialize TcGetLastError GetKeyInfo QueryInfo CnvLtxToXb3 CnvCsvToXb3 CnvBmpToXb3
                     CnvQmsToXb3 CnvXb3ToQms CnvLtxToQpk CnvXb3ToQpk GetLTXFlag)
endif()
list(JOIN QX_SDK_EXPORTS "\n  " exports)
file(WRITE ${QX_SDK_DIR}/qxtconv.def "LIBRARY \"qxtconv.dll\"\nEXPORTS\n  ${exports}\n")

find_program(QX_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
string(REGEX REPLACE "g(cc|\\+\\+)(-posix)?$" "dlltool" QX_MINGW_DLLTOOL_NAME "${CMAKE_CXX_COMPILER}")
find_program(QX_MINGW_DLLTOOL NAMES ${QX_MINGW_DLLTOOL_NAME})
if(NOT QX_LLVM_DLLTOOL OR NOT QX_MINGW_DLLTOOL)
  message(STATUS "SDK import libraries left out: llvm-dlltool or ${QX_MINGW_DLLTOOL_NAME} not found")
  return()
endif()
if(machine STREQUAL "i386")
  set(llvm_machine i386)
else()
  set(llvm_machine i386:x86-64)
endif()
add_custom_command(
  OUTPUT ${QX_SDK_DIR}/qxtconv.lib ${QX_SDK_DIR}/libqxtconv.dll.a
  COMMAND ${QX_LLVM_DLLTOOL} -m ${llvm_machine} -d ${QX_SDK_DIR}/qxtconv.def -l ${QX_SDK_DIR}/qxtconv.lib ${kill_at}
  COMMAND ${QX_MINGW_DLLTOOL} -m ${dlltool_machine} -d ${QX_SDK_DIR}/qxtconv.def -l ${QX_SDK_DIR}/libqxtconv.dll.a
          ${kill_at}
  DEPENDS ${QX_SDK_DIR}/qxtconv.def
  COMMENT "Import libraries of qxtconv.dll for the SDK")
add_custom_target(qxtconv-sdk ALL DEPENDS ${QX_SDK_DIR}/qxtconv.lib ${QX_SDK_DIR}/libqxtconv.dll.a)
