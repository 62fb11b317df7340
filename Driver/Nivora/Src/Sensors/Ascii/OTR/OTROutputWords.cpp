/*
 * Builds three fixed word lists for the sensor's outputs and turns such lists into parameter names
 * and keyword pairs. Each list is put together from runs of words on first use and then shared by
 * its callers. OtrOutputParamNames makes the full names for a prefix and an interface, and
 * OtrOutputPairs joins them with the keywords. Lists and pairs hold plain pointers, so the strings
 * behind them must stay where they are.
 */
#include "Src/Sensors/Ascii/OTR/OTROutputWords.h"

#include "Base/XJString.h"

#include <deque>
#include <initializer_list>

namespace {

// The runs the lists are made of, in list order.
enum class OtrRun { Abs, Peaks, PeakAmounts, Shutter, Encoders, Amount, RateAndTime, CounterAndState };

// A word list with the texts its entries point into (a deque keeps them in place).
class OtrWordList {
public:
    explicit OtrWordList(std::initializer_list<OtrRun> runs)
    {
        for (OtrRun run : runs) {
            AddRun(run);
        }
    }
    const std::vector<OtrOutputWord>& Words() const { return m_Words; }

private:
    // The entry keeps pointers into m_Texts. push_back on a deque leaves the existing strings in
    // place, while a growing vector could move them and with them the characters of short strings.
    void Add(const std::string& keyword, const std::string& middle)
    {
        m_Texts.push_back(keyword);
        const char* k = m_Texts.back().c_str();
        m_Texts.push_back(middle);
        m_Words.push_back({k, m_Texts.back().c_str()});
    }
    void AddRun(OtrRun run)
    {
        switch (run) {
        case OtrRun::Abs:
            Add("01ABS", "VideoAbs_Ch1");
            break;
        case OtrRun::Peaks:
        case OtrRun::PeakAmounts:
            // "01PEAK01".."01PEAK16" with "Peak1_Ch1".., or the same with "AMOUNT" and "Amount1_Ch1"..
            for (int n = 1; n <= 16; ++n) {
                const bool amount = run == OtrRun::PeakAmounts;
                // For n = 3 this gives 01PEAK03 with Peak3_Ch1, or 01PEAK03AMOUNT with
                // Amount3_Ch1; the keyword is padded to two digits, the name is not.
                Add(XJStringA::FormatS("01PEAK%02d%s", n, amount ? "AMOUNT" : "").c_str(),
                    XJStringA::FormatS("%s%d_Ch1", amount ? "Amount" : "Peak", n).c_str());
            }
            break;
        case OtrRun::Shutter:
            Add("01SHUTTER", "AdditionalShutterTime_Ch1");
            break;
        case OtrRun::Encoders:
            for (int n = 1; n <= 3; ++n) {
                Add(XJStringA::FormatS("01ENCODER%d", n).c_str(),
                    XJStringA::FormatS("AdditionalEncoder%d_Ch1", n).c_str());
            }
            break;
        case OtrRun::Amount:
            Add("01AMOUNT", "AdditionalAmount_Ch1");
            break;
        case OtrRun::RateAndTime:
            Add("MEASRATE", "AdditionalMeasrate");
            Add("TIMESTAMP", "AdditionalTimestamp");
            break;
        case OtrRun::CounterAndState:
            Add("COUNTER", "AdditionalCounter");
            Add("STATE", "AdditionalState");
            break;
        }
    }

    std::deque<std::string> m_Texts;
    std::vector<OtrOutputWord> m_Words;
};

}  // namespace

const std::vector<OtrOutputWord>& OtrSelectionWords()
{
    using R = OtrRun;
    // Built once, even when several threads make the first call together. The runs add up to 1 +
    // 16 + 1 + 3 + 1 + 2 + 2 = 26 words.
    static const OtrWordList list{R::Abs,    R::Peaks,       R::Shutter,        R::Encoders,
                                  R::Amount, R::RateAndTime, R::CounterAndState};
    return list.Words();
}

const std::vector<OtrOutputWord>& OtrOutputInfoWords()
{
    using R = OtrRun;
    // Sixteen peak amounts replace the single amount word of the selection: 26 - 1 + 16 = 41.
    static const OtrWordList list{R::Abs,      R::Peaks,       R::PeakAmounts,    R::Shutter,
                                  R::Encoders, R::RateAndTime, R::CounterAndState};
    return list.Words();
}

const std::vector<OtrOutputWord>& OtrHttpMeasWords()
{
    using R = OtrRun;
    static const OtrWordList list{R::Peaks, R::Shutter, R::Amount, R::RateAndTime};
    return list.Words();
}

std::vector<std::string> OtrOutputParamNames(const OtrOutputWord* words, int32 count, const char* prefix,
                                             const char* interfaceName)
{
    std::vector<std::string> names;
    names.reserve(size_t(count));
    for (int32 i = 0; i < count; ++i) {
        // Peak1_Ch1 with SP and RS422 becomes SP_OutputPeak1_Ch1_RS422.
        names.push_back(std::string(prefix) + "_Output" + words[i].middle + "_" + interfaceName);
    }
    return names;
}

std::vector<MultiParamKeyword> OtrOutputPairs(const OtrOutputWord* words, const std::vector<std::string>& names)
{
    std::vector<MultiParamKeyword> pairs;
    pairs.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        // Matched by position, so words must be the list the names were made from. Changing a name
        // afterwards can leave its pair with a dangling pointer.
        pairs.push_back({words[i].keyword, names[i].c_str()});
    }
    return pairs;
}
