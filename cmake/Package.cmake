# The Debian package (cmake --build DIR --target package): dist/pq47app_VERSION_ARCH.deb, its
# run-time dependencies computed by dpkg-shlibdeps from the programs' libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pq47app)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_SOURCE_DIR}/dist)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Halvex Technologies <support@pq47.example.com>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pq47.example.com")
# The plug-ins Qt loads (database drivers, the display platform) are not seen by
# dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop companion of the PQ47 hand-held luminometer")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Keeps a local database of test results and of the configuration the Units\n\
work with, and synchronises the Units over USB and Wi-Fi: new results come\n\
into the database, the configuration and the time of day go to each Unit.\n\
.\n\
Provides the window program pq47app and the command-line program pq47ctl,\n\
which synchronises unattended, on a timer if asked to. A udev rule gives the\n\
person at the seat access to a Unit plugged in by USB.")
include(CPack)
