/*
 * Builds, on first use, tables that pair each output keyword of a controller line with the name of
 * its flag parameter. BuildList expands the compact row tables for both channels through AddRows,
 * and Store keeps the result for the 36 combinations of block, symmetry, prefix and interface.
 * OutputPairs then only indexes that store, so later calls build no text. OneChannelLength counts
 * the same rows by hand and has to change together with them.
 */
#include "Src/Sensors/Ascii/QNV898x/QNV898xOutputLists.h"

#include <deque>
#include <mutex>
#include <string>

namespace QNV898xLists {

namespace {

// One kind of signal of a channel: keyword part, parameter part, and how
// many numbered forms it has (0: one pair without a number).
struct SignalRow {
    const char* keyword;
    const char* signal;
    int numbered;
    // A row with this set is left out unless the list is built with symmetry.
    bool symmetry;
};

// Full and short blocks differ only by the numbered forms of UNLIN, SYMM
// and INTENSITY.
const SignalRow kFullRows[] = {
    {"RAW", "VideoRaw", 0, false},
    {"DARK", "VideoDark", 0, false},
    {"LIGHT", "VideoLight", 0, false},
    {"DIST", "Distance", 6, false},
    {"UNLIN", "UnlinearizedDistance", 6, false},
    {"SYMM", "PeakSymmetry", 6, true},
    {"SHUTTER", "AdditionalShutterTime", 0, false},
    {"ENCODER", "AdditionalEncoder", 3, false},
    {"INTENSITY", "AdditionalIntensity", 6, false},
};
const SignalRow kShortRows[] = {
    {"RAW", "VideoRaw", 0, false},
    {"DARK", "VideoDark", 0, false},
    {"LIGHT", "VideoLight", 0, false},
    {"DIST", "Distance", 6, false},
    {"UNLIN", "UnlinearizedDistance", 0, false},
    {"SYMM", "PeakSymmetry", 0, true},
    {"SHUTTER", "AdditionalShutterTime", 0, false},
    {"ENCODER", "AdditionalEncoder", 3, false},
    {"INTENSITY", "AdditionalIntensity", 0, false},
};
// SYMM stands last here, after INTENSITY, so the symmetry pair closes the channel part of a web
// list.
const SignalRow kWebRows[] = {
    {"DIST", "Distance", 6, false},
    {"SHUTTER", "AdditionalShutterTime", 0, false},
    {"INTENSITY", "AdditionalIntensity", 0, false},
    {"SYMM", "PeakSymmetry", 0, true},
};

// These belong to no channel: they get neither the "01"/"02" prefix nor a "_Ch" suffix.
const SignalRow kCommonRows[] = {
    {"MEASRATE", "AdditionalMeasrate", 0, false},          {"TRIGTIMEDIFF", "AdditionalTrgTimeDiff", 0, false},
    {"TIMESTAMP", "AdditionalTimestamp", 0, false},        {"TIMESTAMP_LOW", "AdditionalTimestampLo", 0, false},
    {"TIMESTAMP_HIGH", "AdditionalTimestampHi", 0, false}, {"COUNTER", "AdditionalCounter", 0, false},
};
const SignalRow kWebCommonRows[] = {
    {"MEASRATE", "AdditionalMeasrate", 0, false},
    {"TIMESTAMP", "AdditionalTimestamp", 0, false},
};

// Indexed by the Interface value, so the order must follow that enum.
const char* const kInterfaceSuffix[] = {"_RS422", "_ETH", "_HTTP"};

struct ListStore {
    // Stable storage of the texts the pairs point into.
    std::deque<std::string> texts;
    // Indexes: block, symmetry (1 with), prefix (1 for 'P'), interface.
    std::vector<MultiParamKeyword> lists[3][2][2][3];

