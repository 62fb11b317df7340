/*
 * Decides by plain text search whether a value is kept out of a log line; a null text hides
 * nothing.
 */
#include "Api/ApiLogMask.h"

#include "Base/XJString.h"

#include <cstring>

namespace NivoraApi {

namespace {

bool NamesPassword(const char* text)
{
    return XJStrStrIA(text, "password") != nullptr;
}

}  // namespace

bool HidesSetValue(const char* name)
{
    return name && (std::strncmp(name, "XP_", 3) == 0 || std::strncmp(name, "XA_", 3) == 0 || NamesPassword(name));
}

bool HidesAnswerValue(const char* name)
{
    return HidesSetValue(name);
}

bool HidesParameterList(const char* text)
{
    // strstr finds the item at any position, so "A=1;XP_B=2" is hidden as well.
    return text && (std::strstr(text, "XP_") != nullptr || std::strstr(text, "XA_") != nullptr || NamesPassword(text));
}

}  // namespace NivoraApi
