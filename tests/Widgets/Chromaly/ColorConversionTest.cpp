// Colour-space conversion: the known values, what fails, the zero-denominator cases,
// round trips through XYZ, the display texts, and 2000 seeded colours against two
// independent colour libraries.
#include "Chromaly/xjqtcolorwidgetbase.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace chromaly_conversion_test {

using CS = XJQtColorWidgetBase;

// One row of the table. The coordinates are read in the axis order of their space, so {50, 30,
// 180} as LCh means lightness 50, chroma 30, hue 180.
struct ConversionCase
{
    const char* name;
    CS::COLOR_SPACE from;
    CS::COLOR_SPACE to;
    double in[3];
    bool ok;
    // Checked for failing rows as well, where it is all zeros: a refused conversion has to clear
    // the coordinates, not leave the input or a half-finished result.
    double out[3];
    // Absolute, per coordinate; 0 demands the exact value.
    double tolerance;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Some rows check each other: LAB {50, -30, 0} and LCh {50, 30, 180} are the same colour, so both
// must reach LCh99 {61.43, 18.74, 168.65}. The failing rows sit on the edge of a formula: XYZ
// {-15, 1, 0} makes X + 15Y + 3Z equal -15 + 15 + 0 = 0, DIN99 lightness takes the logarithm of 1
// + 0.0158 L*, which is -0.58 at L* -100, and undoing a DIN99 chroma of 1e5 needs an exponential
// beyond the range of double.
const ConversionCase kConversions[] = {
    {"white RGB to XYZ", CS::RGB, CS::XYZ, {255, 255, 255}, true, {95.05, 100, 108.9}, 1e-9},
    {"black RGB to XYZ", CS::RGB, CS::XYZ, {0, 0, 0}, true, {0, 0, 0}, 0},
    {"white RGB to LAB", CS::RGB, CS::LAB, {255, 255, 255}, true, {100, 0.0053, -0.0104}, 1e-4},
    {"red RGB to LAB", CS::RGB, CS::LAB, {255, 0, 0}, true, {53.23, 80.11, 67.22}, 0.01},
    {"red RGB to LCh", CS::RGB, CS::LCh, {255, 0, 0}, true, {53.23, 104.58, 40.00}, 0.01},
    {"grey LAB to LCh has hue 360", CS::LAB, CS::LCh, {50, 0, 0}, true, {50, 0, 360}, 0},
    {"LAB to LAB99", CS::LAB, CS::LAB99, {50, -30, 0}, true, {61.43, -18.37, 3.69}, 0.01},
    {"LAB to LCh99", CS::LAB, CS::LCh99, {50, -30, 0}, true, {61.43, 18.74, 168.65}, 0.01},
    {"LCh to LCh99", CS::LCh, CS::LCh99, {50, 30, 180}, true, {61.43, 18.74, 168.65}, 0.01},
    {"grey HSV to RGB is not rounded", CS::HSV, CS::RGB, {0, 0, 50}, true, {127.5, 127.5, 127.5}, 0},
    {"pure green HSV to RGB", CS::HSV, CS::RGB, {120, 100, 100}, true, {0, 255, 0}, 1e-9},
    {"hue 360 is red", CS::HSV, CS::RGB, {360, 100, 100}, true, {255, 0, 0}, 1e-9},
    {"RGB to HSV", CS::RGB, CS::HSV, {0, 128, 255}, true, {209.882, 100, 100}, 1e-3},
    {"D65 white point xyY to XYZ", CS::xyY, CS::XYZ, {0.3127, 0.3290, 100}, true, {95.05, 100, 108.91}, 0.01},
    {"xyY to RGB through XYZ", CS::xyY, CS::RGB, {0.3127, 0.3290, 100}, true, {255, 255, 255}, 0.1},

    {"hue above 360", CS::HSV, CS::RGB, {370, 50, 50}, false, {0, 0, 0}, 0},
    {"saturation above 100", CS::HSV, CS::RGB, {0, 101, 50}, false, {0, 0, 0}, 0},
    {"red above 255", CS::RGB, CS::XYZ, {256, 0, 0}, false, {0, 0, 0}, 0},
    {"negative red", CS::RGB, CS::XYZ, {-1, 0, 0}, false, {0, 0, 0}, 0},
    {"NaN in an XYZ source", CS::XYZ, CS::LAB, {50, kNaN, 50}, false, {0, 0, 0}, 0},
    {"NaN in a LAB source", CS::LAB, CS::RGB, {kNaN, 0, 0}, false, {0, 0, 0}, 0},
    {"target xyY", CS::XYZ, CS::xyY, {50, 50, 50}, false, {0, 0, 0}, 0},
    {"target uvL", CS::LAB, CS::uvL, {50, 0, 0}, false, {0, 0, 0}, 0},
    {"xyY to itself", CS::xyY, CS::xyY, {0.3, 0.3, 50}, false, {0, 0, 0}, 0},

    // No NaN or infinity leaves a conversion.
    {"black XYZ to Luv", CS::XYZ, CS::Luv, {0, 0, 0}, true, {0, 0, 0}, 0},
    {"Luv with L* 0 is black", CS::Luv, CS::XYZ, {0, 20, -30}, true, {0, 0, 0}, 0},
    {"uvL with L* 0 is black", CS::uvL, CS::XYZ, {0, 0.2, 0.0}, true, {0, 0, 0}, 0},
    {"xyY with y 0 and Y 0 is black", CS::xyY, CS::XYZ, {0.3, 0, 0}, true, {0, 0, 0}, 0},
    {"xyY with y 0 and Y above 0", CS::xyY, CS::XYZ, {0.3, 0, 50}, false, {0, 0, 0}, 0},
    {"uvL with v' 0", CS::uvL, CS::XYZ, {50, 0.2, 0}, false, {0, 0, 0}, 0},
    {"XYZ whose u'v' denominator is 0", CS::XYZ, CS::Luv, {-15, 1, 0}, false, {0, 0, 0}, 0},
    {"DIN99 of a lightness below the logarithm's range", CS::LAB, CS::LAB99, {-100, 10, 10}, false, {0, 0, 0}, 0},
    {"DIN99 chroma that overflows", CS::LAB99, CS::LAB, {50, 1e5, 0}, false, {0, 0, 0}, 0},
    {"infinite LAB source", CS::LAB, CS::XYZ, {std::numeric_limits<double>::infinity(), 0, 0}, false, {0, 0, 0}, 0},
};

TEST(ColorConversion, KnownValuesAndFailures)
{
    for (const ConversionCase& c : kConversions) {
        SCOPED_TRACE(c.name);
        // convertColor overwrites its arguments, so it works on a copy of the constant row.
        double v[3] = {c.in[0], c.in[1], c.in[2]};
        const bool ok = CS::convertColor(c.from, c.to, v[0], v[1], v[2], CS::D65, CS::TwoDegrees);
        EXPECT_EQ(ok, c.ok);
        // Runs whatever ok says, which is how the zeros after a failure and the absence of NaN and
        // infinity get checked. The expectations are non-fatal, so one bad row does not hide the
        // rest.
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(v[i]));
            EXPECT_NEAR(v[i], c.out[i], c.tolerance) << "coordinate " << i;
        }
    }
}

