# What `cmake --install` puts where, in the GNU directory layout: the driver
# library with its header, pkg-config file and CMake package, the simulators,
# and (with Qt) the widget libraries, their designer plug-ins and Sorvex.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Installed programs and libraries find ours next to them, wherever the tree
# is copied; in a folder the linker searches anyway no RUNPATH is needed.
list(FIND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" _nivora_libdir_implicit)
if(_nivora_libdir_implicit EQUAL -1)
    file(RELATIVE_PATH _nivora_bin_to_lib "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
    set(NIVORA_BIN_RUNPATH "$ORIGIN/${_nivora_bin_to_lib}")
    set(NIVORA_LIB_RUNPATH "$ORIGIN")
else()
    set(NIVORA_BIN_RUNPATH "")
    set(NIVORA_LIB_RUNPATH "")
endif()

# Driver library: libNivora.so.1 with its development link, the header in a
# folder of its own, included as <nivora/Nivora.h> or <Nivora.h>.
set(NIVORA_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/nivora")
set(NIVORA_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Nivora")
set_target_properties(Nivora PROPERTIES PUBLIC_HEADER "${PROJECT_SOURCE_DIR}/Driver/Nivora/Api/Nivora.h"
    INSTALL_RPATH "${NIVORA_LIB_RUNPATH}")
target_include_directories(Nivora INTERFACE "$<INSTALL_INTERFACE:${NIVORA_INSTALL_INCLUDEDIR}>"
    "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
install(TARGETS Nivora EXPORT NivoraTargets
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT Runtime NAMELINK_COMPONENT Development
    PUBLIC_HEADER DESTINATION "${NIVORA_INSTALL_INCLUDEDIR}" COMPONENT Development)
# The development link needs the library built, as the library does.
nivora_install_needs(COMPONENT Runtime Development TARGETS Nivora)

# The prefix of nivora.pc is the one installed to (`--prefix`), so
# the file is written at install time. Files written by install(CODE) enter
# the manifest as CMake's own do: without the DESTDIR.
set(NIVORA_PC_PREFIX "@NIVORA_PC_PREFIX@")
configure_file("${PROJECT_SOURCE_DIR}/cmake/nivora.pc.in" "${PROJECT_BINARY_DIR}/nivora.pc.in" @ONLY)
install(CODE "
    set(NIVORA_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    set(_pc \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/nivora.pc\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${_pc}\")
    configure_file(\"${PROJECT_BINARY_DIR}/nivora.pc.in\" \"\$ENV{DESTDIR}\${_pc}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_pc}\")" COMPONENT Development)

# find_package(Nivora) gives Nivora::Nivora; the package finds its prefix
# from its own place, so a copied tree works as well.
install(EXPORT NivoraTargets NAMESPACE Nivora:: DESTINATION "${NIVORA_INSTALL_CMAKEDIR}"
    COMPONENT Development)
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/NivoraConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/NivoraConfig.cmake" INSTALL_DESTINATION "${NIVORA_INSTALL_CMAKEDIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/NivoraConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/NivoraConfig.cmake" "${PROJECT_BINARY_DIR}/NivoraConfigVersion.cmake"
    DESTINATION "${NIVORA_INSTALL_CMAKEDIR}" COMPONENT Development)

# The example with a CMake project that builds it against the installed package.
install(FILES "${PROJECT_SOURCE_DIR}/examples/stream_generic.c" "${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/nivora/examples" COMPONENT Development)

# Simulators, each as nivora-<kind>-sim, with the model scripts they read
# (found beside the program, under share/nivora/sim/<kind>). They link none
# of the shared libraries, so they need no RUNPATH.
set(NIVORA_SIM_KINDS ascii ethadapter generic gvcp lpa netdisc prx sensor serial usbctl zkbus)
foreach(_kind IN LISTS NIVORA_SIM_KINDS)
    install(TARGETS nivora-${_kind}-sim RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT Runtime)
    nivora_install_needs(COMPONENT Runtime TARGETS nivora-${_kind}-sim)
endforeach()
set(NIVORA_INSTALL_SIMDIR "${CMAKE_INSTALL_DATADIR}/nivora/sim")
foreach(_data ascii/models ascii/pages ethadapter/models lpa/models netdisc/models prx/models usbctl/models
        zkbus/sensors)
    get_filename_component(_kind "${_data}" DIRECTORY)
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/tools/sim/${_data}" DESTINATION "${NIVORA_INSTALL_SIMDIR}/${_kind}"
        COMPONENT Runtime)
endforeach()

# udev rules that give the logged-in user the USB devices the driver opens
# through libusb. udev reads /usr/lib, /usr/local/lib and /etc/udev/rules.d:
# under another prefix the README links the file into /etc.
set(NIVORA_INSTALL_UDEVRULESDIR "lib/udev/rules.d" CACHE STRING "Folder of the udev rules (relative: below the prefix)")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/udev/60-nivora.rules" DESTINATION "${NIVORA_INSTALL_UDEVRULESDIR}"
    COMPONENT Runtime)

if(NIVORA_BUILD_QT)
    # Qt's plug-in folder and prefix (qmake -query): Qt Designer looks in
    # <plug-ins>/designer of its own folder (or QT_PLUGIN_PATH's).
    find_package(Qt5 5.15 REQUIRED COMPONENTS Core)
    get_target_property(_nivora_qmake Qt5::qmake IMPORTED_LOCATION)
    execute_process(COMMAND "${_nivora_qmake}" -query QT_INSTALL_PLUGINS OUTPUT_VARIABLE _qt_plugins
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND "${_nivora_qmake}" -query QT_INSTALL_PREFIX OUTPUT_VARIABLE _qt_prefix
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_qt_plugins}" OR NOT IS_ABSOLUTE "${_qt_prefix}")
        message(FATAL_ERROR "${_nivora_qmake} -query names no plug-in folder; set NIVORA_INSTALL_QTPLUGINDIR")
    endif()
    file(RELATIVE_PATH _qt_plugins_rel "${_qt_prefix}" "${_qt_plugins}")
    set(NIVORA_INSTALL_QTPLUGINDIR "" CACHE STRING
        "Plug-in folder for the designer plug-ins (relative: below the prefix); empty: Qt's own for Qt's prefix (/usr), else below the prefix")
    # Qt's own layout (what older trees kept here) counts as the default.
    set(_plugins_custom OFF)
    set(_plugins_rel "${_qt_plugins_rel}")
    if(NIVORA_INSTALL_QTPLUGINDIR AND NOT NIVORA_INSTALL_QTPLUGINDIR STREQUAL _qt_plugins_rel)
        set(_plugins_custom ON)
        set(_plugins_rel "${NIVORA_INSTALL_QTPLUGINDIR}")
    endif()

    file(RELATIVE_PATH _designer_to_lib "/${_plugins_rel}/designer" "/${CMAKE_INSTALL_LIBDIR}")
    string(REGEX REPLACE "/$" "" _designer_to_lib "${_designer_to_lib}")
    set(_widget_runpath "${NIVORA_LIB_RUNPATH}")
    if(_widget_runpath)
        # A designer plug-in is a link to the library; $ORIGIN is where the link is.
        list(APPEND _widget_runpath "$ORIGIN/${_designer_to_lib}")
    endif()

    foreach(_lib Flankpane Quadrel Framlet Kestrine Lumbrin Chromaly Surfane Colophon)
        set_target_properties(${_lib} PROPERTIES INSTALL_RPATH "${_widget_runpath}")
        install(TARGETS ${_lib} LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT Runtime
            NAMELINK_COMPONENT Development)
        nivora_install_needs(COMPONENT Runtime Development TARGETS ${_lib})
    endforeach()
    # The five libraries that carry designer plug-ins: Qt Designer loads every
    # file in <plug-ins>/designer, so one link each to the installed library.
    # The folder is chosen at install time, for the prefix installed to:
    # Qt's own folder only when installing into Qt's prefix. Anywhere else
    # (/usr/local too) the links stay below the prefix, away from the files
    # of the system's packages, and Designer finds them through
    # QT_PLUGIN_PATH.
    install(CODE "
        set(_prefix \"\${CMAKE_INSTALL_PREFIX}\")
        if(NOT ${_plugins_custom} AND _prefix STREQUAL \"${_qt_prefix}\")
            set(_nivora_designer \"${_qt_plugins}/designer\")
        elseif(IS_ABSOLUTE \"${_plugins_rel}\")
            set(_nivora_designer \"${_plugins_rel}/designer\")
        else()
            set(_nivora_designer \"\${_prefix}/${_plugins_rel}/designer\")
        endif()
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${_nivora_designer}\")
        file(RELATIVE_PATH _nivora_from_prefix \"\${_prefix}\" \"\${_nivora_designer}\")
        if(_nivora_from_prefix MATCHES \"^[.][.]/\")
            set(_nivora_to_lib \"\${_prefix}/${CMAKE_INSTALL_LIBDIR}\")
        else()
            file(RELATIVE_PATH _nivora_to_lib \"\${_nivora_designer}\" \"\${_prefix}/${CMAKE_INSTALL_LIBDIR}\")
        endif()" COMPONENT Runtime)
    foreach(_lib Kestrine Lumbrin Chromaly Surfane Colophon)
        install(CODE "
            set(_link \"\${_nivora_designer}/lib${_lib}.so\")
            message(STATUS \"Installing: \$ENV{DESTDIR}\${_link}\")
            file(CREATE_LINK \"\${_nivora_to_lib}/$<TARGET_SONAME_FILE_NAME:${_lib}>\" \"\$ENV{DESTDIR}\${_link}\"
                SYMBOLIC)
            list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_link}\")" COMPONENT Runtime)
    endforeach()

    set_target_properties(Sorvex PROPERTIES INSTALL_RPATH "${NIVORA_BIN_RUNPATH}")
    install(TARGETS Sorvex RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT Runtime)
    nivora_install_needs(COMPONENT Runtime TARGETS Sorvex)
endif()

# Manual pages, the desktop entry, its icons and AppStream data. Pages are
# compressed as installed ones are (gzip -n: the same bytes every build).
set(_pkg "${PROJECT_SOURCE_DIR}/packaging")
set(_gz_dir "${PROJECT_BINARY_DIR}/packaging")
set(_gz_files "")
foreach(_src man/nivora.3 man/Sorvex.1 man/nivora-sim.1)
    get_filename_component(_name "${_src}" NAME)
    set(_out "${_gz_dir}/${_name}.gz")
    add_custom_command(OUTPUT "${_out}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${_gz_dir}"
        COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" gzip "${_pkg}/${_src}" "${_out}"
        DEPENDS "${_pkg}/${_src}" VERBATIM)
    list(APPEND _gz_files "${_out}")
endforeach()
add_custom_target(NivoraPackagingFiles ALL DEPENDS ${_gz_files})
install(FILES "${_gz_dir}/nivora.3.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man3" COMPONENT Development)
nivora_install_needs(COMPONENT Development FILES "${_gz_dir}/nivora.3.gz")
# One page for all simulators, found under each one's name.
install(FILES "${_gz_dir}/nivora-sim.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT Runtime)
nivora_install_needs(COMPONENT Runtime FILES "${_gz_dir}/nivora-sim.1.gz")
foreach(_kind IN LISTS NIVORA_SIM_KINDS)
    install(CODE "
        set(_link \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/nivora-${_kind}-sim.1.gz\")
        message(STATUS \"Installing: \$ENV{DESTDIR}\${_link}\")
        file(CREATE_LINK nivora-sim.1.gz \"\$ENV{DESTDIR}\${_link}\" SYMBOLIC)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_link}\")" COMPONENT Runtime)
endforeach()
if(NIVORA_BUILD_QT)
    install(FILES "${_gz_dir}/Sorvex.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT Runtime)
    nivora_install_needs(COMPONENT Runtime FILES "${_gz_dir}/Sorvex.1.gz")
    install(FILES "${_pkg}/Sorvex.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT Runtime)
    install(FILES "${_pkg}/com.veltrana.Sorvex.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo"
        COMPONENT Runtime)
    set(_icons "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
    install(FILES "${_pkg}/icons/Sorvex.svg" DESTINATION "${_icons}/scalable/apps" COMPONENT Runtime)
    foreach(_size 48 256)
        install(FILES "${_pkg}/icons/Sorvex-${_size}.png" DESTINATION "${_icons}/${_size}x${_size}/apps"
            RENAME Sorvex.png COMPONENT Runtime)
    endforeach()
endif()

# Written last: the list of what the rules above take from the build.
nivora_install_check_write()
