/*
 * Converts a colour triple between colour spaces in place, one small step at a time. convert
 * checks the input, sets the reference white and picks a route: RGB and HSV convert directly, the
 * four Lab-type spaces convert among themselves, and other pairs go through XYZ. The white must be
 * set before a CIELAB or CIELUV step, because those steps divide by it and it starts at zero. The
 * xyY and uvL spaces are accepted as input only and are first turned into XYZ. The static
 * functions of the widget base at the end replace invalid enumeration values before they call
 * convert.
 */
#include "colorspaceconverter.h"

#include <QVector>

#include <algorithm>
#include <cmath>

namespace chromaly_convert {

using CS = XJQtColorWidgetBase;

// Xn and Zn of the 2 degree and the 10 degree observer per light source; Yn is 100.
struct WhitePoint
{
    double xn2, zn2, xn10, zn10;
};

// setReferenceWhite indexes this table directly with the LIGHT_SOURCE value, so the rows must stay
// in the order of that enumeration, and a new light source needs a row at the matching place.
const WhitePoint kWhitePoints[] = {
    {95.047, 108.883, 94.811, 107.304}, // D65
    {96.422, 82.521, 96.72, 81.427},    // D50
    {94.972, 122.638, 94.416, 120.641}, // D75
    {109.85, 35.585, 111.144, 35.2},    // A
    {98.074, 118.232, 97.285, 116.145}, // C
    {100.0, 100.0, 100.0, 100.0},       // E
    {109.147, 38.813, 114.961, 40.963}, // F4
    {95.044, 108.755, 95.792, 107.687}, // F7
    {100.966, 64.37, 103.866, 65.627},  // F11
};

constexpr double kPi = 3.14159265358979323846;
// The two branches of labF meet at this ratio: the cube root of 0.008856 is about 0.2069, and
// 7.787 * 0.008856 + 16/116 gives the same. Changing one constant alone would open a jump in L*,
// a* and b*.
constexpr double kLabEpsilon = 0.008856;
constexpr double kLabKappa = 7.787;
// DIN99 rotates the a*b* plane by 16 degrees.
constexpr double kDin99Angle = 0.2792526803190927;

// The conversion steps do not test their own results for overflow or NaN. Callers run this after a
// step so that a bad value ends the conversion instead of reaching the outputs.
bool finite3(const double* c)
{
    return std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]);
}

// Takes a coordinate divided by its white. A ratio of 1 gives 1, hence L* = 116 - 16 = 100; a
// ratio of 0 gives 16/116, hence L* = 0.
double labF(double t)
{
    return t > kLabEpsilon ? std::cbrt(t) : kLabKappa * t + 16.0 / 116.0;
}

double labFInverse(double t)
{
    // The cube is compared, not t itself, so the same threshold serves both directions. A negative
    // t has a negative cube and takes the linear branch.
    const double cube = t * t * t;
    return cube > kLabEpsilon ? cube : (t - 16.0 / 116.0) / kLabKappa;
}

// Angle of (x, y) in [0, 2 pi), 0 for the origin.
double quadrantAngle(double x, double y)
{
    // The axis x = 0 has its own tests, so y / x is never evaluated with a zero divisor. For x <
    // 0, adding pi covers both left quadrants: (-1, 1) gives -45 + 180 = 135 degrees and (-1, -1)
    // gives 45 + 180 = 225 degrees.
    if (x > 0.0 && y >= 0.0)
        return std::atan(y / x);
    if (x == 0.0 && y > 0.0)
        return kPi / 2.0;
    if (x < 0.0)
        return std::atan(y / x) + kPi;
    if (x == 0.0 && y < 0.0)
        return 3.0 * kPi / 2.0;
    if (x > 0.0 && y < 0.0)
        return std::atan(y / x) + 2.0 * kPi;
    return 0.0;
}

// These spaces convert into each other without the reference white, so convert can keep them off
// the XYZ route.
bool isLabGroup(CS::COLOR_SPACE s)
{
    return s == CS::LAB || s == CS::LCh || s == CS::LAB99 || s == CS::LCh99;
}