    // The returned pointer stays valid because a deque does not move its elements on push_back. In
    // a vector, growth could move short strings and leave the pairs dangling.
    const char* Keep(const std::string& text)
    {
        texts.push_back(text);
        return texts.back().c_str();
    }
};

// Appends the pairs of one row table. With keyword prefix "01" and suffix "_RS422", form 3 of the
// DIST row gives "01DIST3" and "SA_OutputDistance3_Ch1_RS422".
template <size_t N>
void AddRows(ListStore& store, std::vector<MultiParamKeyword>& list, const SignalRow (&rows)[N], bool symmetry,
             const std::string& keywordPrefix, const std::string& paramPrefix, const std::string& channel,
             const std::string& suffix)
{
    for (const SignalRow& row : rows) {
        if (row.symmetry && !symmetry) {
            continue;
        }
        // An unnumbered row still runs once, with an empty number text.
        const int forms = row.numbered > 0 ? row.numbered : 1;
        for (int n = 1; n <= forms; ++n) {
            const std::string number = row.numbered > 0 ? std::to_string(n) : std::string();
            list.push_back({store.Keep(keywordPrefix + row.keyword + number),
                            store.Keep(paramPrefix + "Output" + row.signal + number + channel + suffix)});
        }
    }
}

std::vector<MultiParamKeyword> BuildList(ListStore& store, Block block, bool symmetry, char prefix, Interface ifc)
{
    const std::string paramPrefix = prefix == 'P' ? "SP_" : "SA_";
    const std::string suffix = kInterfaceSuffix[ifc];
    std::vector<MultiParamKeyword> list;
    for (int ch = 1; ch <= 2; ++ch) {
        const std::string kw = ch == 1 ? "01" : "02";
        const std::string channel = ch == 1 ? "_Ch1" : "_Ch2";
        switch (block) {
        case Full:
            AddRows(store, list, kFullRows, symmetry, kw, paramPrefix, channel, suffix);
            break;
        case Short:
            AddRows(store, list, kShortRows, symmetry, kw, paramPrefix, channel, suffix);
            break;
        case Web:
            AddRows(store, list, kWebRows, symmetry, kw, paramPrefix, channel, suffix);
            break;
        }
        // The common pairs go between the channels, so that channel 1 and the common part form one
        // leading run which a one-channel model can use alone.
        if (ch == 1) {
            if (block == Web) {
                AddRows(store, list, kWebCommonRows, symmetry, "", paramPrefix, "", suffix);
            } else {
                AddRows(store, list, kCommonRows, symmetry, "", paramPrefix, "", suffix);
            }
        }
    }
    return list;
}

// call_once lets the first caller build all lists while concurrent callers wait; afterwards the
// store is only read.
ListStore& Store()
{
    static ListStore store;
    static std::once_flag built;
    std::call_once(built, [] {
        for (int b = 0; b < 3; ++b) {
            for (int s = 0; s < 2; ++s) {
                for (int p = 0; p < 2; ++p) {
                    for (int i = 0; i < 3; ++i) {
                        store.lists[b][s][p][i] = BuildList(store, Block(b), s == 1, p == 1 ? 'P' : 'A', Interface(i));
                    }
                }
            }
        }
    });
    return store;
}

}  // namespace

// The reference stays valid until the static store is destroyed at program end. A prefix other
// than 'P' selects the SA_ list.
const std::vector<MultiParamKeyword>& OutputPairs(Block block, bool symmetry, char prefix, Interface ifc)
{
    return Store().lists[block][symmetry ? 1 : 0][prefix == 'P' ? 1 : 0][ifc];
}

// Full without symmetry: 3 video, 6 distance, 6 unlinearized, 1 shutter, 3 encoder and 6 intensity
// pairs make 25, plus 6 common ones, 31 in all. Symmetry adds 6 numbered pairs there, and 1 in the
// other blocks.
int OneChannelLength(Block block, bool symmetry)
{
    const int common = block == Web ? 2 : 6;
    const int extra = symmetry ? (block == Full ? 6 : 1) : 0;
    switch (block) {
    case Full:
        return 25 + extra + common;
    case Short:
        return 15 + extra + common;
    default:
        return 8 + extra + common;
    }
}

}  // namespace QNV898xLists
