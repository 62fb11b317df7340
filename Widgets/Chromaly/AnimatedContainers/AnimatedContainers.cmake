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

set(CMAKE_LINK_LIBRARY_USING_NIVORA_KEEP_NEEDED
    "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_NIVORA_KEEP_NEEDED_SUPPORTED TRUE)

function(nivora_add_animated_containers target)
    cmake_parse_arguments(AC "EXPORT_ALL" "SWIPE_FROM" "" ${ARGN})
    target_sources(${target} PRIVATE ${NIVORA_ANIMATED_CONTAINERS_SOURCES})
    if(AC_SWIPE_FROM)
        # Nothing here calls them, and the toolchain links --as-needed: the library is
        # kept as needed, so that the swipe classes are found through this one.
        target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:NIVORA_KEEP_NEEDED,${AC_SWIPE_FROM}>"
            INTERFACE ${AC_SWIPE_FROM})
    else()
        target_sources(${target} PRIVATE ${NIVORA_ANIMATED_SWIPE_SOURCES})
    endif()
    target_include_directories(${target} PUBLIC "${NIVORA_ANIMATED_CONTAINERS_DIR}")
    target_compile_definitions(${target} PRIVATE ZKQT_ANIMATEDCONTAINERS_BUILD)
    if(AC_EXPORT_ALL)
        target_compile_definitions(${target} PRIVATE ZKQT_ANIMATEDCONTAINERS_EXPORT_ALL)
    endif()
endfunction()