TEST(ColorConversion, SrgbStepsIgnoreTheReferenceWhite)
{
    // Relies on the enumerators being contiguous, with the LAST_ value as exclusive end. A light
    // source declared ahead of D65 would not be visited.
    for (int light = CS::D65; light < CS::LAST_LIGHT_SOURCE; ++light) {
        for (int observer = CS::TwoDegrees; observer < CS::LAST_OBSERVER; ++observer) {
            double x = 255, y = 255, z = 255;
            ASSERT_TRUE(CS::convertColor(CS::RGB, CS::XYZ, x, y, z, CS::LIGHT_SOURCE(light), CS::OBSERVER(observer)));
            // The same white is expected for each pair. Scaling by the chosen reference white
            // would move x and z far beyond 1e-9.
            EXPECT_NEAR(x, 95.05, 1e-9);
            EXPECT_NEAR(y, 100.0, 1e-9);
            EXPECT_NEAR(z, 108.9, 1e-9);
        }
    }
}

TEST(ColorConversion, ReferenceWhiteEntersTheLabSteps)
{
    // The white point of each light source and observer is L* 100, a* = b* = 0 there.
    struct White
    {
        CS::LIGHT_SOURCE light;
        CS::OBSERVER observer;
        // X and Z of the white; its Y is 100 in each row and is written directly into the calls
        // below.
        double xn, zn;
    };
    const White whites[] = {{CS::D50, CS::TwoDegrees, 96.422, 82.521},
                            {CS::A, CS::TenDegrees, 111.144, 35.2},
                            {CS::F11, CS::TenDegrees, 103.866, 65.627},
                            {CS::E, CS::TwoDegrees, 100, 100}};
    for (const White& w : whites) {
        // The variables carry X, Y, Z into the call and L*, a*, b* out of it. With the matching
        // white all three ratios are 1, giving L* = 116 - 16 = 100 and a* = b* = 0; a different
        // white would leave a* or b* off zero.
        double l = w.xn, a = 100, b = w.zn;
        ASSERT_TRUE(CS::convertColor(CS::XYZ, CS::LAB, l, a, b, w.light, w.observer));
        EXPECT_NEAR(l, 100, 1e-9);
        EXPECT_NEAR(a, 0, 1e-9);
        EXPECT_NEAR(b, 0, 1e-9);
        // Luv needs a fresh copy, since the previous call replaced the XYZ values. u* and v* scale
        // the distance from the white's own u'v', which is zero here.
        double L = w.xn, u = 100, v = w.zn;
        ASSERT_TRUE(CS::convertColor(CS::XYZ, CS::Luv, L, u, v, w.light, w.observer));
        EXPECT_NEAR(u, 0, 1e-9);
        EXPECT_NEAR(v, 0, 1e-9);
    }
}

