// The byte-frame codec: command frames, answer checks, the information and
// settings answers, and the 2-byte value groups.
#include "PRXTestSupport.h"

#include "PRXSensorSim.h"

#include "Src/Core/FrameDecoders.h"
#include "Src/Sensors/ByteFrame/PRXFrames.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Goes through PRXStr, which copies by length, so the zero bytes that frames contain stay in the
// string and reach Hex.
std::string Frame(const XJBinaryBuffer& b)
{
    return PRXStr(b);
}

TEST(PRXFrames, CommandFramesCarryEscapeMarkerCountAndBigEndianWords)
{
    // The buffer starts with three bytes of its own and is then used for all four frames. The
    // comparisons cover the whole content, so they also show that a build replaces what was there
    // and does not append.
    XJBinaryBuffer out("old", 3);
    const uint8 median = 1;
    // After the escape bytes 2B 2B 2B 0D come the marker "QX" (51 58), the command code, the
    // number of data bytes and the data itself, here one byte.
    PRXFrames::BuildShortCommandFrame(out, 0x10, 1, &median);
    EXPECT_EQ(Hex(Frame(out)), "2B 2B 2B 0D 51 58 10 01 01");
    // Without data the pointer may be null. The count byte 00 is still sent and ends the frame.
    PRXFrames::BuildShortCommandFrame(out, 0x0C, 0, nullptr);
    EXPECT_EQ(Hex(Frame(out)), "2B 2B 2B 0D 51 58 0C 00");

    // The long form carries "PRX1", 20, the command, 00 and a word count. That count is 2 when
    // there is no data, so it is not the number of data words alone.
    PRXFrames::BuildLongCommandFrame(out, 0x49, false, 0, nullptr);
    EXPECT_EQ(Hex(Frame(out)), "2B 2B 2B 0D 50 52 58 31 20 49 00 02");
    // The count byte is 2 data words + 2 = 4. Each word goes out with its high byte first, and -2
    // in two's complement becomes FF FF FF FE. With the flag set, '2' and 10 stand where the frame
    // above has '1' and 20.
    const int32 words[] = {4, -2};
    PRXFrames::BuildLongCommandFrame(out, 0x03, true, 2, words);
    EXPECT_EQ(Hex(Frame(out)), "2B 2B 2B 0D 50 52 58 32 10 03 00 04 00 00 00 04 FF FF FF FE");
}