// RGB and HSV are two forms of the same values. Converting them directly avoids the rounding of
// the XYZ matrices, which are not exact inverses of each other.
bool isRgbGroup(CS::COLOR_SPACE s)
{
    return s == CS::RGB || s == CS::HSV;
}

bool isListed(CS::COLOR_SPACE s)
{
    return s >= CS::XYZ && s < CS::LAST_COLOR_SPACE;
}

// L*, u', v' (or L*, u*, v* after the caller has turned them into u', v') to XYZ.
bool uvPrimeToXyz(double lightness, double uPrime, double vPrime, double* c)
{
    // Inverts L* = 116 f(Y / 100) - 16, with Y on the scale where white is 100.
    const double fy = (lightness + 16.0) / 116.0;
    const double y = 100.0 * labFInverse(fy);
    // The expression reduces to -4 v', so X becomes 9 Y u' / (4 v'). With Y = 100, u' = 0.2 and v'
    // = 0.45, X is 100 and Z is 180 / 1.35 = 133.3. A zero v' has no solution and returns before c
    // is written.
    const double denominator = (uPrime - 4.0) * vPrime - uPrime * vPrime;
    if (denominator == 0.0 || vPrime == 0.0)
        return false;
    const double x = -9.0 * y * uPrime / denominator;
    const double z = (9.0 * y - 15.0 * vPrime * y - vPrime * x) / (3.0 * vPrime);
    c[0] = x;
    c[1] = y;
    c[2] = z;
    return true;
}

} // namespace chromaly_convert

namespace ccv = chromaly_convert;

// Expects 0 to 255 and yields XYZ with white at Y = 100. The rows of the matrix sum to 0.9505, 1
// and 1.089, so RGB white lands on the D65 white whichever light source was chosen.
void ColorSpaceConverter::rgbToXyz(double* c)
{
    double lin[3];
    for (int i = 0; i < 3; ++i) {
        // Undoes the sRGB transfer curve: dark values are linear, the rest follow the 2.4 power.
        // The matrix is valid on linear light only, so this has to come first.
        const double v = c[i] / 255.0;
        lin[i] = (v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92) * 100.0;
    }
    c[0] = 0.4124 * lin[0] + 0.3576 * lin[1] + 0.1805 * lin[2];
    c[1] = 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
    c[2] = 0.0193 * lin[0] + 0.1192 * lin[1] + 0.9505 * lin[2];
}

void ColorSpaceConverter::xyzToRgb(double* c)
{
    const double x = c[0] / 100.0;
    const double y = c[1] / 100.0;
    const double z = c[2] / 100.0;
    const double lin[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                           0.0557 * x - 0.2040 * y + 1.0570 * z};
    for (int i = 0; i < 3; ++i) {
        // Colours outside the sRGB gamut give negative linear parts. They take the linear branch,
        // so pow never sees a negative base, and the clamp then brings them to 0. Such a colour
        // does not survive a round trip.
        const double v = lin[i] > 0.0031308 ? 1.055 * std::pow(lin[i], 1.0 / 2.4) - 0.055 : 12.92 * lin[i];
        c[i] = std::clamp(v * 255.0, 0.0, 255.0);
    }
}

void ColorSpaceConverter::rgbToHsv(double* c)
{
    const double r = c[0] / 255.0;
    const double g = c[1] / 255.0;
    const double b = c[2] / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    double h = 0.0;
    double s = 0.0;
    // For a grey, delta is 0 and hue and saturation stay 0; the divisions below would otherwise be
    // 0 / 0.
    if (delta != 0.0) {
        s = delta / max;
        const double dr = ((max - r) / 6.0 + delta / 2.0) / delta;
        const double dg = ((max - g) / 6.0 + delta / 2.0) / delta;
        const double db = ((max - b) / 6.0 + delta / 2.0) / delta;
        // The largest channel picks the third of the hue circle and the other two give the offset.
        // For RGB (255, 128, 0), db is 0.667 and dg is 0.583, so h is 0.084, about 30 degrees.
        if (r == max)
            h = db - dg;
        else if (g == max)
            h = 1.0 / 3.0 + dr - db;
        else
            h = 2.0 / 3.0 + dg - dr;
        // Hues just below red come out negative: RGB (255, 0, 128) gives -0.084, which wraps to
        // 0.916, about 330 degrees.
        if (h < 0.0)
            h += 1.0;
        if (h > 1.0)
            h -= 1.0;
    }
    c[0] = std::clamp(h * 360.0, 0.0, 360.0);
    c[1] = std::clamp(s * 100.0, 0.0, 100.0);
    c[2] = std::clamp(max * 100.0, 0.0, 100.0);
}