TEST(ColorConversion, InvalidEnumerationsCountAsRgbD65AndTwoDegrees)
{
    // 15 is the largest value the enumeration can hold (its enumerators are 0..10); -1 is not.
    const CS::COLOR_SPACE invalidSpaces[] = {CS::LAST_COLOR_SPACE, CS::COLOR_SPACE(15)};
    for (CS::COLOR_SPACE invalid : invalidSpaces) {
        double a = 255, b = 0, c = 0;
        // Light source and observer are left to their defaults in both calls, so the colour space
        // is the only difference between them.
        ASSERT_TRUE(CS::convertColor(invalid, CS::XYZ, a, b, c));
        double x = 255, y = 0, z = 0;
        ASSERT_TRUE(CS::convertColor(CS::RGB, CS::XYZ, x, y, z));
        EXPECT_DOUBLE_EQ(a, x);
        EXPECT_DOUBLE_EQ(b, y);
        EXPECT_DOUBLE_EQ(c, z);
        // As a target it is RGB too, and the RGB range check still holds for it as a source.
        double r = 50, l = 0, m = 0;
        ASSERT_TRUE(CS::convertColor(CS::LAB, invalid, r, l, m));
        double r2 = 50, l2 = 0, m2 = 0;
        CS::convertColor(CS::LAB, CS::RGB, r2, l2, m2);
        EXPECT_DOUBLE_EQ(r, r2);
        // 300 lies above the RGB limit of 255. Its refusal shows that the invalid value is mapped
        // to RGB before the range check, not after it.
        double big = 300, zero = 0, zero2 = 0;
        EXPECT_FALSE(CS::convertColor(invalid, CS::XYZ, big, zero, zero2));
    }

    double l1 = 40, a1 = 50, b1 = 30;
    double l2 = 40, a2 = 50, b2 = 30;
    ASSERT_TRUE(CS::convertColor(CS::XYZ, CS::LAB, l1, a1, b1, CS::LAST_LIGHT_SOURCE, CS::LAST_OBSERVER));
    ASSERT_TRUE(CS::convertColor(CS::XYZ, CS::LAB, l2, a2, b2, CS::D65, CS::TwoDegrees));
    // a* and b* are the coordinates that depend on the X and Z of the white, where light sources
    // and observers differ, so they reveal a wrong fallback.
    EXPECT_DOUBLE_EQ(a1, a2);
    EXPECT_DOUBLE_EQ(b1, b2);
}

