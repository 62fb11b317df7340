// The bus telegrams as pure functions: request bytes, the answer checks of
// every service, and the meaning of the answer function codes.
#include "Src/Sensors/Bus/ZKbusTelegrams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Telegram::Bytes;

std::string HexOf(const Bytes& bytes)
{
    std::string text;
    char item[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(item, sizeof item, i ? " %02X" : "%02X", bytes[i]);
        text += item;
    }
    return text;
}

// Answers built here from the frame format, not by the code under test.
uint8 Sum(const Bytes& b, size_t from, size_t count)
{
    uint8 s = 0;
    for (size_t i = from; i < from + count; ++i) {
        s = uint8(s + b[i]);
    }
    return s;
}

Bytes Sd1(uint8 da, uint8 sa, uint8 fc)
{
    Bytes t{0x10, da, sa, fc, 0, 0x16};
    t[4] = Sum(t, 1, 3);
    return t;
}

Bytes Sd2(uint8 da, uint8 sa, uint8 fc, const Bytes& rest)
{
    const uint8 le = uint8(3 + rest.size());
    Bytes t{0x68, le, le, 0x68, da, sa, fc};
    for (uint8 b : rest) {
        t.push_back(b);
    }
    t.push_back(Sum(t, 4, le));
    t.push_back(0x16);
    return t;
}

Bytes ReadAnswer(uint8 function, uint8 block, uint8 index, size_t dataLength, int page = -1)
{
    Bytes rest{0x33, 0x30, function, block, index, uint8(dataLength)};
    if (page >= 0) {
        rest.push_back(uint8(page));
    }
    for (size_t i = 0; i < dataLength; ++i) {
        rest.push_back(uint8(i));
    }
    return Sd2(0x01, 0x7E, 0x08, rest);
}

// The checksum sums words at a time: every length around its steps, its
// lane flush and its tail, at every start, against the byte-wise sum.
TEST(ZKbusChecksum, IsTheByteSumAtEveryLengthAndStart)
{
    Bytes bytes(1100);
    uint32 state = 12345;
    for (uint8& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = uint8(state >> 24);
    }
    // All 0xFF: the largest lane sums, where an overflow would show.
    const Bytes full(1100, 0xFF);
    const Bytes* const inputs[] = {&bytes, &full};
    for (const Bytes* data : inputs) {
        for (size_t start = 0; start < 8; ++start) {
            for (size_t count : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(233), size_t(511),
                                 size_t(512), size_t(513), size_t(1024), size_t(1090)}) {
                EXPECT_EQ(Sum(*data, start, count), Telegram::Fcs(data->data() + start, count))
                    << "start " << start << ", " << count << " bytes";
            }
        }
    }
}

TEST(ZKbusRequests, TelegramsAreTheFrameFormatOfEachService)
{
    const Bytes three{0xAA, 0xBB, 0xCC};
    struct Case {
        const char* name;
        Bytes built;
        const char* expected;
    };
    const Case cases[] = {
        {"FDL status to 5", Telegram::FdlStatus(5, 1), "10 05 01 09 0F 16"},
        {"FDL ident", Telegram::FdlIdent(126, 1), "10 7E 01 0E 8D 16"},
        {"data exchange", Telegram::DataExch(126, 1), "10 7E 01 4C CB 16"},
        {"read block 20h, 104 bytes", Telegram::Dpv1Read(126, 1, 0x20, 0, 104),
         "68 09 09 68 7E 01 4C 30 33 5E 20 00 68 14 16"},
        {"read page 2", Telegram::Dpv1ReadPage(126, 1, 0x20, 0, 104, 2),
         "68 0A 0A 68 7E 01 4C 30 33 6E 20 00 68 02 26 16"},
        {"daisy chain from 0", Telegram::SetDaisyChainAddress(1, 0), "68 09 09 68 7F 01 43 37 3E 00 00 00 00 38 16"},
        {"new address 5", Telegram::SetRS485Address(126, 1, 5), "68 09 09 68 7E 01 43 37 3E 05 00 00 00 3C 16"},
        {"write 3 bytes", Telegram::Dpv1Write(126, 1, 0x60, 4, three.data(), 3),
         "68 0C 0C 68 7E 01 4C 30 33 5F 60 04 03 AA BB CC 25 16"},
        {"write page 3", Telegram::Dpv1WritePage(126, 1, 0x20, 28, three.data(), 3, 3),
         "68 0D 0D 68 7E 01 4C 30 33 6F 20 1C 03 03 AA BB CC 10 16"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, HexOf(c.built)) << c.name;
    }
}