void ColorSpaceConverter::hsvToRgb(double* c)
{
    const double h = c[0] / 360.0;
    const double s = c[1] / 100.0;
    const double v = c[2] / 100.0;
    double rgb[3];
    if (s == 0.0) {
        rgb[0] = rgb[1] = rgb[2] = v;
    } else {
        // Splits the hue circle into six sectors of 60 degrees, i being the sector and f the
        // position in it. Hue 360 gives k = 6 and is folded to 0, so that it is red like hue 0.
        double k = h * 6.0;
        if (k == 6.0)
            k = 0.0;
        const int i = static_cast<int>(k);
        const double f = k - i;
        // p is the lowest channel, q falls and t rises across the sector. H 90, S 100, V 100 gives
        // k = 1.5, sector 1 and q = 0.5, hence RGB (127.5, 255, 0).
        const double p = v * (1.0 - s);
        const double q = v * (1.0 - s * f);
        const double t = v * (1.0 - s * (1.0 - f));
        switch (i) {
        case 0:
            rgb[0] = v;
            rgb[1] = t;
            rgb[2] = p;
            break;
        case 1:
            rgb[0] = q;
            rgb[1] = v;
            rgb[2] = p;
            break;
        case 2:
            rgb[0] = p;
            rgb[1] = v;
            rgb[2] = t;
            break;
        case 3:
            rgb[0] = p;
            rgb[1] = q;
            rgb[2] = v;
            break;
        case 4:
            rgb[0] = t;
            rgb[1] = p;
            rgb[2] = v;
            break;
        default:
            rgb[0] = v;
            rgb[1] = p;
            rgb[2] = q;
            break;
        }
    }
    for (int n = 0; n < 3; ++n)
        c[n] = std::clamp(rgb[n] * 255.0, 0.0, 255.0);
}

// The white itself gives 1 for all three ratios and so L* = 100, a* = b* = 0. setReferenceWhite
// must have run, or the ratios divide by zero.
void ColorSpaceConverter::xyzToLab(double* c) const
{
    const double fx = ccv::labF(c[0] / referenceWhite[0]);
    const double fy = ccv::labF(c[1] / referenceWhite[1]);
    const double fz = ccv::labF(c[2] / referenceWhite[2]);
    c[0] = 116.0 * fy - 16.0;
    c[1] = 500.0 * (fx - fy);
    c[2] = 200.0 * (fy - fz);
}

// Solves the equations of xyzToLab backwards. fy comes first because fx and fz are offsets from
// it, and all three are computed before c is overwritten.
void ColorSpaceConverter::labToXyz(double* c) const
{
    const double fy = (c[0] + 16.0) / 116.0;
    const double fx = c[1] / 500.0 + fy;
    const double fz = fy - c[2] / 200.0;
    c[0] = referenceWhite[0] * ccv::labFInverse(fx);
    c[1] = referenceWhite[1] * ccv::labFInverse(fy);
    c[2] = referenceWhite[2] * ccv::labFInverse(fz);
}

bool ColorSpaceConverter::xyzToLuv(double* c) const
{
    const double x = c[0];
    const double y = c[1];
    const double z = c[2];
    // Black has no chromaticity; it is the origin of L*u*v*.
    if (x == 0.0 && y == 0.0 && z == 0.0) {
        c[0] = c[1] = c[2] = 0.0;
        return true;
    }
    // The sum can still be 0 when negative coordinates cancel out, as with (-15, 1, 0). That has
    // no chromaticity, so the step fails and leaves c unchanged.
    const double d = x + 15.0 * y + 3.0 * z;
    if (d == 0.0)
        return false;
    const double uPrime = 4.0 * x / d;
    const double vPrime = 9.0 * y / d;
    const double lightness = 116.0 * ccv::labF(y / 100.0) - 16.0;
    const double dn = referenceWhite[0] + 15.0 * referenceWhite[1] + 3.0 * referenceWhite[2];
    const double un = 4.0 * referenceWhite[0] / dn;
    const double vn = 9.0 * referenceWhite[1] / dn;
    c[0] = lightness;
    // u* and v* measure the distance from the white's chromaticity, scaled by lightness. The white
    // itself therefore gives 0 for both.
    c[1] = 13.0 * lightness * (uPrime - un);
    c[2] = 13.0 * lightness * (vPrime - vn);
    return true;
}