TEST(ColorConversion, EverySpaceRoundTripsThroughXyz)
{
    // xyY and uvL are missing because they are refused as targets, so no round trip exists for
    // them. RGB and HSV are bounded, and an arbitrary XYZ colour can lie outside them.
    const CS::COLOR_SPACE spaces[] = {CS::LAB, CS::Luv, CS::LCh, CS::LAB99, CS::LCh99};
    // The fixed seed repeats the same colours on each run with a given standard library; the
    // distribution's mapping may differ between libraries.
    std::mt19937 random(20240611);
    // Staying at 1 or above keeps the samples off the zero-denominator cases: X + 15Y + 3Z is at
    // least 19.
    std::uniform_real_distribution<double> unit(1.0, 95.0);
    for (int n = 0; n < 200; ++n) {
        const double xyz[3] = {unit(random), unit(random), unit(random)};
        for (CS::COLOR_SPACE space : spaces) {
            SCOPED_TRACE(::testing::Message()
                         << "space " << space << " XYZ " << xyz[0] << " " << xyz[1] << " " << xyz[2]);
            double v[3] = {xyz[0], xyz[1], xyz[2]};
            ASSERT_TRUE(CS::convertColor(CS::XYZ, space, v[0], v[1], v[2]));
            // Takes the output of the first call as its input, so errors of both directions add up
            // in v.
            ASSERT_TRUE(CS::convertColor(space, CS::XYZ, v[0], v[1], v[2]));
            // The bound is 1e-7 absolute, that is 1e-9 relative to a coordinate scale of 100.
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(v[i], xyz[i], 1e-9 * 100);
        }
    }
}

TEST(ColorConversion, PathsInsideTheLabGroupAgreeWithPathsThroughXyz)
{
    const CS::COLOR_SPACE group[] = {CS::LAB, CS::LCh, CS::LAB99, CS::LCh99};
    // Chroma is about 42.5 and the LCh hue about 119.6 degrees, so the hue is well defined and far
    // from the 0/360 seam, where equal colours could differ by 360 and fail a plain comparison.
    const double lab[3] = {62.5, -21.0, 37.0};
    for (CS::COLOR_SPACE from : group) {
        double source[3] = {lab[0], lab[1], lab[2]};
        ASSERT_TRUE(CS::convertColor(CS::LAB, from, source[0], source[1], source[2]));
        // Includes from equal to to: within this group the identity conversion must succeed,
        // unlike xyY to itself in the table above.
        for (CS::COLOR_SPACE to : group) {
            SCOPED_TRACE(::testing::Message() << from << " to " << to);
            double direct[3] = {source[0], source[1], source[2]};
            ASSERT_TRUE(CS::convertColor(from, to, direct[0], direct[1], direct[2]));
            // Starts from source again, not from direct, so that the two routes stay independent.
            double viaXyz[3] = {source[0], source[1], source[2]};
            ASSERT_TRUE(CS::convertColor(from, CS::XYZ, viaXyz[0], viaXyz[1], viaXyz[2]));
            ASSERT_TRUE(CS::convertColor(CS::XYZ, to, viaXyz[0], viaXyz[1], viaXyz[2]));
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(direct[i], viaXyz[i], 1e-9);
        }
    }
}

