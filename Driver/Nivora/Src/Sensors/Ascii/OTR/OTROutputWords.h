// The output words of the interferometric sensors as data: the keyword on
// the wire and the middle of its parameter name, "<SP|SA>_Output" + middle
// + "_" + interface ("RS422", "ETH", "HTTP"). The selection (Set_/Get_Output_)
// has one amount word for all peaks; the output information reports the
// amount of every peak.
#pragma once

#include "Platform/XJTypes.h"
#include "Src/Core/SensorApplyParams.h"

#include <string>
#include <vector>

struct OtrOutputWord {
    const char* keyword;
    const char* middle;
};

// The selection (26 words), the output information (41), the HTTP
// measurement words (20).
const std::vector<OtrOutputWord>& OtrSelectionWords();
const std::vector<OtrOutputWord>& OtrOutputInfoWords();
const std::vector<OtrOutputWord>& OtrHttpMeasWords();

// The parameter names of a word list for a prefix and an interface.
std::vector<std::string> OtrOutputParamNames(const OtrOutputWord* words, int32 count, const char* prefix,
                                             const char* interfaceName);
// Keyword and parameter pairs over those names (which must outlive them).
std::vector<MultiParamKeyword> OtrOutputPairs(const OtrOutputWord* words, const std::vector<std::string>& names);
