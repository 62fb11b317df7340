#include "Src/Sensors/Ascii/OTR/OTROutputWords.h"

#include "Base/XJString.h"

#include <deque>

namespace {

// A word list with the texts its entries point into (a deque keeps them in place).
class OtrWordList {
public:
    void Add(const std::string& keyword, const std::string& middle)
    {
        m_Texts.push_back(keyword);
        const char* k = m_Texts.back().c_str();
        m_Texts.push_back(middle);
        m_Words.push_back({k, m_Texts.back().c_str()});
    }
    // "01PEAK01".."01PEAK16" + suffix, "<stem>1_Ch1".."<stem>16_Ch1".
    void AddPeaks(const char* suffix, const char* stem)
    {
        for (int n = 1; n <= 16; ++n) {
            Add(XJStringA::FormatS("01PEAK%02d%s", n, suffix).c_str(), XJStringA::FormatS("%s%d_Ch1", stem, n).c_str());
        }
    }
    void AddEncoders()
    {
        for (int n = 1; n <= 3; ++n) {
            Add(XJStringA::FormatS("01ENCODER%d", n).c_str(), XJStringA::FormatS("AdditionalEncoder%d_Ch1", n).c_str());
        }
    }
    void AddFrameValues(bool withCounterAndState)
    {
        Add("MEASRATE", "AdditionalMeasrate");
        Add("TIMESTAMP", "AdditionalTimestamp");
        if (withCounterAndState) {
            Add("COUNTER", "AdditionalCounter");
            Add("STATE", "AdditionalState");
        }
    }
    const std::vector<OtrOutputWord>& Words() const { return m_Words; }

private:
    std::deque<std::string> m_Texts;
    std::vector<OtrOutputWord> m_Words;
};

}  // namespace

const std::vector<OtrOutputWord>& OtrSelectionWords()
{
    static const OtrWordList list = [] {
        OtrWordList l;
        l.Add("01ABS", "VideoAbs_Ch1");
        l.AddPeaks("", "Peak");
        l.Add("01SHUTTER", "AdditionalShutterTime_Ch1");
        l.AddEncoders();
        l.Add("01AMOUNT", "AdditionalAmount_Ch1");
        l.AddFrameValues(true);
        return l;
    }();
    return list.Words();
}

const std::vector<OtrOutputWord>& OtrOutputInfoWords()
{
    static const OtrWordList list = [] {
        OtrWordList l;
        l.Add("01ABS", "VideoAbs_Ch1");
        l.AddPeaks("", "Peak");
        l.AddPeaks("AMOUNT", "Amount");
        l.Add("01SHUTTER", "AdditionalShutterTime_Ch1");
        l.AddEncoders();
        l.AddFrameValues(true);
        return l;
    }();
    return list.Words();
}

const std::vector<OtrOutputWord>& OtrHttpMeasWords()
{
    static const OtrWordList list = [] {
        OtrWordList l;
        l.AddPeaks("", "Peak");
        l.Add("01SHUTTER", "AdditionalShutterTime_Ch1");
        l.Add("01AMOUNT", "AdditionalAmount_Ch1");
        l.AddFrameValues(false);
        return l;
    }();
    return list.Words();
}

std::vector<std::string> OtrOutputParamNames(const OtrOutputWord* words, int32 count, const char* prefix,
                                             const char* interfaceName)
{
    std::vector<std::string> names;
    names.reserve(size_t(count));
    for (int32 i = 0; i < count; ++i) {
        names.push_back(std::string(prefix) + "_Output" + words[i].middle + "_" + interfaceName);
    }
    return names;
}

std::vector<MultiParamKeyword> OtrOutputPairs(const OtrOutputWord* words, const std::vector<std::string>& names)
{
    std::vector<MultiParamKeyword> pairs;
    pairs.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        pairs.push_back({words[i].keyword, names[i].c_str()});
    }
    return pairs;
}