TEST(ColorConversion, DisplayTexts)
{
    struct Texts
    {
        int space;
        const char* name;
        const char* axes[3];
    };
    // LAST_COLOR_SPACE gets "NO INFO" here, although convertColor counts it as RGB; the two
    // functions treat it differently on purpose of this test. The bytes c2 b0 are the UTF-8 form
    // of the degree sign.
    const Texts rows[] = {
        {CS::XYZ, "XYZ", {"X", "Y", "Z"}},
        {CS::xyY, "xyY", {"x", "y", "Y"}},
        {CS::HSV, "HSV", {"H", "S", "V"}},
        {CS::LAB, "L*a*b*", {"L*", "a*", "b*"}},
        {CS::RGB, "RGB", {"R", "G", "B"}},
        {CS::Luv, "L*u*v*", {"L*", "u*", "v*"}},
        {CS::uvL, "L*u'v'", {"L*", "u'", "v'"}},
        {CS::LCh, "L*C*h\xc2\xb0", {"L*", "C*", "h\xc2\xb0"}},
        {CS::LAB99, "L*a*b*99", {"L*", "a*", "b*"}},
        {CS::LCh99, "LCh99", {"L", "C", "h"}},
        {CS::LAST_COLOR_SPACE, "NO INFO", {"NO INFO", "NO INFO", "NO INFO"}},
        {-1, "NO INFO", {"NO INFO", "NO INFO", "NO INFO"}},
    };
    for (const Texts& row : rows) {
        SCOPED_TRACE(row.name);
        const CS::ColorInfo info = CS::getStringsForColorSpace(CS::COLOR_SPACE(row.space));
        EXPECT_EQ(info.name, QString::fromUtf8(row.name));
        // Fatal, because at() below must not be called with an index past the end of the list.
        ASSERT_EQ(info.axisNames.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(info.axisNames.at(i), QString::fromUtf8(row.axes[i]));
        EXPECT_EQ(info.axisCount, 3);
    }
    // Compares encoded bytes, without decoding the expected text first as the loop does.
    EXPECT_EQ(CS::getStringsForColorSpace(CS::LCh).name.toUtf8(), QByteArray("L*C*h\xc2\xb0"));
}

// ---- against independent references

struct Sample
{
    // Serves twice: it is the first word of the line sent to the script, and it selects the source
    // and target space in the comparison.
    std::string kind;
    double in[3];
};

// Sends all samples to one Python process, a line each, and expects one line of three numbers back
// per sample in the same order. Returns an empty vector when the process cannot start, times out
// or exits with an error.
std::vector<std::array<double, 3>> referenceValues(const std::vector<Sample>& samples)
{
    QByteArray input;
    for (const Sample& s : samples) {
        input += QByteArray::fromStdString(s.kind);
        // 17 significant digits are enough to restore a double exactly, so both sides convert the
        // same number.
        for (double v : s.in)
            input += ' ' + QByteArray::number(v, 'g', 17);
        input += '\n';
    }
    QProcess python;
    // QStringLiteral requires the macro to expand to a string literal.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(CHROMALY_REFERENCE_SCRIPT)});
    if (!python.waitForStarted(10000))
        return {};
    python.write(input);
    // Signals end of input once the pending data is written; a script reading to the end would
    // otherwise keep waiting.
    python.closeWriteChannel();
    // waitForFinished also moves the remaining input and collects output meanwhile, so a large
    // batch does not block on a full pipe.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        // Fatal assertions need a function returning void, so this records the failure and returns
        // by hand.
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    std::vector<std::array<double, 3>> out;
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // Drops the empty piece after the final newline. Any other malformed line is dropped too,
        // which shortens the result and trips the caller's size check.
        if (parts.size() != 3)
            continue;
        out.push_back({parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble()});
    }
    return out;
}

TEST(ColorConversion, AgreesWithColorspaciousAndColormath)
{
    std::mt19937 random(7311);
    std::uniform_real_distribution<double> channel(0.0, 255.0);
    std::uniform_real_distribution<double> tristimulus(0.0, 110.0);
    // Against a white of Y 100 the branch limit is Y = 0.8856, so about 59 percent of these Y
    // values fall below it and the rest just above.
    std::uniform_real_distribution<double> dark(0.0, 1.5);
    std::vector<Sample> samples;
    for (int n = 0; n < 2000; ++n)
        samples.push_back({"srgb-lab", {channel(random), channel(random), channel(random)}});
    for (const char* kind : {"xyz-lab", "xyz-luv"}) {
        for (int n = 0; n < 2000; ++n) {
            // Every tenth colour is dark enough for the linear branch below 0.008856.
            auto& d = n % 10 == 0 ? dark : tristimulus;
            samples.push_back({kind, {d(random), d(random), d(random)}});
        }
    }

    const auto reference = referenceValues(samples);
    // Must stay fatal: the loop indexes reference by sample number. With 2000 colours of each of
    // the three kinds, 6000 lines are expected.
    ASSERT_EQ(reference.size(), samples.size()) << "python3-colorspacious and python3-colormath are needed";

    for (size_t n = 0; n < samples.size(); ++n) {
        const Sample& s = samples[n];
        double v[3] = {s.in[0], s.in[1], s.in[2]};
        const bool fromRgb = s.kind == "srgb-lab";
        const CS::COLOR_SPACE to = s.kind == "xyz-luv" ? CS::Luv : CS::LAB;
        ASSERT_TRUE(CS::convertColor(fromRgb ? CS::RGB : CS::XYZ, to, v[0], v[1], v[2]));
        // The sRGB step brings rounded constants of its own: in the table above, white lands at a*
        // 0.0053 instead of 0. The XYZ kinds skip that step and are held to 1e-6.
        const double tolerance = fromRgb ? 0.01 : 1e-6;
        for (int i = 0; i < 3; ++i) {
            // Stops at the first mismatch, since a systematic error could otherwise print up to
            // 18000 messages.
            ASSERT_NEAR(v[i], reference[n][i], tolerance)
                << s.kind << " of " << s.in[0] << " " << s.in[1] << " " << s.in[2] << ", coordinate " << i;
        }
    }
}

} // namespace chromaly_conversion_test
