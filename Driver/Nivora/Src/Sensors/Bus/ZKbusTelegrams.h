// Telegrams of the sensor bus, as pure functions: the request telegrams the
// driver (always the master) sends, the checks of a sensor's answer against
// the request it answers, and the meaning of the answer function codes.
//
// Frames follow the PROFIBUS FDL format: SD1 (10h DA SA FC FCS 16h), SD2
// (68h LE LE 68h DA SA FC ... FCS 16h, LE counting DA up to the byte before
// the FCS) and the single character E5h; FCS is the 8-bit sum of the bytes
// from DA on. The services follow PROFIBUS DP and DP-V1 (FDL status and
// ident, set slave address, DP-V1 read and write) with the maker's paged
// block access and daisy-chain addressing.
#pragma once

#include "Base/ErrorMsg.h"
#include "Platform/XJTypes.h"

#include <cstddef>
#include <vector>

namespace Telegram {

constexpr uint8 SD1 = 0x10;
constexpr uint8 SD2 = 0x68;
constexpr uint8 SC = 0xE5;
constexpr uint8 ED = 0x16;
constexpr uint8 BroadcastAddress = 0x7F;
// What a streamed telegram that asks for acknowledgement is answered with.
inline constexpr uint8 StreamAck[] = {SC};

// Request function codes.
constexpr uint8 FC_Req_FdlStatus = 0x09;
constexpr uint8 FC_Req_FdlIdent = 0x0E;
constexpr uint8 FC_Req_SetAddress = 0x43;
constexpr uint8 FC_Req_SRD = 0x4C;

// Answer function codes (bits 0-6 of the answer's FC byte; bit 7 is the
// diagnostic bit).
constexpr uint8 FC_Ok = 0x00;
constexpr uint8 FC_Err = 0x01;
constexpr uint8 FC_Err_FC = 0x02;
constexpr uint8 FC_Err_DSAP = 0x03;
constexpr uint8 FC_Err_LE = 0x04;
constexpr uint8 FC_Err_FuncNr = 0x05;
constexpr uint8 FC_OK_Data = 0x08;
constexpr uint8 FC_OK_BusyFlag = 0x0A;
constexpr uint8 FC_OK_MaxDownTime = 0x0B;
constexpr uint8 FC_Err_BNr = 0x10;
constexpr uint8 FC_Err_BLe = 0x11;
constexpr uint8 FC_Err_BIn = 0x12;
constexpr uint8 FC_Err_ULevel = 0x13;

// Service access points: DP-V1 requests go from 33h to 30h, the address
// services use 37h and 3Eh.
constexpr uint8 DSAP_DPV1 = 0x30;
constexpr uint8 SSAP_DPV1 = 0x33;
constexpr uint8 DSAP_Address = 0x37;
constexpr uint8 SSAP_Address = 0x3E;

// DP-V1 function numbers.
constexpr uint8 FuncRead = 0x5E;
constexpr uint8 FuncWrite = 0x5F;
constexpr uint8 FuncReadPage = 0x6E;
constexpr uint8 FuncWritePage = 0x6F;

// A read length asking for as many bytes as the sensor sends.
constexpr uint8 VarLength = 255;

// Data bytes one telegram carries at most: LE is one byte, and it counts
// 9 bytes besides the data (10 with a page number).
constexpr int MaxData = 246;
constexpr int MaxPageData = 245;

using Bytes = std::vector<uint8>;

uint8 Fcs(const uint8* bytes, size_t count);

// Requests. The write forms give an empty result when the data do not fit.
Bytes FdlStatus(uint8 da, uint8 sa);
Bytes FdlIdent(uint8 da, uint8 sa);
Bytes DataExch(uint8 da, uint8 sa);
Bytes SetRS485Address(uint8 da, uint8 sa, uint8 newAddress);
// To the broadcast address; the first sensor of the chain takes address + 1.
Bytes SetDaisyChainAddress(uint8 sa, uint8 address);
Bytes Dpv1Read(uint8 da, uint8 sa, uint8 blockNumber, uint8 blockIndex, uint8 length);
Bytes Dpv1ReadPage(uint8 da, uint8 sa, uint8 blockNumber, uint8 blockIndex, uint8 length, uint8 page);
Bytes Dpv1Write(uint8 da, uint8 sa, uint8 blockNumber, uint8 blockIndex, const uint8* data, size_t count);
Bytes Dpv1WritePage(uint8 da, uint8 sa, uint8 blockNumber, uint8 blockIndex, const uint8* data, size_t count,
                    uint8 page);

// What a check found in an answer.
struct AnswerInfo {
    // -1 while the check did not get to the function code.
    int32 functionCode = -1;
    bool diagnostic = false;
    // The data the answer hands on (into the answer bytes).
    size_t dataOffset = 0;
    size_t dataLength = 0;
};

// One check per service: the answer against the request it answers. The
// first failing test decides: -17 for a length, -15 for the structure, -16
// for an error function code; the text goes to err under the check's own
// location. minLength is the fewest data bytes a read accepts.
typedef ERR_CODE (*AnswerCheck)(const uint8* sent, size_t sentLength, const uint8* answer, size_t length,
                                int32 minLength, ErrorMsg& err, AnswerInfo& info);

ERR_CODE CheckFdlStatus(const uint8* sent, size_t sentLength, const uint8* answer, size_t length, int32 minLength,
                        ErrorMsg& err, AnswerInfo& info);
ERR_CODE CheckSetRS485Address(const uint8* sent, size_t sentLength, const uint8* answer, size_t length, int32 minLength,
                              ErrorMsg& err, AnswerInfo& info);
ERR_CODE CheckDpv1Read(const uint8* sent, size_t sentLength, const uint8* answer, size_t length, int32 minLength,
                       ErrorMsg& err, AnswerInfo& info);
ERR_CODE CheckDpv1ReadPage(const uint8* sent, size_t sentLength, const uint8* answer, size_t length, int32 minLength,
                           ErrorMsg& err, AnswerInfo& info);
ERR_CODE CheckDpv1Write(const uint8* sent, size_t sentLength, const uint8* answer, size_t length, int32 minLength,
                        ErrorMsg& err, AnswerInfo& info);
ERR_CODE CheckDpv1WritePage(const uint8* sent, size_t sentLength, const uint8* answer, size_t length, int32 minLength,
                            ErrorMsg& err, AnswerInfo& info);
ERR_CODE CheckDataExch(const uint8* sent, size_t sentLength, const uint8* answer, size_t length, int32 minLength,
                       ErrorMsg& err, AnswerInfo& info);
ERR_CODE CheckFdlIdent(const uint8* sent, size_t sentLength, const uint8* answer, size_t length, int32 minLength,
                       ErrorMsg& err, AnswerInfo& info);
ERR_CODE CheckSetDaisyChainAddress(const uint8* sent, size_t sentLength, const uint8* answer, size_t length,
                                   int32 minLength, ErrorMsg& err, AnswerInfo& info);

// 0 when the code with the diagnostic bit means success (FC_Ok with the
// bit, the two wait codes), else -16 with "<tag>: <meaning>".
ERR_CODE EvaluateFunctionCode(const char* tag, uint8 functionCode, bool diagnostic, ErrorMsg& err);

// The length of the telegram that begins at bytes, from its first two
// bytes: SD2 the second byte + 6, SD1 6; 0 for anything else or fewer than
// two bytes.
int32 LengthAt(const uint8* bytes, size_t count);

// The first whole telegram in a stream of answers: skip gets the bytes in
// front of it that start no telegram (stray bytes, or a start byte whose
// frame does not hold together), length its length. False when no whole
// telegram is there yet; skip then counts the bytes that can go for certain.
bool FindStreamTelegram(const uint8* bytes, size_t count, size_t& skip, size_t& length);

}  // namespace Telegram
