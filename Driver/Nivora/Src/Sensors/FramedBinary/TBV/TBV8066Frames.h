// The TBV8066's payloads for the family's frames (TBVFrames.h): option data
// of 11 words with the serial output format and 8-bit contrast and edge
// threshold, measuring programs of 20 words with four segments, the 14-word
// information record, and the four-segment edge switch.
#pragma once

#include "Src/Sensors/FramedBinary/TBVFrames.h"

namespace TBV8066Frames {

extern const TBVFrames::Layout kOptionData;    // Write_OptionData, Read_OptionData, Read_OptionFlash
extern const TBVFrames::Layout kMeasProgData;  // Write_MeasProgData, Read_MeasProgData
extern const TBVFrames::Layout kInfo;          // Get_Info answer
extern const TBVFrames::Layout kSwitchEdge;    // Switch_Edge command

}  // namespace TBV8066Frames
