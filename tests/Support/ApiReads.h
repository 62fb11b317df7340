// Reading what the library's exports give back, for the tests of the
// library as an outside program uses it: the handle's error text and the
// parameters of the last command.
#pragma once

#include <cstdint>
#include <string>

// The handle's last error text.
std::string ApiError(int32_t handle);
// The string parameter, "<missing>" when there is none of that name.
std::string ApiText(int32_t handle, const char* name);
// The integer parameter, -12345 when there is none of that name.
int32_t ApiInt(int32_t handle, const char* name);
