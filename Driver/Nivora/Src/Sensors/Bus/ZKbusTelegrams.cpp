#include "Src/Sensors/Bus/ZKbusTelegrams.h"

#include "Base/XJErrorCodes.h"
#include "Base/XJString.h"

#include <cstring>

namespace Telegram {

namespace {

// Request byte positions: SD1 DA 1, SA 2; SD2 DA 4, SA 5.
uint8 RequestDa(const uint8* sent, size_t sentLength)
{
    if (!sent || sentLength < 3) {
        return 0;
    }
    return sent[0] == SD2 && sentLength > 5 ? sent[4] : sent[1];
}

uint8 RequestSa(const uint8* sent, size_t sentLength)
{
    if (!sent || sentLength < 3) {
        return 0;
    }
    return sent[0] == SD2 && sentLength > 5 ? sent[5] : sent[2];
}

uint8 SentByte(const uint8* sent, size_t sentLength, size_t at)
{
    return sent && at < sentLength ? sent[at] : 0;
}

// The failing check of one validator: "<tag>: <text>" under its location.
class Verdict {
public:
    Verdict(const char* location, ErrorMsg& err, AnswerInfo& info) : m_Location(location), m_Err(err), m_Info(info) {}

    ERR_CODE Fail(ERR_CODE code, const char* tag, const char* text)
    {
        XJStringA message;
        if (tag && *tag) {
            message.Format("%s: %s", tag, text);
        } else {
            message = text;
        }
        return m_Err.SetError(code, m_Location, message);
    }
    ERR_CODE Short(const char* tag, const char* text) { return Fail(ERR_SENSOR_ANSWER_TOO_SHORT, tag, text); }
    ERR_CODE Wrong(const char* tag, const char* text) { return Fail(ERR_UNKNOWN_SENSOR_ANSWER, tag, text); }

