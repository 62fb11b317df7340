// How a value of a frame scales when its raw value is valid, worked out
// once per conversion instead of once per value. A sensor describes a value
// index only when its ScaleRawValue gives exactly this for a valid raw value
// (the same operations in the same order, so the doubles match bit for bit)
// and stores it as the last valid one; every other raw value (unless the
// plan gives the one value all of them scale to), and every value index it
// does not describe, still goes through ScaleRawValue.
#pragma once

#include "Platform/XJTypes.h"

#include <cstdint>

struct ValueScalePlan {
    enum Kind : uint8 {
        // ScaleRawValue for every raw value.
        Call = 0,
        // ((x + before) * mul / div + after) * factor, each step only where
        // the sensor's own scaling has it.
        Linear,
        // numerator / (x * mul): a rate given as its period.
        Reciprocal,
    };

    Kind kind = Call;
    // x is the masked raw value, as unsigned or as signed 32 bits.
    bool unsignedRaw = false;
    uint32 mask = 0xFFFFFFFFu;
    // Valid: none of invalidBits set, lo <= the raw value's checkMask
    // bits <= hi (signed), and bit n of nibbles set for a top nibble n.
    uint32 invalidBits = 0;
    uint32 checkMask = 0xFFFFFFFFu;
    int32 lo = INT32_MIN;
    int32 hi = INT32_MAX;
    uint32 nibbles = 0xFFFFu;
    bool addBefore = false;
    bool addAfter = false;
    double before = 0.0;
    double mul = 1.0;
    double div = 1.0;
    double after = 0.0;
    double factor = 1.0;
    double numerator = 1.0;
    // Every raw value that is not valid scales to invalidValue.
    bool invalidFixed = false;
    double invalidValue = 0.0;
    // Where the sensor keeps the last valid value of this output (or null).
    double* last = nullptr;

    bool IsValid(int32 raw) const
    {
        const int32 checked = int32(uint32(raw) & checkMask);
        return (uint32(raw) & invalidBits) == 0 && checked >= lo && checked <= hi &&
               ((nibbles >> (uint32(raw) >> 28)) & 1u) != 0;
    }

    double Apply(int32 raw) const
    {
        const uint32 bits = uint32(raw) & mask;
        double y = unsignedRaw ? double(bits) : double(int32(bits));
        if (kind == Reciprocal) {
            return numerator / (mul != 1.0 ? y * mul : y);
        }
        // x * 1.0 and x / 1.0 are x exactly: skipping them changes no bit.
        if (addBefore) {
            y += before;
        }
        if (mul != 1.0) {
            y *= mul;
        }
        if (div != 1.0) {
            y /= div;
        }
        if (addAfter) {
            y += after;
        }
        return factor != 1.0 ? y * factor : y;
    }

    // Builders for the usual forms: (x * mul / div) * factor,
    // (x * mul / div + offset) * factor and (x + offset) * mul / div.
    static ValueScalePlan Scaled(double mul, double div, double factor = 1.0)
    {
        ValueScalePlan p;
        p.kind = Linear;
        p.mul = mul;
        p.div = div;
        p.factor = factor;
        return p;
    }
    static ValueScalePlan Offset(double mul, double div, double offset, double factor)
    {
        ValueScalePlan p = Scaled(mul, div, factor);
        p.addAfter = true;
        p.after = offset;
        return p;
    }
    static ValueScalePlan OffsetFirst(double offset, double mul, double div)
    {
        ValueScalePlan p = Scaled(mul, div);
        p.addBefore = true;
        p.before = offset;
        return p;
    }
    static ValueScalePlan PerPeriod(double numerator, double mul)
    {
        ValueScalePlan p;
        p.kind = Reciprocal;
        p.numerator = numerator;
        p.mul = mul;
        return p;
    }
    ValueScalePlan& Unsigned()
    {
        unsignedRaw = true;
        return *this;
    }
    ValueScalePlan& Masked(uint32 m)
    {
        mask = m;
        return *this;
    }
    ValueScalePlan& ValidIn(int32 low, int32 high, uint32 forbidden = 0, uint32 checked = 0xFFFFFFFFu)
    {
        lo = low;
        hi = high;
        invalidBits = forbidden;
        checkMask = checked;
        return *this;
    }
    ValueScalePlan& InvalidGives(double value)
    {
        invalidFixed = true;
        invalidValue = value;
        return *this;
    }
    // Only top nibbles n with bit n of allowed set are valid.
    ValueScalePlan& TopNibbles(uint32 allowed)
    {
        nibbles = allowed;
        return *this;
    }
};
