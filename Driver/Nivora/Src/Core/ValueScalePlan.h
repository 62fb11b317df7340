// How a value of a frame scales when its raw value is valid, worked out
// once per conversion instead of once per value. A sensor describes a value
// index only when its ScaleRawValue gives exactly this for a valid raw value
// (the same operations in the same order, so the doubles match bit for bit)
// and stores it as the last valid one; every other raw value, and every
// value index it does not describe, still goes through ScaleRawValue.
#pragma once

#include "Platform/XJTypes.h"

#include <cstdint>

struct ValueScalePlan {
    enum Kind : uint8 {
        // ScaleRawValue for every raw value.
        Call = 0,
        // (x * mul / div) * factor
        Scale,
        // (x * mul / div + offset) * factor
        ScaleOffset,
    };

    Kind kind = Call;
    // x is the masked raw value, as unsigned or as signed 32 bits.
    bool unsignedRaw = false;
    uint32 mask = 0xFFFFFFFFu;
    // Valid: none of invalidBits set and lo <= raw <= hi (signed).
    uint32 invalidBits = 0;
    int32 lo = INT32_MIN;
    int32 hi = INT32_MAX;
    double mul = 1.0;
    double div = 1.0;
    double offset = 0.0;
    double factor = 1.0;
    // Where the sensor keeps the last valid value of this output (or null).
    double* last = nullptr;

    bool IsValid(int32 raw) const { return (uint32(raw) & invalidBits) == 0 && raw >= lo && raw <= hi; }

    double Apply(int32 raw) const
    {
        const uint32 bits = uint32(raw) & mask;
        const double x = unsignedRaw ? double(bits) : double(int32(bits));
        // x * 1.0 and x / 1.0 are x exactly: skipping them changes no bit.
        double y = mul != 1.0 ? x * mul : x;
        if (div != 1.0) {
            y /= div;
        }
        if (kind == ScaleOffset) {
            y += offset;
        }
        return factor != 1.0 ? y * factor : y;
    }

    // Builders for the usual forms.
    static ValueScalePlan Scaled(double mul, double div, double factor = 1.0)
    {
        ValueScalePlan p;
        p.kind = Scale;
        p.mul = mul;
        p.div = div;
        p.factor = factor;
        return p;
    }
    static ValueScalePlan Offset(double mul, double div, double offset, double factor)
    {
        ValueScalePlan p = Scaled(mul, div, factor);
        p.kind = ScaleOffset;
        p.offset = offset;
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
    ValueScalePlan& ValidIn(int32 low, int32 high, uint32 forbidden = 0)
    {
        lo = low;
        hi = high;
        invalidBits = forbidden;
        return *this;
    }
};