    // The function code step: success with successCode, else the evaluation.
    ERR_CODE FunctionCode(const char* tag, uint8 fcByte, int32 successCode)
    {
        m_Info.functionCode = fcByte & 0x7F;
        m_Info.diagnostic = (fcByte & 0x80) != 0;
        if (successCode >= 0 && m_Info.functionCode == successCode) {
            return ERR_NOERROR;
        }
        return EvaluateFunctionCode(tag, uint8(m_Info.functionCode), m_Info.diagnostic, m_Err);
    }
    void Data(size_t offset, size_t length)
    {
        m_Info.dataOffset = offset;
        m_Info.dataLength = length;
    }

private:
    const char* m_Location;
    ErrorMsg& m_Err;
    AnswerInfo& m_Info;
};

// The SD1 answer of an addressed service: checksum, end byte, addresses and
// the function code, which always goes to the evaluation (SD1 carries no data).
ERR_CODE CheckSd1(Verdict& v, const char* tag, const uint8* sent, size_t sentLength, const uint8* a, size_t length)
{
    if (length < 6) {
        return v.Short(tag, "Answer len < 6 byte");
    }
    if (Fcs(a + 1, 3) != a[4]) {
        return v.Wrong(tag, "Wrong checksum at sensor answer");
    }
    if (a[5] != ED) {
        return v.Wrong(tag, "Sensor answer mismatched");
    }
    if (a[1] != RequestSa(sent, sentLength)) {
        return v.Wrong(tag, "Wrong destination address detected");
    }
    if (a[2] != RequestDa(sent, sentLength)) {
        return v.Wrong(tag, "Wrong source address detected");
    }
    v.Data(6, 0);
    return v.FunctionCode(tag, a[3], -1);
}

// The two addresses of an SD2 answer to an addressed request.
ERR_CODE CheckSd2Addresses(Verdict& v, const char* tag, const uint8* sent, size_t sentLength, const uint8* a)
{
    if (a[4] != RequestSa(sent, sentLength)) {
        return v.Wrong(tag, "Wrong destination address detected");
    }
    if (a[5] != RequestDa(sent, sentLength)) {
        return v.Wrong(tag, "Wrong source address detected");
    }
    return ERR_NOERROR;
}

// DP-V1 read and read page differ in the page byte behind the length.
struct ReadForm {
    const char* location;
    const char* tag;
    const char* tagSd2;
    const char* tagSd1;
    uint8 function;
    // 9 or 10: LE less the data.
    size_t overhead;
};

ERR_CODE CheckRead(const ReadForm& form, const uint8* sent, size_t sentLength, const uint8* a, size_t length,
                   int32 minLength, ErrorMsg& err, AnswerInfo& info)
{
    Verdict v(form.location, err, info);
    if (!a) {
        return ERR_WRONG_PARAMETER;
    }
    if (length < 6) {
        return v.Short(form.tag, "Answer len < 6 byte");
    }
    if (a[0] == SD2) {
        const size_t minimum = form.overhead + 6;
        if (length < minimum) {
            return v.Short(form.tagSd2, XJStringA::FormatS("Answer len < %d byte", int(minimum)).c_str());
        }
        const size_t dataLength = a[12];
        const size_t dataAt = form.overhead + 4;
        if (length != dataLength + minimum) {
            return v.Short(form.tagSd2, "Answer len != expected len");
        }
        if (Fcs(a + 4, dataLength + form.overhead) != a[dataLength + dataAt]) {
            return v.Wrong(form.tagSd2, "Wrong checksum at sensor answer");
        }
        const bool pageEcho = form.overhead == 10 ? a[13] == SentByte(sent, sentLength, 13) : true;
        if (a[1] != dataLength + form.overhead || a[2] != a[1] || a[3] != SD2 || a[7] != SSAP_DPV1 ||
            a[8] != DSAP_DPV1 || a[9] != form.function || a[10] != SentByte(sent, sentLength, 10) ||
            a[11] != SentByte(sent, sentLength, 11) || !pageEcho || a[dataLength + dataAt + 1] != ED) {
            return v.Wrong(form.tagSd2, "Sensor answer mismatched");
        }
        const int32 requested = SentByte(sent, sentLength, 12);
        if (requested != VarLength && (int32(dataLength) < minLength || int32(dataLength) > requested)) {
            XJStringA text;
            text.Format("Sensor answer length %d does not match requested length %d!", int(dataLength), int(requested));
            return v.Wrong(form.tagSd2, text.c_str());
        }
        const ERR_CODE addresses = CheckSd2Addresses(v, form.tagSd2, sent, sentLength, a);
        if (addresses != 0) {
            return addresses;
        }
        v.Data(dataAt, dataLength);
        return v.FunctionCode(form.tagSd2, a[6], FC_OK_Data);
    }
    if (a[0] == SD1) {
        return CheckSd1(v, form.tagSd1, sent, sentLength, a, length);
    }
    return v.Wrong(form.tag, "Sensor answer mismatched");
}

struct WriteForm {
    const char* location;
    const char* tag;
    const char* tagSd2;
    const char* tagSd1;
    // The text for an answer that is neither SD1 nor SD2 (its own tag).
    const char* otherText;
    uint8 function;
    // 15 or 16 bytes.
    size_t answerLength;
};

ERR_CODE CheckWrite(const WriteForm& form, const uint8* sent, size_t sentLength, const uint8* a, size_t length,
                    ErrorMsg& err, AnswerInfo& info)
{
    Verdict v(form.location, err, info);
    if (!a) {
        return ERR_WRONG_PARAMETER;
    }
    if (length < 6) {
        return v.Short(form.tag, "Answer len < 6 byte");
    }
    const bool paged = form.answerLength == 16;
    if (a[0] == SD2) {
        if (length != form.answerLength) {
            return v.Short(form.tagSd2, XJStringA::FormatS("Answer len != %d byte", int(form.answerLength)).c_str());
        }
        const size_t le = form.answerLength - 6;
        if (Fcs(a + 4, le) != a[le + 4]) {
            return v.Wrong(form.tagSd2, "Wrong checksum at sensor answer");
        }
        bool echoed = true;
        for (size_t at = 10; at < (paged ? 14u : 13u); ++at) {
            echoed = echoed && a[at] == SentByte(sent, sentLength, at);
        }
        if (a[1] != le || a[2] != le || a[3] != SD2 || a[7] != SSAP_DPV1 || a[8] != DSAP_DPV1 ||
            a[9] != form.function || !echoed || a[le + 5] != ED) {
            return v.Wrong(form.tagSd2, "Sensor answer mismatched");
        }
        const ERR_CODE addresses = CheckSd2Addresses(v, form.tagSd2, sent, sentLength, a);
        if (addresses != 0) {
            return addresses;
        }
        v.Data(le + 4, 0);
        return v.FunctionCode(form.tagSd2, a[6], FC_OK_Data);
    }
    if (a[0] == SD1) {
        if (!paged) {
            return CheckSd1(v, form.tagSd1, sent, sentLength, a, length);
        }
        // A paged write's error telegram carries FC_Err and nothing else.
        if (Fcs(a + 1, 3) != a[4]) {
            return v.Wrong(form.tagSd1, "Wrong checksum at sensor answer");
        }
        if (a[5] != ED || a[3] != FC_Err) {
            return v.Wrong(form.tagSd1, "Sensor answer mismatched");
        }
        if (a[1] != RequestSa(sent, sentLength)) {
            return v.Wrong(form.tagSd1, "Wrong destination address detected");
        }
        if (a[2] != RequestDa(sent, sentLength)) {
            return v.Wrong(form.tagSd1, "Wrong source address detected");
        }
        return v.FunctionCode(form.tagSd1, FC_Err, -1);
    }
    return v.Wrong(nullptr, form.otherText);
}

struct ExchangeForm {
    const char* location;
    const char* tag;
    const char* tagSd2;
    // Tag of the two SD2 length texts.
    const char* tagSd2Length;
    const char* tagSd1;
    int32 successCode;
};

ERR_CODE CheckExchange(const ExchangeForm& form, const uint8* sent, size_t sentLength, const uint8* a, size_t length,
                       ErrorMsg& err, AnswerInfo& info)
{
    Verdict v(form.location, err, info);
    if (!a) {
        return ERR_WRONG_PARAMETER;
    }
    if (length < 6) {
        return v.Short(form.tag, "Answer len < 6 byte");
    }
    if (a[0] == SD2) {
        if (length < 9) {
            return v.Short(form.tagSd2Length, "Answer len < 9 byte");
        }
        const size_t le = a[1];
        if (length != le + 6) {
            return v.Short(form.tagSd2Length, "Answer len != expected len");
        }
        if (Fcs(a + 4, le) != a[le + 4]) {
            return v.Wrong(form.tagSd2, "Wrong checksum at sensor answer");
        }
        if (a[2] != le || a[3] != SD2 || a[le + 5] != ED) {
            return v.Wrong(form.tagSd2, "Sensor answer mismatched");
        }
        const ERR_CODE addresses = CheckSd2Addresses(v, form.tagSd2, sent, sentLength, a);
        if (addresses != 0) {
            return addresses;
        }
        v.Data(7, length - 9);
        return v.FunctionCode(form.tagSd2, a[6], form.successCode);
    }
    if (a[0] == SD1) {
        return CheckSd1(v, form.tagSd1, sent, sentLength, a, length);
    }
    return v.Wrong(form.tag, "Sensor answer mismatched");
}

}  // namespace

uint8 Fcs(const uint8* bytes, size_t count)
{
    // Every streamed telegram is summed on the read thread before its E5h:
    // eight bytes a step, in four 16-bit lanes (the sum's low byte is all
    // that counts), emptied before a lane can overflow.
    constexpr uint64 kLowBytes = 0x00FF00FF00FF00FFull;
    constexpr size_t kStepsPerFlush = 64;
    uint64 total = 0;
    size_t i = 0;
    while (count - i >= 8) {
        uint64 lanes = 0;
        for (size_t step = 0; step < kStepsPerFlush && count - i >= 8; ++step, i += 8) {
            uint64 word = 0;
            std::memcpy(&word, bytes + i, sizeof word);
            lanes += (word & kLowBytes) + ((word >> 8) & kLowBytes);
        }
        total += (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
    }
    for (; i < count; ++i) {
        total += bytes[i];
    }
    return uint8(total);
}

namespace {

Bytes Sd1(uint8 da, uint8 sa, uint8 fc)
{
    Bytes t{SD1, da, sa, fc, 0, ED};
    t[4] = Fcs(t.data() + 1, 3);
    return t;
}

// An SD2 frame around the bytes from DA on.
Bytes Sd2(const Bytes& body)
{
    const size_t le = body.size();
    Bytes t(le + 6, uint8(0));
    t[0] = SD2;
    t[1] = uint8(le);
    t[2] = uint8(le);
    t[3] = SD2;
    for (size_t i = 0; i < le; ++i) {
        t[4 + i] = body[i];
    }
    t[le + 4] = Fcs(body.data(), le);
    t[le + 5] = ED;
    return t;
}

}  // namespace

Bytes FdlStatus(uint8 da, uint8 sa)
{
    return Sd1(da, sa, FC_Req_FdlStatus);
}

Bytes FdlIdent(uint8 da, uint8 sa)
{
    return Sd1(da, sa, FC_Req_FdlIdent);
}

Bytes DataExch(uint8 da, uint8 sa)
{
    return Sd1(da, sa, FC_Req_SRD);
}

Bytes SetRS485Address(uint8 da, uint8 sa, uint8 newAddress)
{
    return Sd2({da, sa, FC_Req_SetAddress, DSAP_Address, SSAP_Address, newAddress, 0, 0, 0});
}

Bytes SetDaisyChainAddress(uint8 sa, uint8 address)
{
    return SetRS485Address(BroadcastAddress, sa, address);
}

Bytes Dpv1Read(uint8 da, uint8 sa, uint8 blockNumber, uint8 blockIndex, uint8 length)
{
    return Sd2({da, sa, FC_Req_SRD, DSAP_DPV1, SSAP_DPV1, FuncRead, blockNumber, blockIndex, length});
}

Bytes Dpv1ReadPage(uint8 da, uint8 sa, uint8 blockNumber, uint8 blockIndex, uint8 length, uint8 page)
{
    return Sd2({da, sa, FC_Req_SRD, DSAP_DPV1, SSAP_DPV1, FuncReadPage, blockNumber, blockIndex, length, page});
}

Bytes Dpv1Write(uint8 da, uint8 sa, uint8 blockNumber, uint8 blockIndex, const uint8* data, size_t count)
{
    if (count > size_t(MaxData) || (count > 0 && !data)) {
        return Bytes();
    }
    Bytes body{da, sa, FC_Req_SRD, DSAP_DPV1, SSAP_DPV1, FuncWrite, blockNumber, blockIndex, uint8(count)};
    body.insert(body.end(), data, data + count);
    return Sd2(body);
}

Bytes Dpv1WritePage(uint8 da, uint8 sa, uint8 blockNumber, uint8 blockIndex, const uint8* data, size_t count,
                    uint8 page)
{
    if (count > size_t(MaxPageData) || (count > 0 && !data)) {
        return Bytes();
    }
    Bytes body{da, sa, FC_Req_SRD, DSAP_DPV1, SSAP_DPV1, FuncWritePage, blockNumber, blockIndex, uint8(count), page};
    body.insert(body.end(), data, data + count);
    return Sd2(body);
}

ERR_CODE CheckFdlStatus(const uint8* sent, size_t sentLength, const uint8* a, size_t length, int32, ErrorMsg& err,
                        AnswerInfo& info)
{
    static const char* const kTag = "FDL_status";
    Verdict v("FDL_status::CheckValidAnswer", err, info);
    if (!a) {
        return ERR_WRONG_PARAMETER;
    }
    if (length != 6) {
        return v.Short(kTag, "Answer len != 6 byte");
    }
    if (Fcs(a + 1, 3) != a[4]) {
        return v.Wrong(kTag, "Wrong checksum at sensor answer");
    }
    if (a[0] != SD1 || a[5] != ED) {
        return v.Wrong(kTag, "Sensor answer mismatched");
    }
    // The answer's SA names the station that answered; it is not checked.
    if (a[1] != RequestSa(sent, sentLength)) {
        return v.Wrong(kTag, "Wrong destination address detected");
    }
    v.Data(2, 1);
    return v.FunctionCode(kTag, a[3], FC_Ok);
}

ERR_CODE CheckSetRS485Address(const uint8* sent, size_t sentLength, const uint8* a, size_t length, int32, ErrorMsg& err,
                              AnswerInfo& info)
{
    static const char* const kTag = "Set_address_RS485";
    Verdict v("Set_address_RS485::CheckValidAnswer", err, info);
    if (!a) {
        return ERR_WRONG_PARAMETER;
    }
    if (length == 1 && a[0] == SC) {
        return ERR_NOERROR;
    }
    if (length < 6) {
        return v.Short(kTag, "Error answer len < 6 byte");
    }
    if (Fcs(a + 1, 3) != a[4]) {
        return v.Wrong(kTag, "Wrong checksum at sensor answer");
    }
    if (a[0] != SD1 || a[5] != ED) {
        return v.Wrong(kTag, "Sensor answer mismatched");
    }
    if (a[1] != RequestSa(sent, sentLength)) {
        return v.Wrong(kTag, "Wrong destination address detected");
    }
    if (a[2] != RequestDa(sent, sentLength)) {
        return v.Wrong(kTag, "Wrong source address detected");
    }
    return v.FunctionCode(kTag, a[3], -1);
}

ERR_CODE CheckDpv1Read(const uint8* sent, size_t sentLength, const uint8* a, size_t length, int32 minLength,
                       ErrorMsg& err, AnswerInfo& info)
{
    static const ReadForm kForm{
        "DPV1_Read::CheckValidAnswer", "DPV1_Read", "DPV1_Read (SD2)", "DPV1_Read (SD1)", FuncRead, 9};
    return CheckRead(kForm, sent, sentLength, a, length, minLength, err, info);
}

ERR_CODE CheckDpv1ReadPage(const uint8* sent, size_t sentLength, const uint8* a, size_t length, int32 minLength,
                           ErrorMsg& err, AnswerInfo& info)
{
    static const ReadForm kForm{"DPV1_ReadPage::CheckValidAnswer",
                                "DPV1_ReadPage",
                                "DPV1_ReadPage (SD2)",
                                "DPV1_ReadPage (SD1)",
                                FuncReadPage,
                                10};
    return CheckRead(kForm, sent, sentLength, a, length, minLength, err, info);
}

ERR_CODE CheckDpv1Write(const uint8* sent, size_t sentLength, const uint8* a, size_t length, int32, ErrorMsg& err,
                        AnswerInfo& info)
{
    static const WriteForm kForm{"DPV1_Write::CheckValidAnswer",
                                 "DPV1_Write",
                                 "DPV1_Write (SD2)",
                                 "DPV1_Write (SD1)",
                                 "Sensor answer mismatched",
                                 FuncWrite,
                                 15};
    return CheckWrite(kForm, sent, sentLength, a, length, err, info);
}

ERR_CODE CheckDpv1WritePage(const uint8* sent, size_t sentLength, const uint8* a, size_t length, int32, ErrorMsg& err,
                            AnswerInfo& info)
{
    static const WriteForm kForm{"DPV1_WritePage::CheckValidAnswer",
                                 "DPV1_WritePage",
                                 "DPV1_WritePage (SD2)",
                                 "DPV1_WritePage (SD1)",
                                 "DPV1_WritePage: Sensor answer mismatched",
                                 FuncWritePage,
                                 16};
    return CheckWrite(kForm, sent, sentLength, a, length, err, info);
}

ERR_CODE CheckDataExch(const uint8* sent, size_t sentLength, const uint8* a, size_t length, int32, ErrorMsg& err,
                       AnswerInfo& info)
{
    static const ExchangeForm kForm{"Data_Exch::CheckValidAnswer",
                                    "Data_Exch",
                                    "Data_Exch (SD2)",
                                    "Data_Exch (SD2)",
                                    "Data_Exch (SD1)",
                                    FC_OK_Data};
    return CheckExchange(kForm, sent, sentLength, a, length, err, info);
}

ERR_CODE CheckFdlIdent(const uint8* sent, size_t sentLength, const uint8* a, size_t length, int32, ErrorMsg& err,
                       AnswerInfo& info)
{
    static const ExchangeForm kForm{
        "FDL_ident::CheckValidAnswer", "FDL_ident", "FDL_ident (SD2)", "FDL_ident", "FDL_ident (SD1)", FC_Ok};
    return CheckExchange(kForm, sent, sentLength, a, length, err, info);
}

ERR_CODE CheckSetDaisyChainAddress(const uint8* sent, size_t sentLength, const uint8* a, size_t length, int32,
                                   ErrorMsg& err, AnswerInfo& info)
{
    static const char* const kTag = "Set_address_DaisyChain";
    static const char* const kTagSd2 = "Set_address_DaisyChain (SD2)";
    Verdict v("Set_address_DaisyChain::CheckValidAnswer", err, info);
    if (!a) {
        return ERR_WRONG_PARAMETER;
    }
    if (length < 15) {
        return v.Short(kTag, "Answer len < 15 byte");
    }
    if (a[0] != SD2) {
        return v.Wrong(kTag, "Sensor answer mismatched");
    }
    if (Fcs(a + 4, 9) != a[13]) {
        // The doubled letter is the sensor tool's own text.
        return v.Wrong("Set_address_DaisyChainn (SD2)", "Wrong checksum at sensor answer");
    }
    if (a[1] != 9 || a[2] != 9 || a[3] != SD2 || a[7] != DSAP_Address || a[8] != SSAP_Address || a[10] != 0 ||
        a[11] != 0 || a[12] != 0 || a[14] != ED) {
        return v.Wrong(kTagSd2, "Sensor answer mismatched");
    }
    // The answer echoes the request's addresses.
    if (a[4] != RequestDa(sent, sentLength)) {
        return v.Wrong(kTagSd2, "Wrong destination address detected");
    }
    if (a[5] != RequestSa(sent, sentLength)) {
        return v.Wrong(kTagSd2, "Wrong source address detected");
    }
    v.Data(9, 1);
    return v.FunctionCode(kTagSd2, a[6], FC_Req_SetAddress);
}

ERR_CODE EvaluateFunctionCode(const char* tag, uint8 functionCode, bool diagnostic, ErrorMsg& err)
{
    static const char* const kLocation = "Telegram::EvaluateFunctionCode";
    struct CodeMeaning {
        uint8 code;
        const char* text;
    };
    static const CodeMeaning kErrors[] = {
        {FC_Err, "FC_Err (0x01), Common error"},
        {FC_Err_FC, "FC_Err_FC (0x02), Unknown FC"},
        {FC_Err_DSAP, "FC_Err_DSAP (0x03), Unknown DSAP"},
        {FC_Err_LE, "FC_Err_LE (0x04), Unknown LE"},
        {FC_Err_FuncNr, "FC_Err_FuncNr (0x05), Unknown FuncNr"},
        {FC_OK_Data, "FC_OK_Data (0x08), No error code but error telegram received"},
        {FC_Err_BNr, "FC_Err_BNr (0x10), Block not available"},
        {FC_Err_BLe, "FC_Err_BLe (0x11), Error at block length"},
        {FC_Err_BIn, "FC_Err_BIn (0x12), Error at block index"},
        {FC_Err_ULevel, "FC_Err_ULevel (0x13), Too less user rights"},
    };
    static const CodeMeaning kRequests[] = {
        {FC_Req_FdlStatus, "FC_Req_FdlStatus"},
        {FC_Req_FdlIdent, "FC_Req_FdlIdent"},
        {FC_Req_SetAddress, "FC_Req_SetAddress"},
        {FC_Req_SRD, "FC_Req_SRD"},
    };
    const char* t = tag ? tag : "";
    XJStringA text;
    if (functionCode == FC_Ok) {
        if (diagnostic) {
            return ERR_NOERROR;
        }
        text.Format("%s: FC_Ok (0x00), No error code but error telegram received", t);
        return err.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation, text);
    }
    if (functionCode == FC_OK_BusyFlag || functionCode == FC_OK_MaxDownTime) {
        return ERR_NOERROR;
    }
    for (const CodeMeaning& e : kErrors) {
        if (e.code == functionCode) {
            text.Format("%s: %s", t, e.text);
            return err.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation, text);
        }
    }
    for (const CodeMeaning& r : kRequests) {
        if (r.code == functionCode) {
            text.Format("%s: %s (0x%02x) not expected in answer telegram", t, r.text, functionCode);
            return err.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation, text);
        }
    }
    text.Format("%s: (0x%02x), Unknown function code", t, functionCode);
    return err.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation, text);
}

int32 LengthAt(const uint8* bytes, size_t count)
{
    if (!bytes || count < 2) {
        return 0;
    }
    if (bytes[0] == SD2) {
        return int32(bytes[1]) + 6;
    }
    return bytes[0] == SD1 ? 6 : 0;
}

bool FindStreamTelegram(const uint8* bytes, size_t count, size_t& skip, size_t& length)
{
    length = 0;
    size_t i = 0;
    while (i < count) {
        const uint8* p = bytes + i;
        const size_t left = count - i;
        if (p[0] == SD1) {
            if (left < 6) {
                break;
            }
            if (p[5] == ED && Fcs(p + 1, 3) == p[4]) {
                skip = i;
                length = 6;
                return true;
            }
        } else if (p[0] == SD2) {
            if (left < 4) {
                break;
            }
            const size_t le = p[1];
            if (p[2] == le && p[3] == SD2 && le >= 3) {
                if (left < le + 6) {
                    break;
                }
                if (p[le + 5] == ED && Fcs(p + 4, le) == p[le + 4]) {
                    skip = i;
                    length = le + 6;
                    return true;
                }
            }
        }
        // No frame starts here.
        ++i;
    }
    skip = i;
    return false;
}

}  // namespace Telegram
