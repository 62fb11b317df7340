/*
 * Builds and copies one time-stamped row of doubles with its blocks. A count of zero or less
 * leaves its container empty while the count field keeps the argument as given, so code reading a
 * sample bounds the count by the container's size.
 */
#include "DAQ/xjdatabuffer.h"

#include <algorithm>

SignalSample::SignalSample(int valueCountArg, int arrayCountArg) : valueCount(valueCountArg), arrayCount(arrayCountArg)
{
    if (valueCountArg > 0) {
        // Beyond the inline room the storage is allocated once, exactly.
        if (valueCountArg > values.capacity())
            values.reserve(valueCountArg);
        values.resize(valueCountArg);
        std::fill(values.begin(), values.end(), 0.0);
    }
    if (arrayCountArg > 0) {
        arrays.reserve(arrayCountArg);
        SampleBlock block(1024);
        std::fill(block.begin(), block.end(), '\0');
        for (int i = 0; i < arrayCountArg; ++i)
            arrays.append(block);
    }
}

SignalSample::SignalSample(const SignalSample& other)
    : timestamp(other.timestamp),
      valueCount(other.valueCount),
      arrayCount(other.arrayCount),
      values(other.values),
      arrays(other.arrays)
{
}

SignalSample& SignalSample::operator=(const SignalSample& other)
{
    // Needed because clearing the values first would empty the source when both are the same
    // object.
    if (this == &other)
        return *this;
    timestamp = other.timestamp;
    valueCount = other.valueCount;
    arrayCount = other.arrayCount;
    values.clear();
    values.append(other.values.constData(), other.values.size());
    arrays = other.arrays;
    return *this;
}

SignalSample::~SignalSample() = default;
