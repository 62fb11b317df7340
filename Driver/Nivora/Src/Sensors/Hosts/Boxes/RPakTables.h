// The R-Pak's keyword lists and output selection sets as data: the lists
// map an index parameter to the keyword sent or answered, the selection
// sets pair a boolean parameter with its keyword ("NONE" last).
#pragma once

#include "Src/Core/SensorApplyParams.h"

#include <vector>

namespace RPakTables {

struct KeywordList {
    const char* const* entries;
    int32 count;
};

extern const KeywordList kSyncMode;
extern const KeywordList kLogic;
extern const KeywordList kAllDevices;
extern const KeywordList kTriggerMode;
extern const KeywordList kTriggerLevel;
extern const KeywordList kProtocolCommand;
extern const KeywordList kProtocolAnswer;
extern const KeywordList kMeasureMode;
extern const KeywordList kDataOutputCommand;
extern const KeywordList kDataOutputAnswer;
extern const KeywordList kErrorOutput;
extern const KeywordList kAnalogOutput;
extern const KeywordList kAnalogOutput12;
extern const KeywordList kAnalogRange;
extern const KeywordList kOutputScaleMode;
extern const KeywordList kAdditionalOutput;
extern const KeywordList kMultiFunctionInput;
// layerPROBE's own lists.
extern const KeywordList kLayerDataOutputCommand;
extern const KeywordList kLayerDataOutputAnswer;

// A selection set with its parameter names built for one prefix ("SP_",
// "SA_") and interface suffix ("_RS422", "_USB", "_ETH", or none).
class Selection {
public:
    const MultiParamKeyword* Entries() const { return m_Entries.data(); }
    int32 Count() const { return int32(m_Entries.size()); }

    static const Selection& RS422(bool answer);
    static const Selection& AnalogCommand(const char* suffix);
    static const Selection& TwoACommand(const char* suffix);
    static const Selection& Answer(const char* suffix);
    static const Selection& ResampleAnalog(bool answer);
    static const Selection& Resample2A(bool answer);
    static const Selection& ResampleLayer();

    struct Pair {
        const char* name;
        const char* keyword;
    };
    // Names: prefix + infix + pair name + suffix ("SP_" "Output" "Sensor1Value" "_USB").
    Selection(const Pair* pairs, int32 count, const char* prefix, const char* suffix, const char* infix = "Output");

private:
    std::vector<XJStringA> m_Names;
    std::vector<MultiParamKeyword> m_Entries;
};

}  // namespace RPakTables
