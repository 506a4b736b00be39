# Turns the string table source (strings_enu.lng) into a resource script for
# windres: cmake -DIN=strings_enu.lng -DOUT=strings_enu.rc -P make_rc.cmake
# With -DLAYOUT=dialogs_enu.rc the dialog, menu and icon
# resource of that file follow the string table; its @RES_DIR@ becomes the
# folder of the layout file (where the icons are). The script includes
# resource.h (the ids of the layout), so it is compiled with this folder on
# the include path.
file(STRINGS "${IN}" lines ENCODING UTF-8)
set(rc "// Generated from strings_enu.lng; do not edit.\n#pragma code_page(65001)\n#include \"resource.h\"\nLANGUAGE 0x09, 0x01\nSTRINGTABLE\nBEGIN\n")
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
  string(APPEND rc "  ${id}, L\"${text}\"\n")
endforeach()
string(APPEND rc "END\n")
if(LAYOUT)
  file(READ "${LAYOUT}" layout)
  get_filename_component(res_dir "${LAYOUT}" DIRECTORY)
  string(REPLACE "@RES_DIR@" "${res_dir}" layout "${layout}")
  string(APPEND rc "\n${layout}")
endif()
file(WRITE "${OUT}" "${rc}")