TEST(PRXFrames, AnswerChecksInTheirOrder)
{
    // The valid answer has 16 bytes: "PRX1", then 80 49 00 03, then "abcd", then the closing word
    // 20 20 0D 0A. The count is 4 / 4 + 2 = 3. Several rows below are damaged copies of it, so
    // each of them differs from a good answer in one place.
    const std::string ok = LongAnswer('1', 0x80, 0x49, "abcd");
    std::string wrongEnd = ok;
    // Only the last byte of the closing word changes. The length stays right, so the answer gets
    // past the length checks and fails at its end.
    wrongEnd[wrongEnd.size() - 1] = 'x';
    std::string noAnswerBit = ok;
    // Byte 4 holds the flags. 0x80 marks an answer and 0x40 next to it an error, which is why the
    // error rows use 0xC0.
    noAnswerBit[4] = 0x00;
    // An errorNumber of -1 means that no number was found, and a null text or errorText means that
    // none may be given. The unit of dataCount depends on the form: "abcd" counts as 1 word in a
    // long answer, while the bytes 7 and 8 count as 2 in a short one.
    struct Case {
        const char* name;
        std::string answer;
        int32 code;
        bool shortForm;
        ERR_CODE result;
        const char* text;
        int32 errorNumber;
        const char* errorText;
        int32 dataCount;
    };
    // The expected code can be wider than the command byte in the answer. A long answer of page
    // '2' with command 49 belongs to 0x149 and not to 0x049. In the short form the answer byte is
    // the command plus 0x80, and plus 0x40 for an error: 8C answers 0C, D0 is an error for 10, and
    // 91 is accepted for 0x211, whose low byte is 11. The code 0x200 expects the fixed text
    // "---49CI" and one more byte.
    const Case cases[] = {
        {"valid long answer", ok, 0x049, false, 0, nullptr, -1, nullptr, 1},
        {"no data word", LongAnswer('1', 0x80, 0x76, ""), 0x076, false, 0, nullptr, -1, nullptr, 0},
        {"eleven bytes", ok.substr(0, 11), 0x049, false, ERR_SENSOR_ANSWER_TOO_SHORT, nullptr, -1, nullptr, 0},
        {"shorter than its length", ok.substr(0, 15), 0x049, false, ERR_SENSOR_ANSWER_TOO_SHORT, nullptr, -1, nullptr,
         0},
        {"wrong start", "PRY" + ok.substr(3), 0x049, false, ERR_UNKNOWN_SENSOR_ANSWER,
         "Answer does not start with 'PRX'", -1, nullptr, 1},
        {"answer bit clear", noAnswerBit, 0x049, false, ERR_UNKNOWN_SENSOR_ANSWER, "Answer bit not set", -1, nullptr,
         1},
        {"wrong closing word", wrongEnd, 0x049, false, ERR_UNKNOWN_SENSOR_ANSWER, "Answer does not end with 0x20200d0a",
         -1, nullptr, 1},
        {"long error 2", LongAnswer('1', 0xC0, 0x7F, Bytes({0, 0, 0, 2})), 0x07F, false, ERR_SENSOR_ANSWER_ERROR,
         nullptr, 2, "Incorrect parameter value", 1},
        {"long error 9 has no text", LongAnswer('1', 0xC0, 0x7F, Bytes({0, 0, 0, 9})), 0x07F, false,
         ERR_SENSOR_ANSWER_ERROR, nullptr, 9, nullptr, 1},
        // Byte 11 is the closing word's last byte here, not an error number.
        {"long error without data word", LongAnswer('1', 0xC0, 0x7F, ""), 0x07F, false, ERR_SENSOR_ANSWER_ERROR,
         nullptr, -1, nullptr, 0},
        {"another command", ok, 0x04A, false, ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND, nullptr, -1, nullptr, 1},
        {"page 2 matches 0x149", LongAnswer('2', 0x80, 0x49, ""), 0x149, false, 0, nullptr, -1, nullptr, 0},
        {"page 2 is not 0x049", LongAnswer('2', 0x80, 0x49, ""), 0x049, false, ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND,
         nullptr, -1, nullptr, 0},
        {"short valid", Bytes({'Q', 'X', 0x8C, 2, 7, 8}), 0x00C, true, 0, nullptr, -1, nullptr, 2},
        {"short code with bit 9", Bytes({'Q', 'X', 0x91, 0}), 0x211, true, 0, nullptr, -1, nullptr, 0},
        {"short error 5", Bytes({'Q', 'X', 0xD0, 1, 5}), 0x010, true, ERR_SENSOR_ANSWER_ERROR, nullptr, 5, nullptr, 1},
        {"short error 3", Bytes({'Q', 'X', 0xD0, 1, 3}), 0x010, true, ERR_SENSOR_ANSWER_ERROR, nullptr, 3,
         "Faulty number of parameters", 1},
        {"short three bytes", Bytes({'Q', 'X', 0x90}), 0x010, true, ERR_SENSOR_ANSWER_TOO_SHORT, nullptr, -1, nullptr,
         0},
        {"short wrong start", Bytes({'Q', 'Y', 0x90, 0}), 0x010, true, ERR_UNKNOWN_SENSOR_ANSWER,
         "Answer does not start with 'QX'", -1, nullptr, 0},
        {"short other command", Bytes({'Q', 'X', 0x8F, 0}), 0x010, true, ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND,
         nullptr, -1, nullptr, 0},
        {"CI mode answer", "---49CI2", 0x200, false, 0, nullptr, -1, nullptr, 1},
        {"CI mode answer too short", "---49CI", 0x200, false, ERR_SENSOR_ANSWER_TOO_SHORT, nullptr, -1, nullptr, 0},
        {"CI mode wrong marker", "---48CI2", 0x200, false, ERR_UNKNOWN_SENSOR_ANSWER,
         "Answer does not start with '---49CI'", -1, nullptr, 1},
    };
    for (const Case& c : cases) {
        // The size is passed explicitly because the answers contain zero bytes and cannot be
        // measured as C strings.
        const PRXFrames::AnswerCheck r = PRXFrames::CheckAnswer(reinterpret_cast<const uint8*>(c.answer.data()),
                                                                int32(c.answer.size()), c.code, c.shortForm);
        EXPECT_EQ(r.code, c.result) << c.name;
        // EXPECT_STREQ takes two null pointers as equal and a null pointer as different from any
        // text, even an empty one. A nullptr in the table therefore demands that no text is set.
        EXPECT_STREQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.errorNumber, c.errorNumber) << c.name;
        EXPECT_STREQ(r.errorText, c.errorText) << c.name;
        // For an answer that is too short the data count is not compared, so the 0 in those rows
        // is only a filler.
        if (r.code != ERR_SENSOR_ANSWER_TOO_SHORT) {
            EXPECT_EQ(r.dataCount, c.dataCount) << c.name;
        }
    }
}

