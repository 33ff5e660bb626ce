# The Debian package, velmora_<version>_amd64.deb, made by cpack from the install rules of
# the release preset's build, for /usr (scripts/release.sh runs it). Its dependencies are found by dpkg-shlibdeps, with what the
# window needs beyond the libraries it links: Qt's platform plugins to open at all, and the
# font its captions are measured in.
include(GNUInstallDirs)

set(velmora_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/velmora)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${velmora_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "Velmora developers <velmora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "put your own pictures on football kit files")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Velmora turns a picture into the front, back or sleeve image of a football
game's kit (an FSH texture file), scales it to the three sizes the kit holds
and writes it into the existing kit file, in the kit's own colours or the
picture's. Every other byte of the kit file stays as it was, and a write ends
with the file either as it was or completely written.
.
The package holds the window, velmora, and the command line, velmora-kit,
which also looks inside kits, takes their pictures out and puts them back.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# What Debian's policy asks beyond the install rules, put into the staged package: manual
# pages and the changelog compressed, the changelog in Debian's form from CHANGELOG.md.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianStage.cmake)
set(CPACK_VELMORA_CHANGELOG ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set(CPACK_VELMORA_DOC_DIR ${velmora_doc_dir})
set(CPACK_VELMORA_MAN_DIR ${CMAKE_INSTALL_MANDIR})
include(CPack)
