// Reading what the library's exports give back, for the tests of the
// library as an outside program uses it: the handle's error text and the
// parameters of the last command.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The handle's last error text.
std::string ApiError(int32_t handle);
// The string parameter, "<missing>" when there is none of that name.
std::string ApiText(int32_t handle, const char* name);
// The integer parameter, -12345 when there is none of that name.
int32_t ApiInt(int32_t handle, const char* name);
// The double parameter, -12345.0 when there is none of that name.
double ApiDouble(int32_t handle, const char* name);
// The kinds of value in a frame of the last "Get_TransmittedDataInfo"
// (IA_Index1 ... IA_Index<IA_ValuesPerFrame>).
std::vector<int32_t> ApiKinds(int32_t handle);

// Whether a read goes on after a code other than 0 from the library.
using ApiCodePasses = std::function<bool(int32_t code)>;

// Frames of perFrame values, taken chunkFrames at most at a time, until
// frames of them are read (up to the wait limit). A code other than 0 from
// DataAvail or TransferDataTS fails the read unless its rule passes it.
bool ReadApiFrames(int32_t handle, int32_t perFrame, int32_t frames, std::vector<int32_t>& raw,
                   std::vector<double>& scaled, const ApiCodePasses& availPasses, const ApiCodePasses& transferPasses,
                   int32_t chunkFrames = 256);