TEST(PRXFrames, InformationAnswersOfLongAndShortFrameSensors)
{
    // Besides plain keys the text holds cases that must not disturb the lines around them: a
    // filter number ahead of its type, a word the parser does not know, a line with an empty key,
    // a rate outside the table, and blanks after the last line end.
    const std::string info = "PRX 4168: laser sensor\r\nA/N: 2210418\r\nMR: 10\r\nFilter Number: 7\r\n"
                             "Filter Type: median\r\nFilter Number: 9\r\nAnalog Error: error value after cycles 12\r\n"
                             "key status: auto lock\r\nthreshold: highest\r\nOut Channel: sideways\r\n : empty key\r\n"
                             "Scanrate: 500\r\n    ";
    ParamExchange p;
    PRXFrames::ParseInfoAnswer(info.data(), int32(info.size()), p, 23);
    // The first line has no key of its own. The part before the colon becomes the sensor name and
    // the part behind it the sensor type.
    EXPECT_EQ(PRXText(p, "SA_Sensor"), "PRX 4168");
    EXPECT_EQ(PRXText(p, "SA_SensorType"), "laser sensor");
    EXPECT_EQ(PRXText(p, "SA_ArticleNumber"), "2210418");
    EXPECT_DOUBLE_EQ(PRXDouble(p, "SA_Range"), 10.0);
    // The count before any type sets nothing; after "median" it is the median index.
    EXPECT_EQ(PRXInt(p, "SA_MovingCount"), -12345);
    EXPECT_EQ(PRXInt(p, "SA_AvType"), 1);
    EXPECT_EQ(PRXInt(p, "SA_MedianIndex"), 9);
    // Here the number at the end of the text is stored. The plain "error value" without cycles
    // gives 1, as the tab form below shows.
    EXPECT_EQ(PRXInt(p, "SA_ErrorHandler"), 12);
    // Words are stored as their index in the key's word list: "auto lock" is 2 and "highest" is 3.
    EXPECT_EQ(PRXInt(p, "SA_Keylock"), 2);
    EXPECT_EQ(PRXInt(p, "SA_Threshold"), 3);
    // An unknown word stores nothing, so the helper's -12345 comes back. An unknown scan rate does
    // store a value, the index -1, and the two results must stay distinguishable.
    EXPECT_EQ(PRXInt(p, "SA_OutputType"), -12345);
    EXPECT_EQ(PRXInt(p, "SA_Speed"), -1);

    ParamExchange rate;
    // The last argument decides what a scan rate becomes. For 23 it is an index, 375 giving 3, and
    // for 24 it is the rate itself as a double.
    const std::string scan = "Scanrate: 375\r\n";
    PRXFrames::ParseInfoAnswer(scan.data(), int32(scan.size()), rate, 23);
    EXPECT_EQ(PRXInt(rate, "SA_Speed"), 3);
    ParamExchange rate24;
    PRXFrames::ParseInfoAnswer(scan.data(), int32(scan.size()), rate24, 24);
    EXPECT_DOUBLE_EQ(PRXDouble(rate24, "SA_Samplerate"), 375.0);

    // The key is spelled "Anlog Error" here, and a row of the next test feeds "Analog Error" to
    // the same parser, so both spellings have to be understood. The blanks around 051 must be gone
    // from the stored option.
    const std::string tab =
        "Article\t2200045\r\nOption\t 051 \r\nMR\t10\r\nOut Channel\tdigital\r\nAnlog Error\terror value\r\n"
        "Filter\ton\r\nUnknown\tx\r\n";
    ParamExchange t;
    PRXFrames::ParseTabInfoAnswer(tab.data(), int32(tab.size()), t);
    EXPECT_EQ(PRXText(t, "SA_ArticleNumber"), "2200045");
    EXPECT_EQ(PRXText(t, "SA_Option"), "051");
    EXPECT_DOUBLE_EQ(PRXDouble(t, "SA_Range"), 10.0);
    EXPECT_EQ(PRXInt(t, "SA_OutputType"), 1);
    EXPECT_EQ(PRXInt(t, "SA_ErrorHandler"), 1);
    EXPECT_EQ(PRXInt(t, "SA_Median_OnOff"), 1);
}

