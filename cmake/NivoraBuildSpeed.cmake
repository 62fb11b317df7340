# Build cost: unity batches, lighter debug information, a faster linker and
# the compiler cache settings. Included before any target exists, so every
# library, program and test binary gets the same treatment without its own
# CMakeLists saying so.

# Sources are compiled in batches of this many files per target: the headers
# of a batch are parsed once. An edit recompiles only its own batch.
option(NIVORA_UNITY_BUILD "Compile the sources of each target in batches" ON)
set(NIVORA_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
if(NIVORA_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE ${NIVORA_UNITY_BATCH_SIZE})
endif()

# Full debug information costs a third of the compile time and most of the
# link time; line tables keep backtraces and sanitizer reports readable.
set(NIVORA_DEBUG_INFO "line" CACHE STRING
    "Debug information of Debug/RelWithDebInfo builds: line (-g1), full (-g) or split (-g -gsplit-dwarf)")
set_property(CACHE NIVORA_DEBUG_INFO PROPERTY STRINGS line full split)
set(_nivora_debug_configs "$<CONFIG:Debug,RelWithDebInfo>")
if(NIVORA_DEBUG_INFO STREQUAL "line")
    # Comes after the -g of the configuration flags, and the last level wins.
    add_compile_options("$<${_nivora_debug_configs}:-g1>")
elseif(NIVORA_DEBUG_INFO STREQUAL "split")
    add_compile_options("$<${_nivora_debug_configs}:-gsplit-dwarf>")
elseif(NOT NIVORA_DEBUG_INFO STREQUAL "full")
    message(FATAL_ERROR "NIVORA_DEBUG_INFO must be line, full or split, not '${NIVORA_DEBUG_INFO}'")
endif()

# mold or lld when installed; the system linker otherwise.
set(NIVORA_LINKER "auto" CACHE STRING "Linker: auto (mold, then lld), mold, lld, or system")
set_property(CACHE NIVORA_LINKER PROPERTY STRINGS auto mold lld system)
if(NOT NIVORA_LINKER STREQUAL "system")
    include(CheckLinkerFlag)
    if(NIVORA_LINKER STREQUAL "auto")
        set(_nivora_linkers mold lld)
    else()
        set(_nivora_linkers ${NIVORA_LINKER})
    endif()
    foreach(_ld ${_nivora_linkers})
        check_linker_flag(CXX "-fuse-ld=${_ld}" NIVORA_HAVE_LD_${_ld})
        if(NIVORA_HAVE_LD_${_ld})
            add_link_options("-fuse-ld=${_ld}")
            set(NIVORA_LINKER_USED ${_ld})
            break()
        endif()
    endforeach()
    if(NOT NIVORA_LINKER_USED AND NOT NIVORA_LINKER STREQUAL "auto")
        message(FATAL_ERROR "NIVORA_LINKER=${NIVORA_LINKER}: the compiler cannot link with it")
    endif()
endif()
if(NOT NIVORA_LINKER_USED)
    set(NIVORA_LINKER_USED system)
    # GNU ld resolves in link-line order: it drops a shared library nothing
    # before it needs (the distribution's compiler passes --as-needed) and
    # searches an archive only where it stands. The Qt layer is a static
    # library that leaves the driver (libNivora.so, or the tests' fake) to
    # the program, and a library that comes again later in the line may
    # need more of it, so keep every listed library and search the archives
    # as one group, as mold and lld do.
    add_link_options("LINKER:--no-as-needed")
    foreach(_lang C CXX)
        string(REPLACE "<LINK_LIBRARIES>" "-Wl,--start-group <LINK_LIBRARIES> -Wl,--end-group"
                       CMAKE_${_lang}_LINK_EXECUTABLE "${CMAKE_${_lang}_LINK_EXECUTABLE}")
    endforeach()
endif()
message(STATUS "Nivora: unity batches ${NIVORA_UNITY_BUILD} (${NIVORA_UNITY_BATCH_SIZE}), "
               "debug info ${NIVORA_DEBUG_INFO}, linker ${NIVORA_LINKER_USED}")

# ccache: paths below the checkout are hashed relative to it and the compiler
# by its content, so a fresh clone or a reinstalled compiler of the same
# version still hits the cache. A package build turns it off: what it
# compiles must not depend on what else the machine has installed.
option(NIVORA_USE_CCACHE "Compile through ccache when it is installed" ON)
set(_nivora_ccache "")
if(NIVORA_USE_CCACHE)
    find_program(NIVORA_CCACHE ccache)
    if(NIVORA_CCACHE)
        set(_nivora_ccache "${NIVORA_CCACHE}")
    endif()
endif()
if(_nivora_ccache)
    set(_launcher ${CMAKE_COMMAND} -E env
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_COMPILERCHECK=content
        ${_nivora_ccache})
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

# Precompiled headers for the targets that parse GoogleTest or Qt in every
# source. Applied once all folders are read, so a new test binary or widget
# library gets them without saying so; a target opts out with the property
# NIVORA_NO_PCH.
option(NIVORA_PCH "Precompile the GoogleTest and Qt headers of the targets using them" OFF)
set(NIVORA_PCH_GTEST <gtest/gtest.h> <string> <vector> <memory> <algorithm> <functional>
    <atomic> <thread> <mutex> <chrono> <cstring>)
set(NIVORA_PCH_QT <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVector>
    <QtGui/QColor> <QtGui/QImage> <QtGui/QPainter> <QtGui/QFontMetrics>
    <QtWidgets/QWidget> <QtWidgets/QApplication> <QtWidgets/QLabel>)
if(NIVORA_PCH AND _nivora_ccache)
    # ccache accepts precompiled headers only when told to ignore these.
    list(INSERT CMAKE_CXX_COMPILER_LAUNCHER 3 CCACHE_SLOPPINESS=pch_defines,time_macros)
    list(INSERT CMAKE_C_COMPILER_LAUNCHER 3 CCACHE_SLOPPINESS=pch_defines,time_macros)
endif()

# True in <out> when <target> links <lib>, directly or through a linked target.
function(_nivora_links target lib out depth)
    set(${out} FALSE PARENT_SCOPE)
    if(depth GREATER 4)
        return()
    endif()
    get_target_property(_type ${target} TYPE)
    set(_libs)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(_direct ${target} LINK_LIBRARIES)
        if(_direct)
            list(APPEND _libs ${_direct})
        endif()
    endif()
    get_target_property(_iface ${target} INTERFACE_LINK_LIBRARIES)
    if(_iface)
        list(APPEND _libs ${_iface})
    endif()
    math(EXPR _next "${depth} + 1")
    foreach(_l ${_libs})
        if(_l STREQUAL lib)
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
        if(TARGET ${_l} AND NOT _l MATCHES "::")
            _nivora_links(${_l} ${lib} _found ${_next})
            if(_found)
                set(${out} TRUE PARENT_SCOPE)
                return()
            endif()
        endif()
    endforeach()
endfunction()

function(_nivora_targets_below dir out)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_d ${_subdirs})
        _nivora_targets_below(${_d} _more)
        list(APPEND _targets ${_more})
    endforeach()
    set(${out} ${_targets} PARENT_SCOPE)
endfunction()

function(nivora_apply_precompiled_headers)
    _nivora_targets_below(${CMAKE_SOURCE_DIR} _targets)
    foreach(_t ${_targets})
        get_target_property(_type ${_t} TYPE)
        if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(_off ${_t} NIVORA_NO_PCH)
        if(_off)
            continue()
        endif()
        set(_headers)
        _nivora_links(${_t} GTest::gtest_main _gtest 0)
        if(NOT _gtest)
            _nivora_links(${_t} GTest::gtest _gtest 0)
        endif()
        if(_gtest)
            list(APPEND _headers ${NIVORA_PCH_GTEST})
        endif()
        _nivora_links(${_t} Qt5::Widgets _qt 0)
        if(_qt)
            list(APPEND _headers ${NIVORA_PCH_QT})
        endif()
        if(_headers)
            list(REMOVE_DUPLICATES _headers)
            list(TRANSFORM _headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
            list(TRANSFORM _headers APPEND ">")
            target_precompile_headers(${_t} PRIVATE ${_headers})
        endif()
    endforeach()
endfunction()

if(NIVORA_PCH)
    cmake_language(DEFER CALL nivora_apply_precompiled_headers)
endif()
