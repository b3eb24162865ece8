# Shared build settings for every Pricelark target.

add_library(pricelark_build_flags INTERFACE)
target_compile_options(pricelark_build_flags INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(pricelark_build_flags INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
if(PRICELARK_WERROR)
    target_compile_options(pricelark_build_flags INTERFACE -Werror)
endif()
if(PRICELARK_SANITIZE)
    target_compile_options(pricelark_build_flags INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(pricelark_build_flags INTERFACE -fsanitize=address,undefined)
endif()

# pricelark_library(<folder> DEPS <targets...>)
# One static library per source folder, named pricelark_<folder>, with the feature folders
# below it. Sources are globbed so that adding a file needs no edit here.
function(pricelark_library folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    set(target pricelark_${folder})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${target} PUBLIC pricelark_build_flags ${ARG_DEPS})
endfunction()

# pricelark_gzip(<target> <source> <output>)
# Compresses <source> into <output> at build time, as part of `all`, the way man-db and Debian
# want manual pages and changelogs (-n: no name or time stamp, so the build is reproducible).
function(pricelark_gzip target source output)
    add_custom_command(OUTPUT "${output}"
        COMMAND gzip -9 -n -c "${source}" > "${output}"
        DEPENDS "${source}"
        COMMENT "Compressing ${source}")
    add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()