// One line per key the three information answers read into a parameter of
// their own: the text, the number or the index of the last word it knows.
TEST(PRXFrames, EveryInformationKeyReachesItsParameter)
{
    enum Parser { Long, Tab, Model4566 };
    // A row with a text is compared as a string and the number is ignored. A row with a null text
    // is compared by its number, which is either the value itself or the index of a word, such as
    // 2 for "last peak".
    struct Case {
        Parser parser;
        const char* line;
        const char* param;
        const char* text;
        double number;
    };
    const Case cases[] = {
        {Long, "O/N: 051", "SA_Option", "051", 0},
        {Long, "S/N: 1234", "SA_SerialNumber", "1234", 0},
        {Long, "SoftVer: 2.01", "SA_Softwareversion", "2.01", 0},
        {Long, "BootVer: 1.1", "SA_BootLoaderVer", "1.1", 0},
        {Long, "Date: 2019-04-01", "SA_Date", "2019-04-01", 0},
        {Long, "Out Channel: digital", "SA_OutputType", nullptr, 1},
        {Long, "type of digital output: ascii", "SA_ASCII", nullptr, 1},
        {Long, "mode of analog/digital output: trigger", "SA_OutputMode", nullptr, 2},
        {Long, "output time [ms]: 250", "SA_OutputTime", nullptr, 250},
        {Long, "mode of save setting: save at each time", "SA_SaveSettingsMode", nullptr, 1},
        {Long, "mode of extern input: as output trigger", "SA_ExtInputMode", nullptr, 1},
        {Long, "peak searching: last peak", "SA_PeakSearching", nullptr, 2},
        {Long, "Teach value 1: 1.25", "SA_TeachValue1", nullptr, 1.25},
        {Long, "Teach value 2: -3.5", "SA_TeachValue2", nullptr, -3.5},
        {Tab, "Serie\t778", "SA_SerialNumber", "778", 0},
        {Tab, "SoftVer\t3.2", "SA_Softwareversion", "3.2", 0},
        {Tab, "Date\t01.02.03", "SA_Date", "01.02.03", 0},
        {Tab, "Analog Error\terror value", "SA_ErrorHandler", nullptr, 1},
        {Model4566, "serialnumber: 99", "SA_SerialNumber", "99", 0},
        {Model4566, "option: 7", "SA_Option", "7", 0},
        {Model4566, "articlenumber: 2202", "SA_ArticleNumber", "2202", 0},
        {Model4566, "date: 1.1.2000", "SA_Date", "1.1.2000", 0},
        {Model4566, "bootloaderversion: 0.9", "SA_BootLoaderVer", "0.9", 0},
        {Model4566, "sw type: B", "SA_SWType", "B", 0},
        {Model4566, "frequency: 2500", "SA_Samplerate", nullptr, 2500},
        {Model4566, "average-type: rek.", "SA_AvType", nullptr, 0},
        {Model4566, "hold value: yes", "SA_ErrorHandler", nullptr, 1},
        {Model4566, "triggermode: level L", "SA_Sync_TrgMode", nullptr, 3},
        {Model4566, "ASCII-output: yes", "SA_ASCII", nullptr, 1},
        {Model4566, "Keylock: yes", "SA_Keylock", nullptr, 1},
        {Model4566, "Flash enable: yes", "SA_EnableFlash", nullptr, 1},
    };
    for (const Case& c : cases) {
        // The line end is added here for all rows. The parameter set is new for each row,
        // otherwise the count at the end of the loop would include the rows before.
        const std::string text = std::string(c.line) + "\r\n";
        ParamExchange p;
        if (c.parser == Long) {
            PRXFrames::ParseInfoAnswer(text.data(), int32(text.size()), p, 24);
        } else if (c.parser == Tab) {
            PRXFrames::ParseTabInfoAnswer(text.data(), int32(text.size()), p);
        } else {
            PRXFrames::ParseInfoAnswer4566(text.data(), int32(text.size()), p);
        }
        if (c.text) {
            EXPECT_EQ(PRXText(p, c.param), c.text) << c.line;
        } else if (p.FindParameter(c.param, ParamExchange::INT32)) {
            // The table keeps its numbers as double, so an integer parameter is compared after a
            // cast.
            EXPECT_EQ(PRXInt(p, c.param), int32(c.number)) << c.line;
        } else {
            // A parameter that was not stored at all also ends up here. It reads as -12345, which
            // no row expects, so the row fails.
            EXPECT_DOUBLE_EQ(PRXDouble(p, c.param), c.number) << c.line;
        }
        // Exactly one parameter may appear. A key that reached its own parameter and a second one
        // as well would fail here.
        EXPECT_EQ(p.GetParameterCount(), 1) << c.line;
    }
}

