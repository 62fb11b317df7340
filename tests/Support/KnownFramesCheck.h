// The check of a class's count of frames known to begin where they should
// (the conversion and the reader then skip the search for them): on a
// stream and on damaged copies of it, from every offset, the count must be
// exactly the frames the search finds right where they begin, one behind
// the other, each whole in the bytes.
#pragma once

#include "Platform/XJTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KnownFramesCheck {

// search(data, length, position) as CheckFrameStart; framesAt(data,
// length, position) as FramesAt for frames of frameBytes.
template <class Search, class FramesAt>
void ExpectAgreesWithSearch(const std::vector<uint8>& bytes, int32 frameBytes, Search&& search, FramesAt&& framesAt,
                            const std::string& name)
{
    const int32 length = int32(bytes.size());
    for (int32 position = 0; position <= length; ++position) {
        int32 expected = 0;
        for (int32 at = position; at <= length - frameBytes; at += frameBytes) {
            int32 found = at;
            if (!search(bytes.data(), length, found) || found != at) {
                break;
            }
            ++expected;
        }
        ASSERT_EQ(framesAt(bytes.data(), length, position), expected) << name << ", from " << position;
    }
}

// The stream as it is, then with each byte set to each of replacements,
// with a byte put in front of each byte, and cut short by one byte.
template <class Search, class FramesAt>
void ExpectAgreesOnDamage(const std::vector<uint8>& stream, int32 frameBytes, const std::vector<uint8>& replacements,
                          Search&& search, FramesAt&& framesAt)
{
    ExpectAgreesWithSearch(stream, frameBytes, search, framesAt, "whole");
    for (size_t b = 0; b < stream.size(); ++b) {
        for (uint8 r : replacements) {
            std::vector<uint8> damaged = stream;
            damaged[b] = r;
            ExpectAgreesWithSearch(damaged, frameBytes, search, framesAt,
                                   "byte " + std::to_string(b) + " = " + std::to_string(r));
        }
        std::vector<uint8> stray = stream;
        stray.insert(stray.begin() + long(b), replacements.empty() ? uint8(0) : replacements[0]);
        ExpectAgreesWithSearch(stray, frameBytes, search, framesAt, "stray byte before " + std::to_string(b));
    }
    ExpectAgreesWithSearch(std::vector<uint8>(stream.begin(), stream.end() - 1), frameBytes, search, framesAt,
                           "cut short");
}

}  // namespace KnownFramesCheck
