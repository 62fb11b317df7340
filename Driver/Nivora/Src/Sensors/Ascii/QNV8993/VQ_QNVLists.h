// The keyword and selection lists of the multi-peak command set, shared by
// the command builder, the answer interpreter and the models.
#pragma once

#include "Src/Core/SensorApplyParams.h"

namespace VqqLists {

extern const char* const kSync[4];
extern const char* const kTrigger[5];
extern const char* const kDefaultType[3];
extern const char* const kMeasureMode[5];
extern const char* const kShutterMode[5];
extern const char* const kMeasurePeak[4];
extern const char* const kSwitch[2];
extern const char* const kDataOut[5];
extern const char* const kErrorOutput[7];
extern const char* const kAnalogRange[6];
extern const char* const kAnalogScale[2];
extern const char* const kCalDefault[2];
extern const char* const kSignalA[21];
extern const char* const kSignalB[21];

// A selection list of one interface: (keyword, parameter) pairs, the
// "NONE" pair last. ifc: 0 RS-422, 1 Ethernet; answer: SA_ names (with the
// measuring rate's "FREQ" pair in the additional list) instead of SP_.
struct List {
    const MultiParamKeyword* entries;
    int32 count;
};
List Distances(int ifc, bool answer);
List Thicknesses(int ifc, bool answer);
List Statistics(int ifc, bool answer);
List Additional(int ifc, bool answer);
List Video(bool answer);
List Resampling(bool answer);
// The reduced lists of the QNV8993: two distances, one thickness.
List ReducedDistances(int ifc, bool answer);
List ReducedThicknesses(int ifc, bool answer);

}  // namespace VqqLists