// Builds the data part of an answer with the high byte of each word first, whatever the byte order
// of the machine: 0x3FC00000 becomes 3F C0 00 00.
std::string WordsOf(std::initializer_list<uint32> words)
{
    std::string out;
    for (uint32 w : words) {
        out += char(uint8(w >> 24));
        out += char(uint8(w >> 16));
        out += char(uint8(w >> 8));
        out += char(uint8(w));
    }
    return out;
}

TEST(PRXFrames, SettingsAnswerByWordCountAndType)
{
    // 1.5f is 0x3FC00000.
    const std::string words = WordsOf({1, 0x3FC00000, 0, 1, 1, 5, 3, 4, 1, 2, 100, 1, 1, 1, 2, 3, 25, 7, 8, 9, 10});
    // Counted from 0, word 1 is the first teach value, word 5 the median index, word 6 the speed,
    // word 7 the baud rate and word 16 the 25 that is read differently for the two types below.
    const uint8* w = reinterpret_cast<const uint8*>(words.data());
    ParamExchange p23;
    PRXFrames::ParseSettingsAnswer(w, 21, p23, 23);
    // The teach value is the bit pattern of a float. The range is a plain integer turned into a
    // double, so word 16 with the value 25 gives 25.0.
    EXPECT_DOUBLE_EQ(PRXDouble(p23, "SA_TeachValue1"), 1.5);
    EXPECT_EQ(PRXInt(p23, "SA_MedianIndex"), 5);
    EXPECT_EQ(PRXInt(p23, "SA_Speed"), 3);
    EXPECT_EQ(PRXInt(p23, "SA_SensorBaudrate"), 4);
    EXPECT_EQ(PRXInt(p23, "SA_ASCII"), 1);
    EXPECT_EQ(PRXInt(p23, "SA_OutputTime"), 100);
    EXPECT_EQ(PRXInt(p23, "SA_Threshold"), 3);
    EXPECT_DOUBLE_EQ(PRXDouble(p23, "SA_Range"), 25.0);
    EXPECT_EQ(PRXInt(p23, "SA_Reserved4"), 10);

    ParamExchange p24;
    // The same words are read again with one less. The baud rate still comes from word 7, so the
    // speed word keeps its place although it sets nothing for 24. Word 16 is now the first
    // reserved value instead of the range.
    PRXFrames::ParseSettingsAnswer(w, 20, p24, 24);
    EXPECT_EQ(PRXInt(p24, "SA_Speed"), -12345);
    EXPECT_EQ(PRXInt(p24, "SA_SensorBaudrate"), 4);
    EXPECT_DOUBLE_EQ(PRXDouble(p24, "SA_Range"), -12345.0);
    EXPECT_EQ(PRXInt(p24, "SA_Reserved1"), 25);

    // These counts lie just outside the accepted 20 and 21, and neither may leave even a part of
    // the settings behind.
    for (int32 count : {19, 22}) {
        ParamExchange none;
        PRXFrames::ParseSettingsAnswer(w, count, none, 24);
        EXPECT_EQ(none.GetParameterCount(), 0) << count << " words";
    }
}

