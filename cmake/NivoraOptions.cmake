# Compiler launcher, warnings and sanitizers shared by every target.

find_program(NIVORA_CCACHE ccache)
if(NIVORA_CCACHE)
    # Relative paths below the checkout let a fresh clone hit the cache.
    set(_launcher ${CMAKE_COMMAND} -E env
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${NIVORA_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-Wall -Wextra)
# A string object handed to a printf-style "..." is read as garbage.
add_compile_options($<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Werror=conditionally-supported>)

if(NIVORA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "NIVORA_FUZZ needs clang: CC=clang-14 CXX=clang++-14 cmake ... -DNIVORA_FUZZ=ON")
    endif()
    # Coverage for libFuzzer in every object; the harnesses link its driver.
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=fuzzer-no-link)
    if(NOT NIVORA_SANITIZE)
        set(NIVORA_SANITIZE "address,undefined")
    endif()
endif()

if(NIVORA_SANITIZE)
    set(_san -fsanitize=${NIVORA_SANITIZE} -fno-omit-frame-pointer)
    if(NIVORA_SANITIZE MATCHES "undefined")
        list(APPEND _san -fno-sanitize-recover=undefined)
    endif()
    add_compile_options(${_san})
    add_link_options(${_san})
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
