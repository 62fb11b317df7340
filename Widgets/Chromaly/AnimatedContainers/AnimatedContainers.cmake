# Animated containers: slide-out panels, panel grids, splitters, the wheel guard
# and the two-finger swipe gesture. Compiled into each widget library that needs
# them; hidden there except the swipe-gesture classes.
#
#   nivora_add_animated_containers(<target> [EXPORT_ALL] [SWIPE_FROM <library>])
#
# The swipe-gesture classes are exported, so a process that loads two libraries
# must hold them once: SWIPE_FROM leaves them out and links the library that has them.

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
)
set(NIVORA_ANIMATED_SWIPE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/zkqtswipegesture.h
    ${CMAKE_CURRENT_LIST_DIR}/zkqtswipegesture.cpp
)

function(nivora_add_animated_containers target)
    cmake_parse_arguments(AC "EXPORT_ALL" "SWIPE_FROM" "" ${ARGN})
    target_sources(${target} PRIVATE ${NIVORA_ANIMATED_CONTAINERS_SOURCES})
    if(AC_SWIPE_FROM)
        target_link_libraries(${target} PUBLIC ${AC_SWIPE_FROM})
    else()
        target_sources(${target} PRIVATE ${NIVORA_ANIMATED_SWIPE_SOURCES})
    endif()
    target_include_directories(${target} PUBLIC "${NIVORA_ANIMATED_CONTAINERS_DIR}")
    target_compile_definitions(${target} PRIVATE ZKQT_ANIMATEDCONTAINERS_BUILD)
    if(AC_EXPORT_ALL)
        target_compile_definitions(${target} PRIVATE ZKQT_ANIMATEDCONTAINERS_EXPORT_ALL)
    endif()
endfunction()