TEST(PRXFrames, PRX4566InformationAndSettings)
{
    struct Case {
        const char* name;
        std::string text;
        const char* param;
        int32 value;
    };
    // The averaging index depends on the type read before it: 8 for moving and 9 for median both
    // give 3, and a number that comes before its type is dropped. The error output combines two
    // lines. With a level trigger "err" gives 2 and "sw" gives 3, while "sw" with a sync mode
    // gives 1.
    const Case cases[] = {
        {"moving average 8", "average-type: moving\r\naverage-number: 8\r\n", "SA_AvIndex", 3},
        {"median 9", "average-type: median\r\naverage-number: 9\r\n", "SA_AvIndex", 3},
        {"number before type", "average-number: 8\r\naverage-type: moving\r\n", "SA_AvIndex", -12345},
        {"triggered error output", "output: RS422 err\r\ntriggermode: level H\r\n", "SA_ErrorOutput", 2},
        {"triggered switch output", "output: RS422 sw\r\ntriggermode: level H\r\n", "SA_ErrorOutput", 3},
        {"synchronised", "output: RS422 sw\r\nsyncmode: slave\r\n", "SA_ErrorOutput", 1},
        {"RS-422 output", "output: RS422 err\r\n", "SA_OutputType", 2},
        {"speed", "speed: 1/8\r\n", "SA_Speed", 3},
        {"sync mode", "syncmode: M alt.\r\n", "SA_Sync_TrgMode", 3},
    };
    for (const Case& c : cases) {
        ParamExchange p;
        PRXFrames::ParseInfoAnswer4566(c.text.data(), int32(c.text.size()), p);
        EXPECT_EQ(PRXInt(p, c.param), c.value) << c.name;
    }
    ParamExchange version;
    // Blanks inside the version are removed, so "1. 2 3" is stored as "1.23". The range is read as
    // a number and its unit is left out.
    const std::string v = "Softwareversion: 1. 2 3\r\nrange: 20 mm\r\n";
    PRXFrames::ParseInfoAnswer4566(v.data(), int32(v.size()), version);
    EXPECT_EQ(PRXText(version, "SA_Softwareversion"), "1.23");
    EXPECT_DOUBLE_EQ(PRXDouble(version, "SA_Range"), 20.0);

    std::string words;
    // Every word holds its own position, so an expected value names the word it must come from:
    // the range is word 15 and the laser state word 19.
    for (uint32 i = 0; i < 21; ++i) {
        words += WordsOf({i});
    }
    const uint8* w = reinterpret_cast<const uint8*>(words.data());
    ParamExchange twenty;
    EXPECT_TRUE(PRXFrames::ParseSettingsAnswer4566(w, 20, twenty));
    EXPECT_DOUBLE_EQ(PRXDouble(twenty, "SA_Range"), 15.0);
    EXPECT_EQ(PRXInt(twenty, "SA_LaserState"), 19);
    // Word 20 is optional. With 20 words the answer is accepted and the parameter stays missing,
    // with 21 it is stored, and 19 words are refused with nothing stored.
    EXPECT_EQ(PRXInt(twenty, "SA_EnableFlash"), -12345);
    ParamExchange more;
    EXPECT_TRUE(PRXFrames::ParseSettingsAnswer4566(w, 21, more));
    EXPECT_EQ(PRXInt(more, "SA_EnableFlash"), 20);
    ParamExchange fewer;
    EXPECT_FALSE(PRXFrames::ParseSettingsAnswer4566(w, 19, fewer));
    EXPECT_EQ(fewer.GetParameterCount(), 0);
}