bool ColorSpaceConverter::luvToXyz(double* c) const
{
    const double lightness = c[0];
    // L* = 0 is black whatever u* and v* say.
    if (lightness == 0.0) {
        c[0] = c[1] = c[2] = 0.0;
        return true;
    }
    const double dn = referenceWhite[0] + 15.0 * referenceWhite[1] + 3.0 * referenceWhite[2];
    const double un = 4.0 * referenceWhite[0] / dn;
    const double vn = 9.0 * referenceWhite[1] / dn;
    // Undoes the scaling by 13 L*. The early return above keeps this from dividing by zero.
    const double uPrime = c[1] / (13.0 * lightness) + un;
    const double vPrime = c[2] / (13.0 * lightness) + vn;
    return ccv::uvPrimeToXyz(lightness, uPrime, vPrime, c);
}

void ColorSpaceConverter::labToLch(double* c)
{
    const double a = c[1];
    const double b = c[2];
    // atan2 answers between -180 and 180 degrees, and angles that are not positive are counted
    // back from 360: a* = 0, b* = -10 gives -90 and becomes 270. L* is left as it is.
    const double w = std::atan2(b, a);
    c[1] = std::sqrt(a * a + b * b);
    // The hue lies in (0, 360]: the positive a* axis and the grey axis are 360.
    c[2] = w > 0.0 ? w * 180.0 / ccv::kPi : 360.0 - std::fabs(w) * 180.0 / ccv::kPi;
}

// Cosine and sine are periodic, so hue 360 and hue 0 give the same a* and b* up to rounding.
void ColorSpaceConverter::lchToLab(double* c)
{
    const double chroma = c[1];
    const double hue = c[2] * ccv::kPi / 180.0;
    c[1] = chroma * std::cos(hue);
    c[2] = chroma * std::sin(hue);
}

void ColorSpaceConverter::labToLab99(double* c) const
{
    const double l = c[0];
    const double a = c[1];
    const double b = c[2];
    if (l == 0.0 && a == 0.0 && b == 0.0)
        return;
    const double kE = parametricFactor;
    // The logarithm compresses lightness but keeps the ends: 0 stays 0, and with a factor of 1, L*
    // = 100 gives ln(2.58) * 105.51, about 100.
    const double l99 = std::log(1.0 + 0.0158 * l) * 105.51 / kE;
    // Rotates the a*b* plane, then shrinks the second axis by 0.7. The inverse steps have to
    // divide by 0.7 before they rotate back.
    const double e = a * std::cos(ccv::kDin99Angle) + b * std::sin(ccv::kDin99Angle);
    const double f = 0.7 * (b * std::cos(ccv::kDin99Angle) - a * std::sin(ccv::kDin99Angle));
    const double g = std::sqrt(e * e + f * f);
    c[0] = l99;
    // A grey has no direction in the plane, and e / g below would be 0 / 0.
    if (e == 0.0 && f == 0.0 && g == 0.0) {
        c[1] = c[2] = 0.0;
        return;
    }
    // Compresses the chroma g and keeps its direction: g = 20 becomes ln(1.9) / 0.045, about 14.3,
    // which is then split in the ratio e to f.
    const double c99 = std::log(1.0 + 0.045 * g) / 0.045;
    c[1] = c99 * e / g;
    c[2] = c99 * f / g;
}

