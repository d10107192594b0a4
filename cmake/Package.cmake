# The Debian package: cpack -G DEB in the build folder makes
# bmpedit_<version>-<revision>_<arch>.deb of everything the install rules
# install, with the Debian changelog data/changelog.Debian, whose newest
# entry carries that version and revision.
set(BMPEDIT_MAINTAINER "The bmpedit developers <maintainers@bmpedit.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bmpedit)
set(CPACK_PACKAGE_VENDOR "The bmpedit developers")
set(CPACK_PACKAGE_CONTACT "${BMPEDIT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for 24-bit BMP images")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The revision of the package of one upstream version: 1 for the first,
# counting up when only the packaging changes.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_BMPEDIT_STRIP "${CMAKE_STRIP}")
set(CPACK_BMPEDIT_DEBIAN_CHANGELOG "${CMAKE_CURRENT_SOURCE_DIR}/data/changelog.Debian")
set(CPACK_BMPEDIT_LINTIAN_OVERRIDES "${CMAKE_CURRENT_SOURCE_DIR}/data/lintian-overrides")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebianTree.cmake")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BMPEDIT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
A small, exact and fast desktop editor for uncompressed 24-bit BMP images,
with a Russian user interface: invert, fill, scale, mirror, rotate by any
angle, per-channel brightness and contrast, a blur and a user-defined
3x3, 5x5 or 7x7 filter. Every operation gives exactly defined bytes, and
the command-line tool bmpedit-batch runs the same operations on files.")
# The libraries the programs link come from dpkg-shlibdeps; the windowing
# plug-ins are loaded at run time, so no linker sees them, and Qt only
# recommends them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libqt6svg6: the SVG icon engine that draws the window icon (a plugin, so
# no library dependency names it).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
# Russian texts of Qt's own dialogs and buttons.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