TEST(PRXFrames, TwoByteValuesStartAtTheMarkedByte)
{
    // A value starts at a byte with its top bit set that is followed by one without it. FF at
    // index 1 is marked, but so is the 90 behind it, so the search moves on to index 2.
    const std::string stream = Bytes({0x05, 0xFF, 0x90, 0x00, 0xFF, 0x7F});
    const uint8* d = reinterpret_cast<const uint8*>(stream.data());
    int32 position = 0;
    ASSERT_TRUE(PRXFrames::FindFrameStart2Byte(d, int32(stream.size()), position));
    EXPECT_EQ(position, 2);
    // Each byte carries seven value bits, the first byte the upper ones: 90 00 is 16 * 128 + 0 =
    // 2048, and FF 7F is 127 * 128 + 127 = 16383. Decoding also moves the position behind the two
    // bytes, so the next search can go on from there.
    EXPECT_EQ(PRXFrames::Decode2ByteValue(d, position), 2048);
    EXPECT_EQ(position, 4);
    ASSERT_TRUE(PRXFrames::FindFrameStart2Byte(d, int32(stream.size()), position));
    EXPECT_EQ(position, 4);
    EXPECT_EQ(PRXFrames::Decode2ByteValue(d, position), 16383);
    // Only the unmarked last byte is left, so there is no value to find.
    position = 5;
    EXPECT_FALSE(PRXFrames::FindFrameStart2Byte(d, int32(stream.size()), position));

    // The simulator's groups decode to what it sent.
    for (uint32 raw : {0u, 40u, 2048u, 16383u}) {
        const std::string two = NivoraSim::PRXSensorSim::Encode2Byte(raw);
        int32 at = 0;
        ASSERT_TRUE(PRXFrames::FindFrameStart2Byte(reinterpret_cast<const uint8*>(two.data()), 2, at));
        EXPECT_EQ(PRXFrames::Decode2ByteValue(reinterpret_cast<const uint8*>(two.data()), at), int32(raw));
    }
    const std::string three = NivoraSim::PRXSensorSim::Encode3Byte(0x2ABCD) + NivoraSim::PRXSensorSim::Encode3Byte(7);
    const uint8* t = reinterpret_cast<const uint8*>(three.data());
    int32 at = 0;
    ASSERT_TRUE(FrameDecoders::FindFrameStart3Byte(t, int32(three.size()), at, 24, 1));
    EXPECT_EQ(FrameDecoders::Decode3ByteValue(t, at), 0x2ABCD);
    // No new search is needed, because the first decode leaves the position at the start of the
    // next group.
    EXPECT_EQ(FrameDecoders::Decode3ByteValue(t, at), 7);
    const std::string text = NivoraSim::PRXSensorSim::EncodeAscii(2048);
    // The zero in front must not change how the number is read: it is decimal, 2048.
    EXPECT_EQ(text, "02048\r");
    at = 0;
    EXPECT_EQ(FrameDecoders::ParseAsciiInt(reinterpret_cast<const uint8*>(text.data()), at), 2048);

    // The scale starts below zero by 1 % of the range. For a range of 10 raw 0 is -0.1, and raw
    // 2048 is half the range, 5.0.
    EXPECT_DOUBLE_EQ(PRXFrames::FamilyScale(2048, 4095, 10.0), 5.0);
    EXPECT_NEAR(PRXFrames::FamilyScale(0, 4095, 10.0), -0.1, 1e-12);
}

}  // namespace
