# `make package`: the install as a Debian package, made by CPack from a stripped install
# (cmake --install --strip). Its dependencies are those a packager's tools find: the libraries
# the programs link through dpkg-shlibdeps, and those they open at run time through the
# programs' own .note.dlopen notes (base/dlopen_note.h), read when the package is made
# (cmake/dlopen-depends.cmake): "required" ones become Depends, the others Recommends.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kolibrimag06)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Kolibrimag 06 developers")
set(CPACK_PACKAGE_CONTACT "Kolibrimag 06 developers <kolibrimag06@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "issue 06 of the Hungarian disk magazine Kolibrimag")
# The synopsis, then the extended description; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Kolibrimag was a Hungarian disk magazine for DOS. This is its issue 06,
rebuilt for today's desktops: the mouse-driven magazine shell with its menu
pages, articles, pictures, live fractal drawings and clock, the text-mode CD
player and the rotozoom effect, all faithful to the originals, on a virtual
PC of their own.

It comes with a sample issue of its own and its music disc, reads the data
files of the original disk where a reader has them, and has kmtool, which
makes and inspects those files.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)

# The programs whose notes name what they open.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/CPackDlopen.cmake CONTENT
  "cmake_policy(VERSION 3.22)
set(KOLIBRI_DLOPEN_PROGRAMS \"$<TARGET_FILE:kolibrimag>;$<TARGET_FILE:korong>;\
$<TARGET_FILE:durudare>;$<TARGET_FILE:kolibri-cd>;$<TARGET_FILE:kmtool>\")
include(${CMAKE_SOURCE_DIR}/cmake/dlopen-depends.cmake)
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackDlopen.cmake)
include(CPack)
