# One version for the whole suite: the project version. Programs print it
# with --version, the About box shows it, every Windows .exe and .dll carries
# it in its version resource, the shared libraries take their SONAME from its
# major number and the packages are named after it.

set(QX_VERSION ${PROJECT_VERSION})
set(QX_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(QX_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(QX_VERSION_PATCH ${PROJECT_VERSION_PATCH})
# The ABI number of the shared libraries (libqxtconv.so.1, ...): the exports
# are fixed, so it follows the major version.
set(QX_SOVERSION ${PROJECT_VERSION_MAJOR})

if(WIN32)
  enable_language(RC)
endif()

set(QX_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${QX_GENERATED_DIR}/qx/version.h @ONLY)
# Folders of an installed system the programs fall back to (empty on Windows,
# where everything lies beside the program).
if(WIN32)
  set(QX_DEVSET_DIR_HELP "")
else()
  set(QX_DEVSET_DIR_HELP " when it\\n                       holds qxdevset.ini, else ${QX_DEFAULT_DEVSET_DIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/install_dirs.h.in ${QX_GENERATED_DIR}/qx/install_dirs.h @ONLY)
add_library(qxversion INTERFACE)
target_include_directories(qxversion INTERFACE ${QX_GENERATED_DIR})

# qx_version_resource(TARGET DESCRIPTION text): the Windows version resource
# of an .exe or .dll (file and product version, description, original file
# name). Does nothing on other systems.
function(qx_version_resource target)
  cmake_parse_arguments(V "" "DESCRIPTION" "" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  if(type STREQUAL "EXECUTABLE")
    set(QX_RC_FILETYPE 1)
    set(QX_RC_FILENAME ${name}.exe)
  else()
    set(QX_RC_FILETYPE 2)
    set(QX_RC_FILENAME ${name}.dll)
  endif()
  set(QX_RC_NAME ${name})
  set(QX_RC_DESCRIPTION "${V_DESCRIPTION}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
