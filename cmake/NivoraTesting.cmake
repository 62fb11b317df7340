# nivora_add_gtest(<target> SOURCES ... LIBS ... [LABELS ...] [ENV ...] [TIMEOUT s]
#                  [TIMING regex...] [SERIAL regex...])
# One test binary per source folder; every TEST is registered with CTest.
# TIMING: the tests whose names match get the label "timing" as well: the
# time-sensitive checks that stay (soaks, pacing, scan waits), so that
# `ctest -L timing --repeat until-fail:N` runs just them.
# SERIAL: the tests whose names match run alone (RUN_SERIAL), for checks
# that measure the machine itself.
function(nivora_add_gtest target)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV;TIMING;SERIAL" ${ARGN})
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
    # The shared header-only helpers (Support/): waits with deadlines, shells.
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set(_env QT_QPA_PLATFORM=offscreen ${T_ENV})
    set(_props TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${_env}")
    # The Qt parts (Widgets/, lib/, src/) carry the label qt: Debian's Qt is
    # not built with the thread sanitizer, whose reports on them are about
    # Qt's own locks and atomics it cannot see; test.sh leaves them out of a
    # thread-sanitizer run.
    if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/tests/(Widgets|lib|src)(/|$)")
        list(APPEND T_LABELS qt)
    endif()
    if(T_LABELS)
        list(APPEND _props LABELS "${T_LABELS}")
    endif()
    # The *NetnsChild halves run only inside the namespaces their parent test sets up.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "-*NetnsChild.*" PROPERTIES ${_props})
    if(T_TIMING OR T_SERIAL)
        # Read by ctest after the discovered tests, whose names it then holds in <target>_TESTS.
        set(_script "${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake")
        set(_timingLabels ${T_LABELS} timing)
        file(CONFIGURE OUTPUT "${_script}" @ONLY CONTENT [=[
set(_timing [==[@T_TIMING@]==])
set(_serial [==[@T_SERIAL@]==])
foreach(_test IN LISTS @target@_TESTS)
    foreach(_re IN LISTS _timing)
        if(_test MATCHES "${_re}")
            set_tests_properties("${_test}" PROPERTIES LABELS "@_timingLabels@")
        endif()
    endforeach()
    foreach(_re IN LISTS _serial)
        if(_test MATCHES "${_re}")
            set_tests_properties("${_test}" PROPERTIES RUN_SERIAL TRUE)
        endif()
    endforeach()
endforeach()
]=])
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_script}")
    endif()
endfunction()

# nivora_add_benchmark(<target> SOURCES ... LIBS ...)
function(nivora_add_benchmark target)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${B_SOURCES})
    target_link_libraries(${target} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()

# Adds every folder below <root> that has its own CMakeLists.txt (leaf folders only).
# Without NIVORA_BUILD_QT the Qt parts (Widgets/, lib/, src/) are skipped.
function(nivora_add_leaf_dirs root)
    file(GLOB_RECURSE _lists CONFIGURE_DEPENDS "${root}/*/CMakeLists.txt")
    list(SORT _lists)
    foreach(_l ${_lists})
        get_filename_component(_d "${_l}" DIRECTORY)
        file(RELATIVE_PATH _rel "${root}" "${_d}")
        if(NOT NIVORA_BUILD_QT AND _rel MATCHES "^(Widgets|lib|src)/")
            continue()
        endif()
        add_subdirectory("${_d}")
    endforeach()
endfunction()
