# The Debian package: `cpack -G DEB` in a build directory writes pricelark_<version>_<arch>.deb
# with what `cmake --install` puts in the "app" component (the program, its desktop entry,
# icons, metainfo, autostart template, man page, copyright file and changelog). cpack installs
# that component alone, so nothing else of the build (tests, benchmarks, tools, fuzz targets)
# can end up in the package.

set(CPACK_PACKAGE_NAME pricelark)
set(CPACK_PACKAGE_VENDOR "The Pricelark developers")
set(CPACK_PACKAGE_CONTACT "The Pricelark developers <packages@pricelark.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Live AI model pricing and benchmarks in your panel")
# Lines of the package's long description, under 80 columns as Debian wants them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Lumenrow keeps the prices and standing of large language models one glance"
    "away: a label in the panel shows a chosen model and its blended price per"
    "million tokens, and a click opens the curated model list with filters,"
    "search, sorting, pins, price history, price-drop alerts, a comparison and a"
    "monthly cost calculator. The data comes from the public OpenRouter catalogue."
    ""
    "pricelark --print prints the same for status bars and scripts.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};app;/")

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pricelark.app/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the program links come from dpkg-shlibdeps. The QML modules its views import
# are plugins Qt loads at run time, which no linker records, so they are named here: QtQuick,
# Controls (Basic), Layouts, Shapes and Window, what Controls is built on (Templates), and what
# QtQuick imports in turn (QtQml's Models and WorkerScript).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, \
qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-window, \
qml6-module-qtqml-models, qml6-module-qtqml-workerscript")

# Checks cpack makes before it builds any package: see PackageChecks.cmake.in.
configure_file("${CMAKE_CURRENT_LIST_DIR}/PackageChecks.cmake.in"
               "${PROJECT_BINARY_DIR}/PackageChecks.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/PackageChecks.cmake")

include(CPack)
