# Import library for the maker's USB port library qxportio.dll, made from our
# own module definition: the product binds to ordinals 1 (write) and 2 (read).
# 32-bit Windows decorates the standard-call names with the argument bytes.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(QX_PORTIO_DECORATION "@24")
else()
  set(QX_PORTIO_DECORATION "")
endif()
set(QX_PORTIO_DEF ${CMAKE_CURRENT_BINARY_DIR}/qxportio.def CACHE INTERNAL "module definition of qxportio.dll")
configure_file(${CMAKE_CURRENT_LIST_DIR}/qxportio.def.in ${QX_PORTIO_DEF} @ONLY)

if(NOT CMAKE_DLLTOOL)
  string(REGEX REPLACE "gcc(-posix)?$" "dlltool" QX_DLLTOOL_GUESS "${CMAKE_C_COMPILER}")
  find_program(CMAKE_DLLTOOL NAMES ${QX_DLLTOOL_GUESS} dlltool REQUIRED)
endif()

set(QX_PORTIO_IMPLIB ${CMAKE_CURRENT_BINARY_DIR}/libqxportio.a)
add_custom_command(OUTPUT ${QX_PORTIO_IMPLIB}
                   COMMAND ${CMAKE_DLLTOOL} -d ${QX_PORTIO_DEF} -l ${QX_PORTIO_IMPLIB}
                   DEPENDS ${QX_PORTIO_DEF}
                   COMMENT "Import library for qxportio.dll (ordinals 1 and 2)")
add_custom_target(qxportio_implib DEPENDS ${QX_PORTIO_IMPLIB})

add_library(qxportio INTERFACE)
target_link_libraries(qxportio INTERFACE ${QX_PORTIO_IMPLIB})
add_dependencies(qxportio qxportio_implib)