void ColorSpaceConverter::lab99ToLab(double* c) const
{
    const double kE = parametricFactor;
    const double a99 = c[1];
    const double b99 = c[2];
    // Works through polar form: length and angle are taken, the length is expanded with exp, and
    // the result is split into e and f again. For a grey the length is 0, so the angle 0 from
    // quadrantAngle has no effect.
    const double c99 = std::sqrt(a99 * a99 + b99 * b99);
    const double phi = ccv::quadrantAngle(a99, b99);
    const double g = (std::exp(0.045 * c99 * kE) - 1.0) / 0.045;
    const double e = g * std::cos(phi);
    const double f = g * std::sin(phi) / 0.7;
    c[0] = (std::exp(c[0] * kE / 105.51) - 1.0) / 0.0158;
    c[1] = e * std::cos(ccv::kDin99Angle) - f * std::sin(ccv::kDin99Angle);
    c[2] = f * std::cos(ccv::kDin99Angle) + e * std::sin(ccv::kDin99Angle);
}

void ColorSpaceConverter::lchToLch99(double* c) const
{
    const double kE = parametricFactor;
    const double l = c[0];
    // The DIN99 rotation needs Cartesian axes, so chroma and hue are turned into a* and b* first.
    const double a = c[1] * std::cos(c[2] * ccv::kPi / 180.0);
    const double b = c[1] * std::sin(c[2] * ccv::kPi / 180.0);
    if (l == 0.0 && a == 0.0 && b == 0.0) {
        c[0] = c[1] = c[2] = 0.0;
        return;
    }
    const double l99 = std::log(1.0 + 0.0158 * l) * 105.51 / kE;
    const double e = a * std::cos(ccv::kDin99Angle) + b * std::sin(ccv::kDin99Angle);
    const double f = 0.7 * (b * std::cos(ccv::kDin99Angle) - a * std::sin(ccv::kDin99Angle));
    const double g = std::sqrt(e * e + f * f);
    c[0] = l99;
    if (e == 0.0 && f == 0.0 && g == 0.0) {
        c[1] = c[2] = 0.0;
        return;
    }
    c[1] = std::log(1.0 + 0.045 * g) / (0.045 * kE * kE);
    // This hue lies in [0, 360), whereas labToLch uses (0, 360]. A grey therefore has hue 0 here
    // and 360 in LCh.
    c[2] = ccv::quadrantAngle(e, f) * 180.0 / ccv::kPi;
}

void ColorSpaceConverter::lch99ToLch(double* c) const
{
    const double kE = parametricFactor;
    const double phi = c[2] * ccv::kPi / 180.0;
    const double g = (std::exp(0.045 * c[1] * kE * kE) - 1.0) / 0.045;
    const double e = g * std::cos(phi);
    const double f = g * std::sin(phi) / 0.7;
    c[0] = (std::exp(c[0] * kE / 105.51) - 1.0) / 0.0158;
    c[1] = e * std::cos(ccv::kDin99Angle) - f * std::sin(ccv::kDin99Angle);
    c[2] = f * std::cos(ccv::kDin99Angle) + e * std::sin(ccv::kDin99Angle);
    // At this point c holds L*, a*, b*; this last step makes it L*, C*, h, so the caller gets the
    // cylindrical form.
    labToLch(c);
}

bool ColorSpaceConverter::xyYToXyz(double* c)
{
    const double x = c[0];
    const double y = c[1];
    const double luminance = c[2];
    if (y == 0.0) {
        // Zero luminance is black at any chromaticity; any other luminance has no answer.
        if (luminance != 0.0)
            return false;
        c[0] = c[1] = c[2] = 0.0;
        return true;
    }
    // Scales the chromaticity so that Y equals the luminance; 1 - x - y is the z share. For x =
    // 0.3, y = 0.6, Y = 50 the result is X = 25, Y = 50, Z = 8.33.
    c[0] = x * luminance / y;
    c[1] = luminance;
    c[2] = (1.0 - x - y) * luminance / y;
    return true;
}

bool ColorSpaceConverter::uvLToXyz(double* c)
{
    // Lightness is the first coordinate here. Zero is black whatever u' and v' are, so it is
    // answered before v' could make the step fail.
    if (c[0] == 0.0) {
        c[0] = c[1] = c[2] = 0.0;
        return true;
    }
    return ccv::uvPrimeToXyz(c[0], c[1], c[2], c);
}

