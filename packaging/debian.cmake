# Debian packages through CPack's DEB generator: one package per component,
# built from the install rules of the tree CI has already built (no second
# build from source). dpkg-shlibdeps computes the dependencies on system
# libraries; the dependencies between our own packages are written here,
# because the programs load our libraries at run time by name, which
# dpkg-shlibdeps cannot see.

set(QX_DEB_COMPONENTS tools qxtconv qxcaps dev)
if(TARGET qxpreview)
  list(APPEND QX_DEB_COMPONENTS qxpreview)
endif()

# Every package carries its copyright file, its changelog (compressed, as
# Debian policy asks) and its lintian overrides in its documentation folder.
foreach(c ${QX_DEB_COMPONENTS})
  set(QX_DEB_PACKAGE ${QX_DEB_${c}})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/deb/${QX_DEB_PACKAGE})
  configure_file(${QX_PACKAGE_DIR}/debian/changelog.in ${dir}/changelog.Debian @ONLY)
  execute_process(COMMAND gzip -9nf ${dir}/changelog.Debian RESULT_VARIABLE rc)
  install(FILES ${QX_PACKAGE_DIR}/debian/copyright ${dir}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QX_DEB_PACKAGE} COMPONENT ${c})
  if(EXISTS ${QX_PACKAGE_DIR}/debian/lintian/${QX_DEB_PACKAGE})
    install(FILES ${QX_PACKAGE_DIR}/debian/lintian/${QX_DEB_PACKAGE}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${c})
  endif()
endforeach()

# The fonts the label preview draws with (chosen for the preview, listed one
# package per line).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QX_PACKAGE_DIR}/debian/fonts.txt)
file(STRINGS ${QX_PACKAGE_DIR}/debian/fonts.txt QX_PREVIEW_FONTS REGEX "^[a-z0-9]")
list(JOIN QX_PREVIEW_FONTS ", " QX_PREVIEW_FONT_DEPENDS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qxsuite)
set(CPACK_PACKAGE_VERSION ${QX_VERSION})
set(CPACK_PACKAGE_VENDOR "QX suite developers")
set(CPACK_PACKAGE_CONTACT "QX suite developers <dev@qx.invalid>")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/out/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${QX_DEB_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://qx.invalid/qxsuite")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(exact "(= ${QX_VERSION}-1)")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${QX_DEB_tools})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS
    "${QX_DEB_qxtconv} ${exact}, ${QX_DEB_qxcaps} ${exact}, ${QX_PREVIEW_FONT_DEPENDS}")
set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA ${QX_PACKAGE_DIR}/debian/conffiles ${QX_PACKAGE_DIR}/debian/postinst
                                             ${QX_PACKAGE_DIR}/debian/postrm)
set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "label printer settings tool, converter and capabilities tools
Command-line programs of the QX label printer suite: qxdevset-cli reads and
changes the settings of a QX-7100 series printer through CUPS, qxtconv
converts label templates, CSV databases, bitmaps and message tables into
printer download files and draws label previews, qxcaps-query asks the
media capabilities library, qxprinter-sim simulates a printer and qxdrv-data
writes the driver core's media data. With manual pages, the example model
data in the printer-driver directory and the settings files in /etc/qx.")

# Library packages refresh the loader's cache through dpkg's ldconfig trigger
# (their own scripts stand in for the ones CPack would write, which call
# ldconfig directly).
foreach(c QXTCONV QXCAPS QXPREVIEW)
  set(CPACK_DEBIAN_${c}_PACKAGE_CONTROL_EXTRA ${QX_PACKAGE_DIR}/debian/lib/triggers ${QX_PACKAGE_DIR}/debian/lib/postinst
                                              ${QX_PACKAGE_DIR}/debian/lib/postrm)
  set(CPACK_DEBIAN_${c}_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endforeach()

set(CPACK_DEBIAN_QXTCONV_PACKAGE_NAME ${QX_DEB_qxtconv})
set(CPACK_DEBIAN_QXTCONV_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_QXTCONV_DESCRIPTION "label template converter library
Shared library of the QX label printer suite that turns label templates,
CSV databases, bitmaps and message tables into printer download files and
transfer packages, for host programs that call its flat C interface.")

set(CPACK_DEBIAN_QXCAPS_PACKAGE_NAME ${QX_DEB_qxcaps})
set(CPACK_DEBIAN_QXCAPS_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_QXCAPS_DESCRIPTION "label printer media capabilities library
Shared library of the QX label printer suite that answers a printer
driver's media capability queries (media list, printable areas, margins,
label-length limits) from the driver core's model data.")

set(CPACK_DEBIAN_QXPREVIEW_PACKAGE_NAME ${QX_DEB_qxpreview})
set(CPACK_DEBIAN_QXPREVIEW_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_QXPREVIEW_PACKAGE_DEPENDS "${QX_PREVIEW_FONT_DEPENDS}")
set(CPACK_COMPONENT_QXPREVIEW_DESCRIPTION "label preview library
Shared library of the QX label printer suite that draws printer download
files as the printer would print them and hands host programs the picture
as RGBA pixels.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${QX_DEB_dev})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(dev_depends "${QX_DEB_qxtconv} ${exact}, ${QX_DEB_qxcaps} ${exact}")
if(TARGET qxpreview)
  string(APPEND dev_depends ", ${QX_DEB_qxpreview} ${exact}")
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${dev_depends}")
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_DEV_DESCRIPTION "QX label printer suite - development files
Headers (qxtconv.h, qxcaps/core_abi.h, qxpreview.h), the link names of the
shared libraries, pkg-config files (qxtconv, qxcaps, qxpreview) and a CMake
package (find_package(qxtconv) gives qxtconv::qxtconv), with a C example of
a host program.")

include(CPack)
