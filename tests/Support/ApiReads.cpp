#include "Support/ApiReads.h"

#include "Nivora.h"

#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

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

double ApiDouble(int32_t handle, const char* name)
{
    double value = -12345.0;
    GetParameterDouble(handle, name, &value);
    return value;
}

std::vector<int32_t> ApiKinds(int32_t handle)
{
    std::vector<int32_t> kinds;
    const int32_t n = ApiInt(handle, "IA_ValuesPerFrame");
    for (int32_t i = 1; i <= n; ++i) {
        kinds.push_back(ApiInt(handle, ("IA_Index" + std::to_string(i)).c_str()));
    }
    return kinds;
}

bool ReadApiFrames(int32_t handle, int32_t perFrame, int32_t frames, std::vector<int32_t>& raw,
                   std::vector<double>& scaled, const ApiCodePasses& availPasses, const ApiCodePasses& transferPasses,
                   int32_t chunkFrames)
{
    raw.clear();
    scaled.clear();
    std::vector<int32_t> r(size_t(perFrame) * size_t(chunkFrames));
    std::vector<double> s(r.size());
    for (const WaitDeadline deadline; !deadline.Passed() && int32_t(raw.size()) < perFrame * frames;) {
        int32_t avail = 0;
        const int32_t a = DataAvail(handle, &avail);
        if (a != 0 && !availPasses(a)) {
            ADD_FAILURE() << ApiError(handle);
            return false;
        }
        if (avail >= perFrame) {
            int32_t read = 0;
            double ts = 0.0;
            const int32_t want = std::min<int32_t>(avail - avail % perFrame, int32_t(r.size()));
            const int32_t t = TransferDataTS(handle, r.data(), s.data(), want, &read, &ts);
            if (t != 0 && !transferPasses(t)) {
                ADD_FAILURE() << ApiError(handle);
                return false;
            }
            raw.insert(raw.end(), r.begin(), r.begin() + read);
            scaled.insert(scaled.end(), s.begin(), s.begin() + read);
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return int32_t(raw.size()) >= perFrame * frames;
}
