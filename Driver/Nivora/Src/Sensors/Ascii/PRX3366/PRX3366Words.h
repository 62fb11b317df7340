// The keyword lists of the PRX3366 command set, which the PRX4766 twin
// speaks too: one word per index of its parameter.
#pragma once

#include "Platform/XJTypes.h"

#include <cstddef>

namespace PRX3366Words {

template <typename T, size_t N>
constexpr int32 Count(const T (&)[N])
{
    return int32(N);
}

// Commands whose whole parameter text (build) or answer (read) is one word.
struct Choice {
    const char* command;
    const char* param;
    const char* const* texts;
    int32 count;
};

inline const char* const kSignalNames[] = {"DIST1"};
inline const char* const kQueueNames[] = {"CH01"};
inline const char* const kSyncModes[] = {"NONE", "SLAVE", "SLAVE_ALT", "SLAVE_MFI", "MASTER", "MASTER_ALT"};
inline const char* const kTriggerSources[] = {"NONE", "MFI", "SYNCIO", "SOFTWARE"};
inline const char* const kSoftwareTrigger[] = {"CLR", "SET"};
inline const char* const kShutterModes[] = {"MEAS", "MANUAL"};
inline const char* const kMeasurePeaks[] = {"DISTA", "DIST1", "DISTL", "DISTW"};
inline const char* const kMasterSources[] = {"NONE", "MFI", "KEY_SELECT"};
inline const char* const kErrorOutBuild[] = {"__INVALID__", "DIST", "TEACH", "LI1"};
inline const char* const kErrorOutAnswer[] = {"NONE_(INVALID)", "DIST", "TEACH", "LI1"};
inline const char* const kAnalogBuild[] = {"__INVALID__", "0-5V", "0-10V", "__INVALID__", "__INVALID__", "4-20MA"};
inline const char* const kAnalogAnswer[] = {"NONE_(INVALID)",    "0-5V",  "0-10V", "-5-5V_(INVALID)",
                                            "-10-10V_(INVALID)", "4-20MA"};
inline const char* const kPresetModes[] = {"STATIC", "BALANCED", "DYNAMIC", "NONE", "NOAVERAGING"};
inline const char* const kMfiLevels[] = {"HTL", "TTL"};
inline const char* const kDefaultTypes[] = {"ALL", "MEASSETTINGS", "BASICSETTINGS"};
inline const char* const kMasterActions[] = {"RESET", "SET"};
inline const char* const kMasterSignals[] = {"DIST1", "ALL"};
inline const char* const kCompOperations[] = {"NONE", "MEDIAN", "MOVING", "RECURSIVE"};

}  // namespace PRX3366Words

#define PRX3366_CHOICE(cmd, param, texts)                                                                              \
    {                                                                                                                  \
        cmd, param, texts, PRX3366Words::Count(texts)                                                                  \
    }
