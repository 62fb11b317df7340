// The TBV4868's 36-byte frames, answer checks and payloads.
#include "../../ByteFrame/PRXTestSupport.h"

#include "Src/Sensors/OwnProtocol/TBV4868/TBV4868Frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace TBV4868Frames;

// Checks both directions of the TBV4868 protocol: parameters turned into 36-byte frames, and
// answers checked and decoded back into parameters. Build returns a frame as hex text and, on
// request, the error code BuildFrame left. Each byte takes three characters in that text, so the
// first 17 characters are the first three words and byte n starts at 3 * n. The answer test starts
// from a frame that was really built, so its leading words match the command until a case changes
// them.
std::string Build(int32 command, ParamExchange& p, ERR_CODE* code = nullptr)
{
    XJBinaryBuffer out;
    ErrorMsg err;
    BuildFrame(out, command, p, err);
    if (code) {
        *code = err.GetErrorCode();
    }
    return Hex(PRXStr(out));
}

// Supplies the whole parameter set with neutral zeros, so a test varies only slope and offset. A
// parameter that is not there makes building fail, as the ERR_NOT_FOUND check shows for
// kSetParamSet1.
ParamExchange ParamSet2(double slope, double offset)
{
    ParamExchange p;
    p.SetParameter("SP_Location", int32_t(0), true);
    for (const char* n :
         {"SP_VideoThrFix", "SP_VideoThrAuto", "SP_RS232Mode", "SP_RS232Baudrate", "SP_SmoothVideo", "SP_AnalogZoom",
          "SP_InternalTriggerMode", "SP_DarkPixel", "SP_OutMode", "SP_Parameter10", "SP_Parameter11"}) {
        p.SetParameter(n, int32_t(0), true);
    }
    p.SetParameter("SP_SlopeValue", slope, true);
    p.SetParameter("SP_RefOffset", offset, true);
    return p;
}

TEST(TBV4868Frames, FramesCarrySyncWordAndBigEndianWords)
{
    ParamExchange none;
    EXPECT_EQ(Build(kGetVersion, none).substr(0, 17), "00 55 00 07 00 00");
    ParamExchange loc;
    loc.SetParameter("SP_Location", int32_t(0), true);
    EXPECT_EQ(Build(kGetParamSet2, loc).substr(0, 17), "00 55 00 02 00 01");
    ParamExchange block;
    for (int32 b = 0; b < 4; ++b) {
        block.SetParameter("SP_BlockIndex", b, true);
        // Skips the sync word and compares bytes 2 to 5. The two characters picked from the
        // literal are the low byte of the third word, which grows by 40h per block: block 2 gives
        // "00 09 00 80".
        EXPECT_EQ(Build(kGetVideo, block).substr(6, 11),
                  std::string("00 09 00 ") + "004080C0"[2 * b] + "004080C0"[2 * b + 1])
            << b;
    }
    ParamExchange set2 = ParamSet2(31.75, 0.0);
    const std::string frame = Build(kSetParamSet2, set2);
    EXPECT_EQ(frame.substr(0, 17), "00 55 00 01 00 01");
    // From byte 28 to the end are four words, two for the slope and two for the offset. 31.75
    // times 2^26 is 7F000000h, and the offset 0.0 is sent as 7FFF0000h, not as zero.
    EXPECT_EQ(frame.substr(28 * 3), "7F 00 00 00 7F FF 00 00");

    // Words that do not fit, rate codes beyond 4 and a slope beyond 32 bits: -18.
    struct Case {
        const char* name;
        int32 command;
        const char* param;
        double value;
    };
    const Case wrong[] = {
        {"power above 65535", kSetParamSet1, "SP_Power", 65536},
        {"power below 0", kSetParamSet1, "SP_Power", -1},
        {"rate code 5", kChangeBaudrate, "SP_RS232Baudrate", 5},
        {"slope too large", kSetParamSet2, "SP_SlopeValue", 3e6},
    };
    for (const Case& c : wrong) {
        // Every parameter gets a valid value first and then one is overwritten, so the error can
        // come only from the value named in the case.
        ParamExchange p = ParamSet2(31.75, 0.0);
        for (const char* n : {"SP_Power", "SP_PowerMode", "SP_Polarity", "SP_EvalMode", "SP_EvalBegin", "SP_EvalEnd",
                              "SP_TeachValue", "SP_ToleranceHigh", "SP_ToleranceLow", "SP_Averaging", "SP_TriggerMode",
                              "SP_AnalogOutput", "SP_OperationMode", "SP_HWMode", "SP_VideoThrMode"}) {
            p.SetParameter(n, int32_t(0), true);
        }
        // The slope is stored as a double, the others as int32, matching the types used for them
        // elsewhere in these tests.
        if (std::string(c.param) == "SP_SlopeValue") {
            p.SetParameter(c.param, c.value, true);
        } else {
            p.SetParameter(c.param, int32_t(c.value), true);
        }
        ERR_CODE code = 0;
        Build(c.command, p, &code);
        EXPECT_EQ(code, ERR_WRONG_PARAMETER) << c.name;
    }
    ParamExchange missing;
    missing.SetParameter("SP_Location", int32_t(0), true);
    ERR_CODE code = 0;
    Build(kSetParamSet1, missing, &code);
    EXPECT_EQ(code, ERR_NOT_FOUND);
}

