# What `cmake --install` puts beside the executable and its modules (whose rules are in
# Toolgrove/CMakeLists.txt): the launcher entry, the AppStream description, the icon, the manual
# page, the shell completions and the copyright and change log. Then the Debian package.
include(GNUInstallDirs)

set(TOOLGROVE_APP_ID org.toolgrove.Toolgrove)
set(packaging_source "${PROJECT_SOURCE_DIR}/packaging")
set(packaging_binary "${PROJECT_BINARY_DIR}/packaging")

# zsh reads the completions of system packages from vendor-completions on Debian; elsewhere
# site-functions is the folder every zsh searches. Follows the prefix unless given on the command line.
if(NOT TOOLGROVE_ZSH_COMPLETION_DIR)
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        set(TOOLGROVE_ZSH_COMPLETION_DIR "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions")
    else()
        set(TOOLGROVE_ZSH_COMPLETION_DIR "${CMAKE_INSTALL_DATADIR}/zsh/site-functions")
    endif()
endif()
set(TOOLGROVE_BASH_COMPLETION_DIR "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" CACHE PATH
    "Folder for the bash completion file")
set(TOOLGROVE_FISH_COMPLETION_DIR "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d" CACHE PATH
    "Folder for the fish completion file")

# The icon is the sidebar's tile: the template's rounded square with the outline of the symbol that
# icons.map names for the books, taken from the same icon file.
file(STRINGS "${PROJECT_SOURCE_DIR}/Toolgrove/theme/icons.map" books_line REGEX "^books\\.vertical[ \t]")
string(REGEX MATCH "[^ \t]+$" books_file "${books_line}")
file(READ "${TOOLGROVE_ICON_FOLDER}/${books_file}" books_svg)
string(REGEX MATCHALL "<path[^>]*/>" books_paths "${books_svg}")
if(NOT books_paths)
    message(FATAL_ERROR "No outline found in ${TOOLGROVE_ICON_FOLDER}/${books_file}")
endif()
list(JOIN books_paths "\n    " TOOLGROVE_ICON_OUTLINE)
set(TOOLGROVE_ICON_OUTLINE "    ${TOOLGROVE_ICON_OUTLINE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TOOLGROVE_ICON_FOLDER}/${books_file}")
configure_file("${packaging_source}/${TOOLGROVE_APP_ID}.svg.in" "${packaging_binary}/${TOOLGROVE_APP_ID}.svg" @ONLY)

# The same file is the window's icon, compiled into the window module.
file(WRITE "${packaging_binary}/app-icon.qrc.in"
    "<RCC><qresource prefix=\"/app\"><file>${TOOLGROVE_APP_ID}.svg</file></qresource></RCC>\n")
configure_file("${packaging_binary}/app-icon.qrc.in" "${packaging_binary}/app-icon.qrc" COPYONLY)
target_sources(toolgrove-window PRIVATE "${packaging_binary}/app-icon.qrc")
target_compile_definitions(toolgrove-window PRIVATE TOOLGROVE_APP_ID="${TOOLGROVE_APP_ID}")

# The completion scripts are what the built program prints, so the installed files and
# `toolgrove completion` never differ. The manual page is compressed as Debian expects.
set(write_output "${CMAKE_CURRENT_LIST_DIR}/WriteOutput.cmake")
add_custom_command(
    OUTPUT "${packaging_binary}/completions/toolgrove" "${packaging_binary}/completions/_toolgrove"
           "${packaging_binary}/completions/toolgrove.fish"
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:toolgrove>"
            "-DARGUMENTS=completion bash" "-DOUTPUT=${packaging_binary}/completions/toolgrove" -P "${write_output}"
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:toolgrove>"
            "-DARGUMENTS=completion zsh" "-DOUTPUT=${packaging_binary}/completions/_toolgrove" -P "${write_output}"
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:toolgrove>"
            "-DARGUMENTS=completion fish" "-DOUTPUT=${packaging_binary}/completions/toolgrove.fish"
            -P "${write_output}"
    DEPENDS toolgrove "${write_output}"
    COMMENT "Writing the bash, zsh and fish completion files"
    VERBATIM
)
set(manual_page "${packaging_source}/toolgrove.1")
# The package's change log, in Debian's format, names the version being built.
set(changelog "${packaging_source}/changelog")
file(STRINGS "${changelog}" changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^toolgrove \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog has no entry for version ${PROJECT_VERSION} at its top")
endif()
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
    foreach(file IN ITEMS "${manual_page}" "${changelog}")
        get_filename_component(name "${file}" NAME)
        add_custom_command(
            OUTPUT "${packaging_binary}/${name}.gz"
            COMMAND ${CMAKE_COMMAND} "-DPROGRAM=${GZIP_PROGRAM}" "-DARGUMENTS=-9 -n -c" "-DINPUT=${file}"
                    "-DOUTPUT=${packaging_binary}/${name}.gz" -P "${write_output}"
            DEPENDS "${file}" "${write_output}"
            COMMENT "Compressing ${name}"
            VERBATIM
        )
    endforeach()
    set(installed_manual_page "${packaging_binary}/toolgrove.1.gz")
    set(installed_changelog "${packaging_binary}/changelog.gz")
else()
    set(installed_manual_page "${manual_page}")
    set(installed_changelog "${changelog}")
endif()
add_custom_target(toolgrove-packaging ALL
    DEPENDS "${packaging_binary}/completions/toolgrove" "${packaging_binary}/completions/_toolgrove"
            "${packaging_binary}/completions/toolgrove.fish" "${installed_manual_page}" "${installed_changelog}")

install(FILES "${packaging_source}/${TOOLGROVE_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${packaging_source}/${TOOLGROVE_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${packaging_binary}/${TOOLGROVE_APP_ID}.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${installed_manual_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${packaging_binary}/completions/toolgrove" DESTINATION "${TOOLGROVE_BASH_COMPLETION_DIR}")
install(FILES "${packaging_binary}/completions/_toolgrove" DESTINATION "${TOOLGROVE_ZSH_COMPLETION_DIR}")
install(FILES "${packaging_binary}/completions/toolgrove.fish" DESTINATION "${TOOLGROVE_FISH_COMPLETION_DIR}")
# Where Debian keeps a package's copyright and change log: named after the package.
install(FILES "${packaging_source}/copyright" "${installed_changelog}"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/toolgrove")

# The Debian package (scripts/package.sh). Its library dependencies come from dpkg-shlibdeps over
# every ELF file of the package, the window and console modules included; the rest are what the program starts
# or draws with: zsh for the shell's builtins, mandoc for manual pages, the CJK fonts, and the Qt
# SVG runtime whose plugins draw the icons.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME toolgrove)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Toolgrove)
set(CPACK_PACKAGE_CONTACT "Toolgrove <packages@toolgrove.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Chinese catalog of the command-line programs installed on this computer")
# Lines of the description stay within 80 columns, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Toolgrove scans the search path and the usual install places, read-only and\n"
    "without running anything it finds, and shows every installed command with a\n"
    "one-line purpose in Chinese and one of ten categories: search, favorites,\n"
    "toolboxes, notes and manual pages in one window. The same program answers in\n"
    "the terminal (toolgrove what, search, list). The interface is in Simplified\n"
    "Chinese.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://toolgrove.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "zsh, mandoc, fonts-noto-cjk, libqt6svg6, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