bool ColorSpaceConverter::clampToColorSpaceRange(Space space, double* c)
{
    double high[3];
    if (space == XJQtColorWidgetBase::HSV) {
        high[0] = 360.0;
        high[1] = high[2] = 100.0;
    } else if (space == XJQtColorWidgetBase::RGB) {
        high[0] = high[1] = high[2] = 255.0;
    } else {
        // The other spaces have no fixed range in this code, so their values stay untouched and
        // count as unchanged.
        return false;
    }
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        const double v = std::clamp(c[i], 0.0, high[i]);
        changed = changed || v != c[i];
        c[i] = v;
    }
    return changed;
}

bool ColorSpaceConverter::setReferenceWhite(Light lightSource, Observer observer)
{
    // Both arguments are checked before anything is written, so a refusal keeps the previous
    // white, and the table is not indexed out of bounds.
    if (lightSource < XJQtColorWidgetBase::D65 || lightSource >= XJQtColorWidgetBase::LAST_LIGHT_SOURCE)
        return false;
    if (observer != XJQtColorWidgetBase::TwoDegrees && observer != XJQtColorWidgetBase::TenDegrees)
        return false;
    const ccv::WhitePoint& w = ccv::kWhitePoints[lightSource];
    const bool two = observer == XJQtColorWidgetBase::TwoDegrees;
    referenceWhite[0] = two ? w.xn2 : w.xn10;
    referenceWhite[1] = 100.0;
    referenceWhite[2] = two ? w.zn2 : w.zn10;
    return true;
}

// Brings one space to XYZ by chaining steps. The fall-throughs form the chains LCh99 to LCh to
// L*a*b* and LAB99 to L*a*b*, so the order of the case labels matters. After the DIN99 steps the
// values are tested before going on, since exp can overflow to infinity for a large input.
bool ColorSpaceConverter::toXyz(Space from, double* c) const
{
    switch (from) {
    case XJQtColorWidgetBase::XYZ:
        return true;
    case XJQtColorWidgetBase::RGB:
        rgbToXyz(c);
        return ccv::finite3(c);
    case XJQtColorWidgetBase::HSV:
        hsvToRgb(c);
        rgbToXyz(c);
        return ccv::finite3(c);
    case XJQtColorWidgetBase::LCh99:
        lch99ToLch(c);
        if (!ccv::finite3(c))
            return false;
        Q_FALLTHROUGH();
    case XJQtColorWidgetBase::LCh:
        lchToLab(c);
        if (!ccv::finite3(c))
            return false;
        labToXyz(c);
        return ccv::finite3(c);
    case XJQtColorWidgetBase::LAB99:
        lab99ToLab(c);
        if (!ccv::finite3(c))
            return false;
        Q_FALLTHROUGH();
    case XJQtColorWidgetBase::LAB:
        labToXyz(c);
        return ccv::finite3(c);
    case XJQtColorWidgetBase::Luv:
        return luvToXyz(c) && ccv::finite3(c);
    // xyY and uvL also end here; convert turns them into XYZ before it gets this far.
    default:
        return false;
    }
}

bool ColorSpaceConverter::fromXyz(Space to, double* c) const
{
    switch (to) {
    case XJQtColorWidgetBase::XYZ:
        return true;
    case XJQtColorWidgetBase::RGB:
        xyzToRgb(c);
        return ccv::finite3(c);
    case XJQtColorWidgetBase::HSV:
        // xyzToRgb has clamped the channels to 0 to 255, which is the range rgbToHsv works on.
        xyzToRgb(c);
        rgbToHsv(c);
        return ccv::finite3(c);
    case XJQtColorWidgetBase::Luv:
        return xyzToLuv(c) && ccv::finite3(c);
    case XJQtColorWidgetBase::LAB:
    case XJQtColorWidgetBase::LCh:
    case XJQtColorWidgetBase::LAB99:
    case XJQtColorWidgetBase::LCh99:
        // All four spaces start from L*a*b*; insideLabGroup then does the remaining steps.
        xyzToLab(c);
        if (!ccv::finite3(c))
            return false;
        return to == XJQtColorWidgetBase::LAB || insideLabGroup(XJQtColorWidgetBase::LAB, to, c);
    default:
        return false;
    }
}

