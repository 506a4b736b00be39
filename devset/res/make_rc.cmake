# Turns the string table source of one language (strings_CODE.lng) into a
# resource script for windres:
#   cmake -DIN=strings_enu.lng -DOUT=strings_enu.rc -P make_rc.cmake
# With -DLAYOUT=dialogs_enu.rc the dialog, menu and icon resources of that
# file follow the string table; its @RES_DIR@ becomes the folder of the
# layout file (where the icons are), and its first LANGUAGE statement is the
# language of the string table too (English without a layout). The script is
# UTF-8 and says so (#pragma code_page(65001)), so windres stores every text,
# CJK and Arabic alike, as the UTF-16 it decodes from it. The script includes
# resource.h (the ids of the layout), so it is compiled with this folder on
# the include path.
file(STRINGS "${IN}" lines ENCODING UTF-8)
set(language "0x09, 0x01")
if(LAYOUT)
  file(READ "${LAYOUT}" layout)
  if(layout MATCHES "\nLANGUAGE[ \t]+([0-9A-Fa-fx]+,[ \t]*[0-9A-Fa-fx]+)")
    set(language "${CMAKE_MATCH_1}")
  endif()
endif()
get_filename_component(in_name "${IN}" NAME)
set(rc "// Generated from ${in_name}; do not edit.\n#pragma code_page(65001)\n#include \"resource.h\"\nLANGUAGE ${language}\nSTRINGTABLE\nBEGIN\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*#" OR line MATCHES "^[ \t]*$")
    continue()
  endif()
  if(NOT line MATCHES "^[ \t]*([0-9]+)[ \t]+\"(.*)\"[ \t]*$")
    message(FATAL_ERROR "Malformed string table line: ${line}")
  endif()
  set(id "${CMAKE_MATCH_1}")
  set(text "${CMAKE_MATCH_2}")
  # Resource scripts write a quote inside a string as two quotes.
  string(REPLACE "\\\"" "\"\"" text "${text}")
  # A narrow literal: windres decodes it with the code page above. (It
  # widens the bytes of an L"..." literal one by one instead, which turns
  # every character outside ASCII into garbage.)
  string(APPEND rc "  ${id}, \"${text}\"\n")
endforeach()
string(APPEND rc "END\n")
if(LAYOUT)
  get_filename_component(res_dir "${LAYOUT}" DIRECTORY)
  string(REPLACE "@RES_DIR@" "${res_dir}" layout "${layout}")
  string(APPEND rc "\n${layout}")
endif()
file(WRITE "${OUT}" "${rc}")