TEST(ZKbusRequests, WritesBeyondTheOneByteLengthAreNotBuilt)
{
    const Bytes data(247, 0x11);
    EXPECT_EQ(246u + 15u, Telegram::Dpv1Write(126, 1, 0xF8, 0, data.data(), 246).size());
    EXPECT_TRUE(Telegram::Dpv1Write(126, 1, 0xF8, 0, data.data(), 247).empty());
    EXPECT_EQ(245u + 16u, Telegram::Dpv1WritePage(126, 1, 0xF8, 0, data.data(), 245, 2).size());
    EXPECT_TRUE(Telegram::Dpv1WritePage(126, 1, 0xF8, 0, data.data(), 246, 2).empty());
}

struct CheckCase {
    const char* name;
    Telegram::AnswerCheck check;
    Bytes sent;
    Bytes answer;
    int32 minLength;
    ERR_CODE code;
    // Part of the error text; empty for success.
    std::string text;
    int32 functionCode;
    size_t dataLength;
};

TEST(ZKbusAnswerChecks, EachServiceAcceptsItsAnswerAndNamesTheFirstFault)
{
    const Bytes read104 = Telegram::Dpv1Read(126, 1, 0x20, 0, 104);
    const Bytes readAny = Telegram::Dpv1Read(126, 1, 0x13, 4, 255);
    const Bytes readPage = Telegram::Dpv1ReadPage(126, 1, 0x20, 0, 8, 2);
    const Bytes four{1, 2, 3, 4};
    const Bytes write = Telegram::Dpv1Write(126, 1, 0x60, 4, four.data(), 4);
    const Bytes writePage = Telegram::Dpv1WritePage(126, 1, 0x20, 28, four.data(), 4, 2);
    const Bytes exch = Telegram::DataExch(126, 1);
    const Bytes ident = Telegram::FdlIdent(126, 1);
    const Bytes status = Telegram::FdlStatus(126, 1);
    const Bytes address = Telegram::SetRS485Address(126, 1, 5);
    const Bytes chain = Telegram::SetDaisyChainAddress(1, 0);

    Bytes badSum = ReadAnswer(0x5E, 0x20, 0, 104);
    badSum[badSum.size() - 2] ^= 0x01;
    Bytes wrongSap = ReadAnswer(0x5E, 0x20, 0, 104);
    wrongSap[7] = 0x34;
    wrongSap[wrongSap.size() - 2] = Sum(wrongSap, 4, wrongSap[1]);
    Bytes garbled = ReadAnswer(0x5E, 0x20, 0, 104);
    garbled[0] = 0x55;
    const Bytes toOther = Sd2(0x02, 0x7E, 0x08, {0x33, 0x30, 0x5E, 0x20, 0x00, 0x00});
    Bytes chainAnswer = Sd2(0x7F, 0x01, 0x43, {0x37, 0x3E, 0x01, 0, 0, 0});
    Bytes chainBadSum = chainAnswer;
    chainBadSum[13] ^= 0x01;

    const CheckCase cases[] = {
        {"read: whole answer", &Telegram::CheckDpv1Read, read104, ReadAnswer(0x5E, 0x20, 0, 104), 104, 0, "", 8, 104},
        {"read: block not available", &Telegram::CheckDpv1Read, read104, Sd1(0x01, 0x7E, 0x10), 104,
         ERR_SENSOR_ANSWER_ERROR, "DPV1_Read (SD1): FC_Err_BNr (0x10), Block not available", 16, 0},
        {"read: busy, no data", &Telegram::CheckDpv1Read, read104, Sd1(0x01, 0x7E, 0x0A), 104, 0, "", 10, 0},
        {"read: FC_Ok without the diagnostic bit", &Telegram::CheckDpv1Read, read104, Sd1(0x01, 0x7E, 0x00), 104,
         ERR_SENSOR_ANSWER_ERROR, "DPV1_Read (SD1): FC_Ok (0x00), No error code but error telegram received", 0, 0},
        {"read: FC_Ok with the diagnostic bit", &Telegram::CheckDpv1Read, read104, Sd1(0x01, 0x7E, 0x80), 104, 0, "", 0,
         0},
        {"read: 100 of 104", &Telegram::CheckDpv1Read, read104, ReadAnswer(0x5E, 0x20, 0, 100), 104,
         ERR_UNKNOWN_SENSOR_ANSWER, "DPV1_Read (SD2): Sensor answer length 100 does not match requested length 104!",
         -1, 0},
        {"read: 100 of 104 with a minimum of 100", &Telegram::CheckDpv1Read, read104, ReadAnswer(0x5E, 0x20, 0, 100),
         100, 0, "", 8, 100},
        {"read: variable length takes any", &Telegram::CheckDpv1Read, readAny, ReadAnswer(0x5E, 0x13, 4, 17), 255, 0,
         "", 8, 17},
        {"read: checksum", &Telegram::CheckDpv1Read, read104, badSum, 104, ERR_UNKNOWN_SENSOR_ANSWER,
         "DPV1_Read (SD2): Wrong checksum at sensor answer", -1, 0},
        {"read: service access point", &Telegram::CheckDpv1Read, read104, wrongSap, 104, ERR_UNKNOWN_SENSOR_ANSWER,
         "DPV1_Read (SD2): Sensor answer mismatched", -1, 0},
        {"read: too short", &Telegram::CheckDpv1Read, read104, Bytes{0x10, 0x01, 0x7E, 0x08, 0x87}, 104,
         ERR_SENSOR_ANSWER_TOO_SHORT, "DPV1_Read: Answer len < 6 byte", -1, 0},
        {"read: no start delimiter", &Telegram::CheckDpv1Read, read104, garbled, 104, ERR_UNKNOWN_SENSOR_ANSWER,
         "DPV1_Read: Sensor answer mismatched", -1, 0},
        {"read: another master's answer", &Telegram::CheckDpv1Read, Telegram::Dpv1Read(126, 1, 0x20, 0, 0), toOther, 0,
         ERR_UNKNOWN_SENSOR_ANSWER, "DPV1_Read (SD2): Wrong destination address detected", -1, 0},
        {"read page: whole answer", &Telegram::CheckDpv1ReadPage, readPage, ReadAnswer(0x6E, 0x20, 0, 8, 2), 8, 0, "",
         8, 8},
        {"read page: other page", &Telegram::CheckDpv1ReadPage, readPage, ReadAnswer(0x6E, 0x20, 0, 8, 3), 8,
         ERR_UNKNOWN_SENSOR_ANSWER, "DPV1_ReadPage (SD2): Sensor answer mismatched", -1, 0},
        {"write: echo", &Telegram::CheckDpv1Write, write, Sd2(0x01, 0x7E, 0x08, {0x33, 0x30, 0x5F, 0x60, 0x04, 0x04}),
         0, 0, "", 8, 0},
        {"write: echo of another length", &Telegram::CheckDpv1Write, write,
         Sd2(0x01, 0x7E, 0x08, {0x33, 0x30, 0x5F, 0x60, 0x04, 0x03}), 0, ERR_UNKNOWN_SENSOR_ANSWER,
         "DPV1_Write (SD2): Sensor answer mismatched", -1, 0},
        {"write: no start delimiter", &Telegram::CheckDpv1Write, write, Bytes{0x55, 1, 2, 3, 4, 5}, 0,
         ERR_UNKNOWN_SENSOR_ANSWER, "Sensor answer mismatched", -1, 0},
        {"write: max down time", &Telegram::CheckDpv1Write, write, Sd1(0x01, 0x7E, 0x0B), 0, 0, "", 11, 0},
        {"write page: echo", &Telegram::CheckDpv1WritePage, writePage,
         Sd2(0x01, 0x7E, 0x08, {0x33, 0x30, 0x6F, 0x20, 0x1C, 0x04, 0x02}), 0, 0, "", 8, 0},
        {"write page: error telegram", &Telegram::CheckDpv1WritePage, writePage, Sd1(0x01, 0x7E, 0x01), 0,
         ERR_SENSOR_ANSWER_ERROR, "DPV1_WritePage (SD1): FC_Err (0x01), Common error", 1, 0},
        {"write page: other error telegram", &Telegram::CheckDpv1WritePage, writePage, Sd1(0x01, 0x7E, 0x0A), 0,
         ERR_UNKNOWN_SENSOR_ANSWER, "DPV1_WritePage (SD1): Sensor answer mismatched", -1, 0},
        {"data exchange: 9 bytes", &Telegram::CheckDataExch, exch, Sd2(0x01, 0x7E, 0x08, Bytes(9, 0x42)), 0, 0, "", 8,
         9},
        {"data exchange: busy", &Telegram::CheckDataExch, exch, Sd1(0x01, 0x7E, 0x0A), 0, 0, "", 10, 0},
        {"ident: text", &Telegram::CheckFdlIdent, ident, Sd2(0x01, 0x7E, 0x00, {'s', 'i', 'm'}), 0, 0, "", 0, 3},
        {"ident: too short", &Telegram::CheckFdlIdent, ident, Bytes{0x68, 2, 2, 0x68, 1, 0x7E, 0x80, 0x16}, 0,
         ERR_SENSOR_ANSWER_TOO_SHORT, "FDL_ident: Answer len < 9 byte", -1, 0},
        {"status: diagnostic bit", &Telegram::CheckFdlStatus, status, Sd1(0x01, 0x7E, 0x80), 0, 0, "", 0, 1},
        {"status: another station answers", &Telegram::CheckFdlStatus, status, Sd1(0x01, 0x05, 0x00), 0, 0, "", 0, 1},
        {"status: to another master", &Telegram::CheckFdlStatus, status, Sd1(0x02, 0x7E, 0x00), 0,
         ERR_UNKNOWN_SENSOR_ANSWER, "FDL_status: Wrong destination address detected", -1, 0},
        {"new address: single character", &Telegram::CheckSetRS485Address, address, Bytes{0xE5}, 0, 0, "", -1, 0},
        {"new address: three bytes", &Telegram::CheckSetRS485Address, address, Bytes{0xE5, 0xE5, 0xE5}, 0,
         ERR_SENSOR_ANSWER_TOO_SHORT, "Set_address_RS485: Error answer len < 6 byte", -1, 0},
        {"new address: error telegram", &Telegram::CheckSetRS485Address, address, Sd1(0x01, 0x7E, 0x02), 0,
         ERR_SENSOR_ANSWER_ERROR, "Set_address_RS485: FC_Err_FC (0x02), Unknown FC", 2, 0},
        {"daisy chain: last address", &Telegram::CheckSetDaisyChainAddress, chain, chainAnswer, 0, 0, "", 0x43, 1},
        {"daisy chain: checksum", &Telegram::CheckSetDaisyChainAddress, chain, chainBadSum, 0,
         ERR_UNKNOWN_SENSOR_ANSWER, "Set_address_DaisyChainn (SD2): Wrong checksum at sensor answer", -1, 0},
    };
    for (const CheckCase& c : cases) {
        ErrorMsg err;
        Telegram::AnswerInfo info;
        const ERR_CODE r =
            c.check(c.sent.data(), c.sent.size(), c.answer.data(), c.answer.size(), c.minLength, err, info);
        EXPECT_EQ(c.code, r) << c.name << ": " << err.GetText().c_str();
        const std::string text = err.GetText().c_str();
        if (c.text.empty()) {
            EXPECT_TRUE(text.empty()) << c.name << ": " << text;
        } else {
            EXPECT_NE(std::string::npos, text.find(c.text)) << c.name << ": " << text;
        }
        EXPECT_EQ(c.functionCode, info.functionCode) << c.name;
        if (r == 0) {
            EXPECT_EQ(c.dataLength, info.dataLength) << c.name;
        }
    }
}

