# Animated containers: slide-out panels, panel grids, splitters, the wheel guard
# and the two-finger swipe gesture. Compiled into each widget library that needs
# them; hidden there except the swipe-gesture classes.
#
#   nivora_add_animated_containers(<target> [EXPORT_ALL])

set(NIVORA_ANIMATED_CONTAINERS_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(NIVORA_ANIMATED_CONTAINERS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/animatedcontainers_global.h
    ${CMAKE_CURRENT_LIST_DIR}/imagebuttonstylesheet.h
    ${CMAKE_CURRENT_LIST_DIR}/imagebuttonstylesheet.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hidewidget.h
    ${CMAKE_CURRENT_LIST_DIR}/hidewidget_p.h
    ${CMAKE_CURRENT_LIST_DIR}/hidewidget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/c2x2widget.h
    ${CMAKE_CURRENT_LIST_DIR}/c2x2widget_p.h
    ${CMAKE_CURRENT_LIST_DIR}/c2x2widget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vsplitter.h
    ${CMAKE_CURRENT_LIST_DIR}/vsplitter_p.h
    ${CMAKE_CURRENT_LIST_DIR}/vsplitter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scrollareactrl.h
    ${CMAKE_CURRENT_LIST_DIR}/scrollareactrl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/baseanimation.h
    ${CMAKE_CURRENT_LIST_DIR}/baseanimation_p.h
    ${CMAKE_CURRENT_LIST_DIR}/baseanimation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/zkqtswipegesture.h
    ${CMAKE_CURRENT_LIST_DIR}/zkqtswipegesture.cpp
)

function(nivora_add_animated_containers target)
    cmake_parse_arguments(AC "EXPORT_ALL" "" "" ${ARGN})
    target_sources(${target} PRIVATE ${NIVORA_ANIMATED_CONTAINERS_SOURCES})
    target_include_directories(${target} PUBLIC "${NIVORA_ANIMATED_CONTAINERS_DIR}")
    target_compile_definitions(${target} PRIVATE ZKQT_ANIMATEDCONTAINERS_BUILD)
    if(AC_EXPORT_ALL)
        target_compile_definitions(${target} PRIVATE ZKQT_ANIMATEDCONTAINERS_EXPORT_ALL)
    endif()
endfunction()
