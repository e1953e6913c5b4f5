# Debian packages for bookworm, made by CPack (cmake --build BUILD --target package): mp3tohtml,
# the command line with its manual page, completions and services, and mp3tohtml-gui, the window
# program with its desktop entry, icons and metainfo, which depends on the first, so that a
# server does not pull in Qt.
set(MP3TOHTML_MAINTAINER "the mp3tohtml authors <mp3tohtml@example.org>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mp3tohtml)
set(CPACK_PACKAGE_VENDOR "the mp3tohtml authors")
set(CPACK_PACKAGE_CONTACT ${MP3TOHTML_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_MP3TOHTML_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackagedPrograms.cmake)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL mp3tohtml)
if(MP3TOHTML_GUI)
  list(APPEND CPACK_COMPONENTS_ALL mp3tohtml-gui)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE mp3tohtml)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Each package's description starts with its own synopsis line; none is put before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEBIAN_MP3TOHTML_PACKAGE_NAME mp3tohtml)
set(CPACK_DEBIAN_MP3TOHTML_DESCRIPTION "HTML index pages of directories of MP3 files, command line
Writes the HTML index page of one directory of a shared-files collection,
mostly MP3 files: one table row per file with its link and its size and, on
request, its bitrate and a pop-up box with its ID3 tag. Options for today's
web servers give standard link addresses, pages in UTF-8, playlists and pages
for a whole tree of directories.

This package holds the mp3tohtml command, for servers and scripts; it needs
no display. With --watch it keeps the pages current as files arrive, go and
change, also as the systemd service mp3tohtml-watch@.")
# The watch service's user: its postinst makes it, with systemd-sysusers or else adduser.
# libsqlite3 is loaded when a cache is first opened, so dpkg-shlibdeps does not see it.
set(CPACK_DEBIAN_MP3TOHTML_PACKAGE_DEPENDS "adduser, libsqlite3-0 (>= 3.20.0)")
# The options file of the service is a conffile (CPack lists none by itself).
file(WRITE ${PROJECT_BINARY_DIR}/debian/mp3tohtml/conffiles "/etc/default/mp3tohtml-watch\n")
configure_file(${PROJECT_SOURCE_DIR}/data/mp3tohtml.postinst ${PROJECT_BINARY_DIR}/debian/mp3tohtml/postinst COPYONLY)
set(CPACK_DEBIAN_MP3TOHTML_PACKAGE_CONTROL_EXTRA
  ${PROJECT_BINARY_DIR}/debian/mp3tohtml/postinst ${PROJECT_BINARY_DIR}/debian/mp3tohtml/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_MP3TOHTML-GUI_PACKAGE_NAME mp3tohtml-gui)
set(CPACK_COMPONENT_MP3TOHTML-GUI_DEPENDS mp3tohtml)
# Qt's SVG icon engine draws the window's icon at any size; without it the window has the 48 pixel one.
set(CPACK_DEBIAN_MP3TOHTML-GUI_PACKAGE_RECOMMENDS libqt6svg6)
set(CPACK_DEBIAN_MP3TOHTML-GUI_DESCRIPTION "HTML index pages of directories of MP3 files, window program
Writes the HTML index page of one directory of a shared-files collection,
mostly MP3 files: one table row per file with its link and its size and, on
request, its bitrate and a pop-up box with its ID3 tag.

This package holds mp3tohtml-gui, the Qt window that lists the directory,
shows a file's tag and writes the page with the options chosen.")

# Each package's machine-readable copyright file, from LICENSE: its text after the copyright
# line, as a paragraph of continuation lines.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" licence "${licence}")
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: mp3tohtml\n"
  "Upstream-Contact: ${MP3TOHTML_MAINTAINER}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${MP3TOHTML_COPYRIGHT}\n"
  "License: ${MP3TOHTML_LICENSE}\n"
  " ${licence}\n")
# Each package's /usr/share/doc as Debian's tools leave it: the changelog and the NEWS of data/,
# compressed without a name or a time (gzip -9n), so that the packages are reproducible.
set(package_docs ${PROJECT_BINARY_DIR}/debian/doc)
add_custom_command(OUTPUT ${package_docs}/changelog.gz ${package_docs}/NEWS.Debian.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${package_docs}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/changelog ${package_docs}/changelog
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/NEWS ${package_docs}/NEWS.Debian
  COMMAND ${GZIP} -9n --force ${package_docs}/changelog ${package_docs}/NEWS.Debian
  DEPENDS ${PROJECT_SOURCE_DIR}/data/changelog ${PROJECT_SOURCE_DIR}/data/NEWS
  COMMENT "The packages' changelog and NEWS"
  VERBATIM)
add_custom_target(mp3tohtml_package_docs ALL DEPENDS ${package_docs}/changelog.gz ${package_docs}/NEWS.Debian.gz)
configure_file(${PROJECT_SOURCE_DIR}/data/README.packages ${package_docs}/README @ONLY)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${package_docs}/changelog.gz ${package_docs}/NEWS.Debian.gz
    ${package_docs}/README DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${component} COMPONENT ${component})
endforeach()

include(CPack)