TEST(TBV4868Frames, AnswerChecksAndPayloads)
{
    ParamExchange loc;
    loc.SetParameter("SP_Location", int32_t(0), true);
    XJBinaryBuffer sent;
    ErrorMsg err;
    BuildFrame(sent, kGetParamSet2, loc, err);
    const uint8* s = reinterpret_cast<const uint8*>(sent.c_str());
    std::string answer(PRXStr(sent));
    // Words 11..14 of the payload: slope 7F00h 0000h, offset 7FFFh 0000h.
    const int base = 6 + 2 * 11;
    answer[base] = 0x7F;
    answer[base + 1] = 0x00;
    answer[base + 4] = 0x7F;
    answer[base + 5] = char(0xFF);
    const uint8* a = reinterpret_cast<const uint8*>(answer.data());
    EXPECT_EQ(CheckAnswer(a, 36, kGetParamSet2, s, 36).code, 0);
    ParamExchange out;
    DecodeAnswer(kGetParamSet2, a, 36, out);
    EXPECT_DOUBLE_EQ(PRXDouble(out, "SA_SlopeValue"), 31.75);
    EXPECT_DOUBLE_EQ(PRXDouble(out, "SA_RefOffset"), 0.0);

    struct Case {
        const char* name;
        std::string answer;
        int32 command;
        ERR_CODE code;
        const char* text;
    };
    // The echo is checked against its own pattern and not against the sent frame s, which belongs
    // to another command. The bad one differs only in its last pattern byte, AB instead of AA.
    std::string echo = Bytes({0x00, 0x55, 0x00, 0xAA}) + std::string(32, '\0');
    std::string badEcho = Bytes({0x00, 0x55, 0x00, 0xAB}) + std::string(32, '\0');
    std::string other = answer;
    // Changes only the third word from 1 to 2. The sync word stays intact, so the comparison with
    // the command has to catch it.
    other[5] = 0x02;
    const Case cases[] = {
        {"35 bytes", answer.substr(0, 35), kGetParamSet2, ERR_SENSOR_ANSWER_TOO_SHORT, nullptr},
        {"no sync word", "\x01" + answer.substr(1), kGetParamSet2, ERR_UNKNOWN_SENSOR_ANSWER,
         "Answer does not start with sync-word '0x0055'"},
        {"other words", other, kGetParamSet2, ERR_UNKNOWN_SENSOR_ANSWER,
         "First three words of answer does not match command"},
        {"echo", echo, kGetEcho, 0, nullptr},
        {"wrong echo", badEcho, kGetEcho, ERR_UNKNOWN_SENSOR_ANSWER, "Echo reply does not match"},
        {"version has no sync word", std::string(72, 'x'), kGetVersion, 0, nullptr},
    };
    for (const Case& c : cases) {
        const AnswerCheck r =
            CheckAnswer(reinterpret_cast<const uint8*>(c.answer.data()), int32(c.answer.size()), c.command, s, 36);
        EXPECT_EQ(r.code, c.code) << c.name;
        // EXPECT_STREQ accepts null pointers, so a nullptr in the table demands that the check
        // returns no text at all.
        EXPECT_STREQ(r.text, c.text) << c.name;
    }

    std::string meas(36, '\0');
    meas[1] = 0x55;
    // The four FF bytes at 10 to 13 are -1 as a signed 32-bit number, and the decoded value is a
    // thousandth of that. Read as unsigned, they would give 4294967.295 instead.
    meas[4 + 6] = char(0xFF);
    meas[4 + 7] = char(0xFF);
    meas[4 + 8] = char(0xFF);
    meas[4 + 9] = char(0xFF);
    ParamExchange values;
    DecodeAnswer(kGetMeasValues, reinterpret_cast<const uint8*>(meas.data()), 36, values);
    EXPECT_DOUBLE_EQ(PRXDouble(values, "SA_ScaledValue"), -0.001);
}

TEST(TBV4868Frames, VersionText)
{
    struct Case {
        const char* text;
        const char* sensor;
        double range;
        const char* version;
        const char* date;
    };
    // In the full text the range 10 comes from the part after the hyphen. Without a hyphen and a
    // date, neither sensor nor range is found, and V1.02, being the last word, is reported as both
    // version and date.
    const Case cases[] = {
        {"TBV4868-10 V1.02 2011-05-04", "TBV4868", 10.0, "V1.02", "2011-05-04"},
        {"TBV4868 V1.02", "", 0.0, "V1.02", "V1.02"},
    };
    for (const Case& c : cases) {
        ParamExchange p;
        ParseVersion(c.text, int32(std::strlen(c.text)), p);
        EXPECT_EQ(PRXText(p, "SA_Sensor"), c.sensor) << c.text;
        EXPECT_DOUBLE_EQ(PRXDouble(p, "SA_Range"), c.range) << c.text;
        EXPECT_EQ(PRXText(p, "SA_Softwareversion"), c.version) << c.text;
        EXPECT_EQ(PRXText(p, "SA_Date"), c.date) << c.text;
    }
}

}  // namespace
