# Build speed, warnings and sanitizers shared by every target.

include(NivoraBuildSpeed)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-Wall -Wextra)
# A string object handed to a printf-style "..." is read as garbage.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Werror=conditionally-supported>)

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