TEST(ZKbusAnswerChecks, ChecksNameTheirLocation)
{
    const Bytes sent = Telegram::Dpv1Read(126, 1, 0x20, 0, 104);
    ErrorMsg err;
    Telegram::AnswerInfo info;
    const Bytes answer = Sd1(0x01, 0x7E, 0x10);
    Telegram::CheckDpv1Read(sent.data(), sent.size(), answer.data(), answer.size(), 104, err, info);
    EXPECT_EQ("-16 (ERR_SENSOR_ANSWER_ERROR): Telegram::EvaluateFunctionCode, DPV1_Read (SD1): FC_Err_BNr (0x10), "
              "Block not available",
              std::string(err.GetText().c_str()));
    ErrorMsg shortErr;
    const Bytes five{0x10, 0x01, 0x7E, 0x08, 0x87};
    Telegram::CheckDpv1Read(sent.data(), sent.size(), five.data(), five.size(), 104, shortErr, info);
    EXPECT_NE(std::string::npos, std::string(shortErr.GetText().c_str()).find("DPV1_Read::CheckValidAnswer"));
}

TEST(ZKbusFunctionCodes, EveryCodeHasItsMeaning)
{
    struct Case {
        uint8 code;
        bool diagnostic;
        const char* text;
    };
    const Case cases[] = {
        {0x00, true, nullptr},
        {0x0A, false, nullptr},
        {0x0B, false, nullptr},
        {0x00, false, "T: FC_Ok (0x00), No error code but error telegram received"},
        {0x01, false, "T: FC_Err (0x01), Common error"},
        {0x02, false, "T: FC_Err_FC (0x02), Unknown FC"},
        {0x03, false, "T: FC_Err_DSAP (0x03), Unknown DSAP"},
        {0x04, false, "T: FC_Err_LE (0x04), Unknown LE"},
        {0x05, true, "T: FC_Err_FuncNr (0x05), Unknown FuncNr"},
        {0x08, false, "T: FC_OK_Data (0x08), No error code but error telegram received"},
        {0x09, false, "T: FC_Req_FdlStatus (0x09) not expected in answer telegram"},
        {0x0E, false, "T: FC_Req_FdlIdent (0x0e) not expected in answer telegram"},
        {0x43, false, "T: FC_Req_SetAddress (0x43) not expected in answer telegram"},
        {0x4C, false, "T: FC_Req_SRD (0x4c) not expected in answer telegram"},
        {0x10, false, "T: FC_Err_BNr (0x10), Block not available"},
        {0x11, false, "T: FC_Err_BLe (0x11), Error at block length"},
        {0x12, false, "T: FC_Err_BIn (0x12), Error at block index"},
        {0x13, false, "T: FC_Err_ULevel (0x13), Too less user rights"},
        {0x07, false, "T: (0x07), Unknown function code"},
    };
    for (const Case& c : cases) {
        ErrorMsg err;
        const ERR_CODE r = Telegram::EvaluateFunctionCode("T", c.code, c.diagnostic, err);
        if (!c.text) {
            EXPECT_EQ(0, r) << int(c.code);
            continue;
        }
        EXPECT_EQ(ERR_SENSOR_ANSWER_ERROR, r) << int(c.code);
        const std::string text = err.GetText().c_str();
        EXPECT_NE(std::string::npos, text.find(c.text)) << text;
    }
}

TEST(ZKbusTelegramLength, FromTheFirstTwoBytes)
{
    const Bytes sd2{0x68, 0x0C};
    const Bytes sd1{0x10, 0x7E};
    const Bytes other{0x55, 0x10};
    EXPECT_EQ(18, Telegram::LengthAt(sd2.data(), 2));
    EXPECT_EQ(6, Telegram::LengthAt(sd1.data(), 2));
    EXPECT_EQ(0, Telegram::LengthAt(other.data(), 2));
    EXPECT_EQ(0, Telegram::LengthAt(sd2.data(), 1));
}

}  // namespace
