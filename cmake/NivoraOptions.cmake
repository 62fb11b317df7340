# Build speed, warnings and sanitizers shared by every target.

include(NivoraBuildSpeed)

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

# For a test or benchmark that reaches a shared library's hidden private classes
# through their headers. GCC's vptr check names the static type's typeinfo in
# the caller, and a hidden class's typeinfo is not exported, so such a caller
# cannot link; it goes without the check, the library's own code keeps it.
function(nivora_reaches_hidden_types target)
    if(NIVORA_SANITIZE MATCHES "undefined|vptr")
        target_compile_options(${target} PRIVATE -fno-sanitize=vptr)
    endif()
endfunction()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
