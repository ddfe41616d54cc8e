# "cpack -G DEB" in the build folder builds varnholt_VERSION_ARCH.deb. Its dependencies are
# those of the shared libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_PACKAGE_NAME varnholt)
set(CPACK_PACKAGE_VENDOR "The Varnholt project")
set(CPACK_PACKAGE_CONTACT "The Varnholt project <varnholt@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "resource file tool for Heroes of Might and Magic 3")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://varnholt.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The summary above is the first line; this is the extended description after it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Varnholt opens, inspects and rebuilds the resource files of the game Heroes of
Might and Magic 3: its LOD, SND and VID archives, its PCX images and its
high-score file. An opened archive is unpacked into a workspace folder, where
its entries can be edited with any tool, and rebuilt from there.
.
The command-line tool varnholt-cli drives the same file model from scripts.")

include(CPack)
