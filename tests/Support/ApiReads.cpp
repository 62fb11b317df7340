#include "Support/ApiReads.h"

#include "Nivora.h"

#include <vector>

std::string ApiError(int32_t handle)
{
    char text[4096] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

std::string ApiText(int32_t handle, const char* name)
{
    std::vector<char> text(1 << 16);
    uint32_t length = uint32_t(text.size());
    if (GetParameterString(handle, name, text.data(), &length) != 0) {
        return "<missing>";
    }
    return text.data();
}

int32_t ApiInt(int32_t handle, const char* name)
{
    int32_t value = -12345;
    GetParameterInt(handle, name, &value);
    return value;
}