bool ColorSpaceConverter::insideLabGroup(Space from, Space to, double* c) const
{
    // The group's values are carried either as L*a*b* or as L*C*h; each step is checked.
    bool cylindrical = false;
    // Works in three stages: undo DIN99, switch between Cartesian and cylindrical form if the
    // target needs it, apply DIN99. LAB99 to LCh99 thus runs lab99ToLab, labToLch and lchToLch99.
    // The flag must match what c holds, because a step cannot tell a* and b* from C* and h.
    if (from == XJQtColorWidgetBase::LAB99) {
        lab99ToLab(c);
    } else if (from == XJQtColorWidgetBase::LCh99) {
        lch99ToLch(c);
        cylindrical = true;
    } else {
        cylindrical = from == XJQtColorWidgetBase::LCh;
    }
    if (!ccv::finite3(c))
        return false;

    const bool wantCylindrical = to == XJQtColorWidgetBase::LCh || to == XJQtColorWidgetBase::LCh99;
    if (cylindrical && !wantCylindrical)
        lchToLab(c);
    else if (!cylindrical && wantCylindrical)
        labToLch(c);
    if (!ccv::finite3(c))
        return false;

    if (to == XJQtColorWidgetBase::LAB99)
        labToLab99(c);
    else if (to == XJQtColorWidgetBase::LCh99)
        lchToLch99(c);
    return ccv::finite3(c);
}

bool ColorSpaceConverter::convert(double first, double second, double third, Space from, Space to, Light lightSource,
                                  Observer observer, double& outFirst, double& outSecond, double& outThird)
{
    // The inputs are passed by value, so clearing the outputs first is harmless even if a caller
    // uses the same variables for both, and each failing return below leaves zeros.
    outFirst = outSecond = outThird = 0.0;
    if (!ccv::isListed(from))
        return false;

    double c[3] = {first, second, third};
    // Comparisons with NaN are false, so the range tests below would let it through.
    if (std::isnan(first) || std::isnan(second) || std::isnan(third))
        return false;
    // Input out of range is refused, not clamped; clamping applies to results.
    if (from == XJQtColorWidgetBase::HSV
        && (first < 0.0 || first > 360.0 || second < 0.0 || second > 100.0 || third < 0.0 || third > 100.0))
        return false;
    if (from == XJQtColorWidgetBase::RGB) {
        for (double v : c) {
            if (v < 0.0 || v > 255.0)
                return false;
        }
    }
    // Has to come before the steps, which read the white from the member.
    if (!setReferenceWhite(lightSource, observer))
        return false;
    if (!ccv::isListed(to) || to == XJQtColorWidgetBase::xyY || to == XJQtColorWidgetBase::uvL)
        return false;

    if (from == XJQtColorWidgetBase::xyY || from == XJQtColorWidgetBase::uvL) {
        const bool stepped = from == XJQtColorWidgetBase::xyY ? xyYToXyz(c) : uvLToXyz(c);
        if (!stepped || !ccv::finite3(c))
            return false;
        // A second converter does the rest of the work from XYZ. Its source space is not xyY or
        // uvL, so the recursion stops after this one level.
        ColorSpaceConverter fromXyzConverter;
        return fromXyzConverter.convert(c[0], c[1], c[2], XJQtColorWidgetBase::XYZ, to, lightSource, observer, outFirst,
                                        outSecond, outThird);
    }

    bool ok = true;
    if (from == to) {
        ok = true;
    } else if (ccv::isRgbGroup(from) && ccv::isRgbGroup(to)) {
        if (from == XJQtColorWidgetBase::RGB)
            rgbToHsv(c);
        else
            hsvToRgb(c);
        ok = ccv::finite3(c);
    } else if (ccv::isLabGroup(from) && ccv::isLabGroup(to)) {
        ok = insideLabGroup(from, to, c);
    } else {
        // The && stops after a failed first half, so fromXyz does not run on invalid XYZ values.
        ok = toXyz(from, c) && fromXyz(to, c);
    }
    if (!ok || !ccv::finite3(c))
        return false;

    clampToColorSpaceRange(to, c);
    outFirst = c[0];
    outSecond = c[1];
    outThird = c[2];
    return true;
}

