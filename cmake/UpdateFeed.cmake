# Where "Check for Updates…" and the daily check look for a newer release. A copy installed from
# a distribution's package is updated by its package manager, so the default is no feed at all:
# the app then makes no update requests and says where its updates come from. Builds that are
# distributed outside a package manager name their appcast here, e.g.
#   -DPRICELARK_UPDATE_FEED=https://pricelark.app/appcast.xml
set(PRICELARK_UPDATE_FEED "" CACHE STRING
    "Address of the appcast to check for updates (empty: the package manager updates the app)")

# The address goes into a C++ string literal: only a plain http(s) address with none of the
# characters a literal or a URL would need escaped.
if(NOT PRICELARK_UPDATE_FEED STREQUAL "" AND
   NOT PRICELARK_UPDATE_FEED MATCHES "^https?://[A-Za-z0-9._~:/?#@!$&'()*+,;=%-]+$")
    message(FATAL_ERROR
        "PRICELARK_UPDATE_FEED must be an http(s) address, not '${PRICELARK_UPDATE_FEED}'")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/UpdateFeed.cpp.in"
               "${PROJECT_BINARY_DIR}/generated/UpdateFeed.cpp" @ONLY)
target_sources(pricelark_tray PRIVATE "${PROJECT_BINARY_DIR}/generated/UpdateFeed.cpp")
