# `cmake --install` of a build that made only some targets (./run.sh builds
# two) would stop at the first missing file with the files before it
# written. Its first step looks for every built file the install takes and,
# when one is missing, stops before anything is written.
#
#   nivora_install_check_first()    before any install rule (top CMakeLists)
#   nivora_install_needs(COMPONENT <c>... [TARGETS <t>...] [FILES <f>...])
#                                   beside the install rule of built files
#   nivora_install_check_write()    once every rule is declared

set(NIVORA_INSTALL_CHECK_SCRIPT "${CMAKE_BINARY_DIR}/NivoraInstallCheck.cmake")

function(nivora_install_check_first)
    install(CODE "include(\"${NIVORA_INSTALL_CHECK_SCRIPT}\")" ALL_COMPONENTS)
endfunction()

function(nivora_install_needs)
    cmake_parse_arguments(PARSE_ARGV 0 _need "" "" "COMPONENT;TARGETS;FILES")
    if(NOT _need_COMPONENT)
        message(FATAL_ERROR "nivora_install_needs: no COMPONENT")
    endif()
    foreach(_component IN LISTS _need_COMPONENT)
        foreach(_target IN LISTS _need_TARGETS)
            set_property(GLOBAL APPEND PROPERTY NIVORA_INSTALL_NEEDS "${_component}|$<TARGET_FILE:${_target}>")
        endforeach()
        foreach(_file IN LISTS _need_FILES)
            set_property(GLOBAL APPEND PROPERTY NIVORA_INSTALL_NEEDS "${_component}|${_file}")
        endforeach()
    endforeach()
endfunction()

function(nivora_install_check_write)
    get_property(_needs GLOBAL PROPERTY NIVORA_INSTALL_NEEDS)
    set(_lines "")
    foreach(_entry IN LISTS _needs)
        string(APPEND _lines "    \"${_entry}\"\n")
    endforeach()
    file(GENERATE OUTPUT "${NIVORA_INSTALL_CHECK_SCRIPT}" CONTENT "\
# Written by CMake: the built files the install takes, as COMPONENT|FILE.
set(_nivora_needs
${_lines})
set(_nivora_missing \"\")
foreach(_entry IN LISTS _nivora_needs)
    string(FIND \"\${_entry}\" \"|\" _bar)
    string(SUBSTRING \"\${_entry}\" 0 \${_bar} _component)
    math(EXPR _bar \"\${_bar} + 1\")
    string(SUBSTRING \"\${_entry}\" \${_bar} -1 _file)
    # `--component X` installs X alone.
    if(CMAKE_INSTALL_COMPONENT AND NOT CMAKE_INSTALL_COMPONENT STREQUAL _component)
        continue()
    endif()
    if(NOT EXISTS \"\${_file}\")
        file(RELATIVE_PATH _file \"${CMAKE_BINARY_DIR}\" \"\${_file}\")
        list(APPEND _nivora_missing \"\${_file}\")
    endif()
endforeach()
if(_nivora_missing)
    list(LENGTH _nivora_missing _count)
    list(JOIN _nivora_missing \"\\n  \" _list)
    message(FATAL_ERROR \"Nothing installed: the install takes \${_count} files not built yet:\\n  \${_list}\\n\"
        \"Build them first: cmake --build ${CMAKE_BINARY_DIR}\")
endif()
")
endfunction()