// An unlisted value becomes RGB instead of an error. The xyY and uvL spaces pass unchanged, and
// convert refuses them as targets.
XJQtColorWidgetBase::COLOR_SPACE validColorSpace(XJQtColorWidgetBase::COLOR_SPACE colorSpace)
{
    if (colorSpace < XJQtColorWidgetBase::XYZ || colorSpace >= XJQtColorWidgetBase::LAST_COLOR_SPACE
        || colorSpace == XJQtColorWidgetBase::RGB)
        return XJQtColorWidgetBase::RGB;
    return colorSpace;
}

XJQtColorWidgetBase::LIGHT_SOURCE validLightSource(XJQtColorWidgetBase::LIGHT_SOURCE lightSource)
{
    if (lightSource < XJQtColorWidgetBase::D65 || lightSource >= XJQtColorWidgetBase::LAST_LIGHT_SOURCE)
        return XJQtColorWidgetBase::D65;
    return lightSource;
}

XJQtColorWidgetBase::OBSERVER validObserver(XJQtColorWidgetBase::OBSERVER observer)
{
    if (observer != XJQtColorWidgetBase::TwoDegrees && observer != XJQtColorWidgetBase::TenDegrees)
        return XJQtColorWidgetBase::TwoDegrees;
    return observer;
}

// ---- the static entry points of the colour widget base

bool XJQtColorWidgetBase::convertColor(COLOR_SPACE from, COLOR_SPACE to, double& first, double& second, double& third,
                                       LIGHT_SOURCE lightSource, OBSERVER observer)
{
    // The references are both input and output, and they are overwritten on failure too: the
    // caller then finds zeros in place of its colour and has to look at the return value.
    ColorSpaceConverter converter;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    const bool ok = converter.convert(first, second, third, validColorSpace(from), validColorSpace(to),
                                      validLightSource(lightSource), validObserver(observer), a, b, c);
    first = a;
    second = b;
    third = c;
    return ok;
}

const XJQtColorWidgetBase::ColorInfo XJQtColorWidgetBase::getStringsForColorSpace(COLOR_SPACE colorSpace)
{
    // The rows must follow the order of COLOR_SPACE, because the result is fetched with the
    // enumeration value as index.
    struct Row
    {
        const char* name;
        const char* axes[3];
    };
    // UTF-8: the degree sign of the cylindrical spaces.
    static const Row kRows[] = {
        {"XYZ", {"X", "Y", "Z"}},         {"xyY", {"x", "y", "Y"}},
        {"HSV", {"H", "S", "V"}},         {"L*a*b*", {"L*", "a*", "b*"}},
        {"RGB", {"R", "G", "B"}},         {"L*u*v*", {"L*", "u*", "v*"}},
        {"L*u'v'", {"L*", "u'", "v'"}},   {"L*C*h\xc2\xb0", {"L*", "C*", "h\xc2\xb0"}},
        {"L*a*b*99", {"L*", "a*", "b*"}}, {"LCh99", {"L", "C", "h"}},
    };
    // Built once (thread-safe local static) and kept for the life of the library.
    static const QVector<ColorInfo> table = [] {
        QVector<ColorInfo> rows;
        for (const Row& row : kRows) {
            ColorInfo info;
            info.name = QString::fromUtf8(row.name);
            for (const char* axis : row.axes)
                info.axisNames << QString::fromUtf8(axis);
            info.axisCount = 3;
            rows.append(info);
        }
        return rows;
    }();
    // Checked before the table is read, as QVector::at needs a valid index. An unlisted space
    // still gets three axis names, so a caller that reads three finds them.
    if (colorSpace < XYZ || colorSpace >= LAST_COLOR_SPACE) {
        ColorInfo none;
        none.name = QStringLiteral("NO INFO");
        none.axisNames << none.name << none.name << none.name;
        none.axisCount = 3;
        return none;
    }
    return table.at(colorSpace);
}
