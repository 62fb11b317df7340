# nivora_add_gtest(<target> SOURCES ... LIBS ... [LABELS ...] [ENV ...])
# One test binary per source folder; every TEST is registered with CTest.
function(nivora_add_gtest target)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set(_env QT_QPA_PLATFORM=offscreen ${T_ENV})
    gtest_discover_tests(${target}
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}" ENVIRONMENT "${_env}")
endfunction()

# nivora_add_benchmark(<target> SOURCES ... LIBS ...)
function(nivora_add_benchmark target)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${B_SOURCES})
    target_link_libraries(${target} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()

# Adds every folder below <root> that has its own CMakeLists.txt (leaf folders only).
function(nivora_add_leaf_dirs root)
    file(GLOB_RECURSE _lists CONFIGURE_DEPENDS "${root}/*/CMakeLists.txt")
    list(SORT _lists)
    foreach(_l ${_lists})
        get_filename_component(_d "${_l}" DIRECTORY)
        add_subdirectory("${_d}")
    endforeach()
endfunction()
