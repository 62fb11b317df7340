// The text firmware file: six header lines with an MD5 digest, then the
// parts (type, length, erase mask, address range, raw data). The reader fills
// the updater's parts; the generator of "Generate_Firmware" writes such files.
#include "Src/Firmware/UpdateFirmware.h"

#include "Base/XJAutoLock.h"
#include "Base/XJDigest.h"
#include "Base/XJExactTime.h"
#include "Base/XJTimePattern.h"
#include "Src/Core/ZKSensor.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace {

const char* const kTextFileLocation = "UpdateFirmware::SplitFirmwareFile";
const char* const kTextFileHeader = "Nivora Firmware File";

std::string tfMd5Hex(const char* data, size_t length)
{
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const uint8*>(data), static_cast<uint32>(length));
    MD5Final(&context);
    return std::string(context.hex);
}

// The line that starts at pos, up to its LF; false when no LF follows.
// next receives the position behind the LF, value the trimmed text.
bool tfNextLine(const std::string& file, size_t pos, size_t& next, XJStringA& value)
{
    if (pos > file.size()) {
        return false;
    }
    const size_t lf = file.find('\n', pos);
    if (lf == std::string::npos) {
        return false;
    }
    value = XJStringA(file.data() + pos, int(lf - pos));
    value.TrimLeft();
    value.TrimRight();
    next = lf + 1;
    return true;
}

}  // namespace

ERR_CODE UpdateFirmware::SplitFirmwareFile(ParamExchange& params, XJStringA& articleNumber, XJStringA& serialNumber,
                                           XJStringA& option)
{
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kTextFileLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    m_FirmwareParts.clear();
    std::string file;
    {
        const XJStringA* text = nullptr;
        CHECK_UPDATE_ERROR(text = &params.ExtractParameter("XP_FirmwareFile", m_UpdateFirmwareErrorMsg));
        file.assign(text->c_str(), size_t(text->GetLength()));
    }
    auto fail = [this](const char* text) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_WRONG_PARAMETER, kTextFileLocation, text);
    };

    // Header lines.
    struct HeaderLine {
        const char* missing;
        const char* empty;
    };
    static const HeaderLine kHeader[6] = {
        {"Cannot extract first header line at FirmwareFile", "Cannot split first header line at FirmwareFile"},
        {"Cannot extract second header line at FirmwareFile", "Cannot split second header line at FirmwareFile"},
        {"Cannot extract third header line at FirmwareFile", "Cannot split third header line at FirmwareFile"},
        {"Cannot extract 4. header line at FirmwareFile", "Cannot split 4. header line at FirmwareFile"},
        {"Cannot extract 5. header line at FirmwareFile", "Cannot split 5. header line at FirmwareFile"},
        {"Cannot extract 6. header line at FirmwareFile", "Cannot split 6. header line at FirmwareFile"},
    };
    XJStringA values[6];
    size_t pos = 0;
    size_t lineStart[6] = {};
    XJStringA digest;
    for (int i = 0; i < 6; ++i) {
        lineStart[i] = pos;
        size_t next = 0;
        if (!tfNextLine(file, pos, next, values[i])) {
            return fail(kHeader[i].missing);
        }
        if (i == 2 && digest != kNoCheckMarker) {
            const std::string md5 = tfMd5Hex(file.data() + pos, file.size() - pos);
            if (digest != md5.c_str()) {
                return fail("Checksum does not match at FirmwareFile");
            }
        }
        if (values[i].IsEmpty()) {
            return fail(kHeader[i].empty);
        }
        if (i == 0 && values[0] != kTextFileHeader) {
            return fail("First header line is not 'Nivora Firmware File' at FirmwareFile");
        }
        if (i == 1) {
            digest = values[1];
        }
        pos = next;
    }
    params.SetParameter("CA_FileName", values[2], true);
    params.SetParameter("CA_Date", values[3], true);
    XJStringA articles(values[4]);
    XJStringA options;
    {
        const std::string line(articles.c_str(), size_t(articles.GetLength()));
        const size_t lastMarker = line.rfind("__OPTION__");
        if (lastMarker != std::string::npos) {
            options = XJStringA(line.c_str() + lastMarker + 10);
        }
        if (!options.IsEmpty()) {
            articles = XJStringA(line.c_str(), int(line.find("__OPTION__")));
        }
    }
    params.SetParameter("CA_Option", options, true);
    params.SetParameter("CA_ArticleNumber", articles, true);
    params.SetParameter("CA_SerialNumber", values[5], true);
    articleNumber = articles;
    serialNumber = values[5];
    option = options;

    // Parts; the reading position starts on line 6.
    const int32 sensorType = m_Sensor.SensorType();
    pos = lineStart[5];
    for (;;) {
        if (file.size() - pos <= 2) {
            if (file.compare(pos, std::string::npos, "\r\n") != 0) {
                return fail("FirmwareFile does not end with <CRLF>");
            }
            break;
        }
        size_t next = 0;
        XJStringA ignored;
        XJStringA typeText, lengthText, eraseText, addressText;
        // The rest of the line that holds the reading position.
        if (!tfNextLine(file, pos, next, ignored) || !tfNextLine(file, next, next, typeText)) {
            return fail("Cannot extract type at FirmwareFile");
        }
        if (typeText.IsEmpty()) {
            return fail("Cannot split type at FirmwareFile");
        }
        const size_t lengthStart = next;
        if (!tfNextLine(file, next, next, lengthText)) {
            return fail("Cannot extract length at FirmwareFile");
        }
        char* end = nullptr;
        const long long announced = std::strtoll(lengthText.c_str(), &end, 10);
        if (announced < 0 || announced > (long long)(file.size() - lengthStart) - 2) {
            return fail("Length is invalid at FirmwareFile");
        }
        if (!tfNextLine(file, next, next, eraseText)) {
            return fail("Cannot extract length at FirmwareFile");
        }
        if (eraseText.IsEmpty()) {
            return fail("Cannot split eraseFlash at FirmwareFile");
        }
        if (!tfNextLine(file, next, next, addressText)) {
            return fail("Cannot extract start/end address at FirmwareFile");
        }
        const char* cursor = addressText.c_str();
        char* after = nullptr;
        const unsigned long start = std::strtoul(cursor, &after, 16);
        if (after == cursor) {
            return fail("Cannot read start address at FirmwareFile");
        }
        cursor = after;
        const unsigned long stop = std::strtoul(cursor, &after, 16);
        if (after == cursor) {
            return fail("Cannot read end address at FirmwareFile");
        }
        const size_t dataStart = next;
        if (dataStart >= file.size()) {
            return fail("Cannot extract binary data at FirmwareFile");
        }
        // The data and the CR LF behind them must lie inside the file.
        const size_t length = size_t(announced);
        if (length + 2 > file.size() - dataStart) {
            return fail("Length is invalid at FirmwareFile");
        }
        ParamExchange partParams;
        partParams.SetParameter("FP_EraseFlash", eraseText, true);
        partParams.SetParameter("FP_StartAddress", int32_t(uint32(start)), true);
        partParams.SetParameter("FP_EndAddress", int32_t(uint32(stop)), true);
        partParams.SetParameter("FP_Data", XJStringA(file.data() + dataStart, int(length)), true);
        m_FirmwareParts.emplace_back(sensorType, FirmwarePart::TypeFromName(typeText), partParams);
        if (digest == kNoCheckMarker) {
            Log(SENSORLOG_MIDDLE, XJLOG_WARNING, kTextFileLocation,
                "Part %s of firmware file %s is read without a digest check", typeText.c_str(), values[2].c_str());
        }
        XJStringA message;
        if (!m_FirmwareParts.back().PrepareBlocks(message)) {
            return m_UpdateFirmwareErrorMsg.SetError(ERR_WRONG_PARAMETER, kTextFileLocation, message);
        }
        {
            XJAutoLock lock(m_ProgressCS);
            m_UpdateDuration += m_FirmwareParts.back().GetExpectedDuration();
        }
        pos = dataStart + length;
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kTextFileLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::GenerateFirmwareFile(ParamExchange& params)
{
    static const char* const kLocation = "UpdateFirmware::GenerateFirmwareFile";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    ErrorMsg& err = m_UpdateFirmwareErrorMsg;
    XJStringA name, fileName, date, articleNumber, serialNumber, option, firmwareVersion;
    CHECK_UPDATE_ERROR(name = params.ExtractParameter("CP_Name", err));
    CHECK_UPDATE_ERROR(fileName = params.ExtractParameterStr("CP_FileName", XJStringA(), err));
    CHECK_UPDATE_ERROR(date = params.ExtractParameterStr("CP_Date", XJStringA(), err));
    CHECK_UPDATE_ERROR(articleNumber = params.ExtractParameter("CP_ArticleNumber", err));
    CHECK_UPDATE_ERROR(serialNumber = params.ExtractParameterStr("CP_SerialNumber", XJStringA(), err));
    CHECK_UPDATE_ERROR(option = params.ExtractParameterStr("CP_Option", XJStringA(), err));
    CHECK_UPDATE_ERROR(firmwareVersion = params.ExtractParameterStr("CP_FirmwareVersion", XJStringA(), err));
    if (fileName.IsEmpty()) {
        XJStringA jtagVersion, webpageVersion;
        CHECK_UPDATE_ERROR(jtagVersion = params.ExtractParameterStr("CP_JTAGVersion", XJStringA(), err));
        CHECK_UPDATE_ERROR(webpageVersion = params.ExtractParameterStr("CP_WebpageVersion", XJStringA(), err));
        fileName.Format("%s_V%s-%s-%s.bin", name.c_str(), jtagVersion.c_str(), firmwareVersion.c_str(),
                        webpageVersion.c_str());
        fileName.Replace('/', '_');
        fileName.Replace(' ', '_');
    }
    if (date.IsEmpty()) {
        FormatDateTime(date, "%yyyy-%MM-%dd", GetSystemTimeMs());
    }
    XJStringA eraseFirmware, eraseWebpage, eraseBootloader, eraseSystem;
    CHECK_UPDATE_ERROR(eraseFirmware = params.ExtractParameterStr("CP_EraseFlashFirmware", "000000000000fffc", err));
    CHECK_UPDATE_ERROR(eraseWebpage = params.ExtractParameterStr("CP_EraseFlashWebpage", "ffffffff00000000", err));
    CHECK_UPDATE_ERROR(eraseBootloader =
                           params.ExtractParameterStr("CP_EraseFlashBootloader", "0000000000000003", err));
    CHECK_UPDATE_ERROR(eraseSystem = params.ExtractParameterStr("CP_EraseFlashSystemParameter", "8000", err));
    struct Range {
        const char* startName;
        const char* endName;
        uint32 start;
        uint32 end;
        int32 startValue;
        int32 endValue;
    };
    Range ranges[4] = {
        {"CP_StartAddressFirmware", "CP_EndAddressFirmware", 0xFFFC0000u, 0xFFFF7FFFu, 0, 0},
        {"CP_StartAddressWebpage", "CP_EndAddressWebpage", 0xFFE00000u, 0xFFF7FFFFu, 0, 0},
        {"CP_StartAddressBootloader", "CP_EndAddressBootloader", 0xFFFF8000u, 0xFFFFFFFFu, 0, 0},
        {"CP_StartAddressSystemParameter", "CP_EndAddressSystemParameter", 0x107800u, 0x107FFFu, 0, 0},
    };
    for (Range& r : ranges) {
        CHECK_UPDATE_ERROR(r.startValue =
                               params.ExtractParameterInt(r.startName, int32_t(r.start), INT_MIN, INT_MAX, err));
        CHECK_UPDATE_ERROR(r.endValue = params.ExtractParameterInt(r.endName, int32_t(r.end), INT_MIN, INT_MAX, err));
    }

    const int32 version = firmwareVersion.atoi();
    int iniCount = 8;
    if ((articleNumber == "6093174" && (option.IsEmpty() || option == "000") && version > 40) ||
        (articleNumber == "6093174.100" && option == "100" && version > 1042) ||
        (articleNumber == "6093174.200" && option == "200" && version > 1042) ||
        (articleNumber == "6093210" && version > 3111)) {
        iniCount = 12;
    }

    const int32 sensorType = m_Sensor.SensorType();
    std::vector<FirmwarePart> parts;
    ParamExchange shared;
    auto addPart = [&](const char* dataName, FirmwarePart::Type type) -> ERR_CODE {
        XJStringA data;
        CHECK_UPDATE_ERROR(data = params.ExtractParameter(dataName, err));
        shared.SetParameter("FP_Data", data, true);
        parts.emplace_back(sensorType, type, shared);
        return ERR_NOERROR;
    };
    auto setRange = [&](const XJStringA& erase, const Range& range) {
        shared.SetParameter("FP_EraseFlash", erase, true);
        shared.SetParameter("FP_StartAddress", range.startValue, true);
        shared.SetParameter("FP_EndAddress", range.endValue, true);
    };
    auto present = [&](const char* dataName) { return params.FindParameter(dataName) != nullptr; };
    ERR_CODE r = ERR_NOERROR;
    if (present("CP_BootloaderData")) {
        setRange(eraseBootloader, ranges[2]);
        if ((r = addPart("CP_BootloaderData", FirmwarePart::MOT_BL)) != 0)
            return r;
    }
    if (present("CP_JTAGData")) {
        shared.SetParameter("FP_EraseFlash", XJStringA("0"), true);
        if ((r = addPart("CP_JTAGData", FirmwarePart::VME)) != 0)
            return r;
    }
    if (present("CP_FirmwareData")) {
        setRange(eraseFirmware, ranges[0]);
        if ((r = addPart("CP_FirmwareData", FirmwarePart::MOT_FW)) != 0)
            return r;
    }
    if (present("CP_WebpageData")) {
        setRange(eraseWebpage, ranges[1]);
        if ((r = addPart("CP_WebpageData", FirmwarePart::BIN)) != 0)
            return r;
    }
    if (present("CP_SystemParameterData")) {
        setRange(eraseSystem, ranges[3]);
        if ((r = addPart("CP_SystemParameterData", FirmwarePart::PAR_SYS)) != 0)
            return r;
    }
    if (present("CP_XModemData")) {
        shared.SetParameter("FP_EraseFlash", XJStringA("0000000000000000"), true);
        shared.SetParameter("FP_StartAddress", XMODEM_1K, true);
        if ((r = addPart("CP_XModemData", FirmwarePart::XMODEM)) != 0)
            return r;
    }
    for (int i = 1; i <= iniCount; ++i) {
        XJStringA eraseName, startName, endName, dataName, eraseDefault;
        eraseName.Format("CP_EraseFlashIniFile%d", i);
        startName.Format("CP_StartAddressIniFile%d", i);
        endName.Format("CP_EndAddressIniFile%d", i);
        dataName.Format("CP_IniFileData%d", i);
        eraseDefault.Format("%04X", 4u << (i - 1));
        const int32 startDefault = int32_t(0x101000 + 0x800 * (i - 1));
        XJStringA erase;
        int32 start = 0, end = 0;
        CHECK_UPDATE_ERROR(erase = params.ExtractParameterStr(eraseName, eraseDefault, err));
        CHECK_UPDATE_ERROR(start = params.ExtractParameterInt(startName, startDefault, INT_MIN, INT_MAX, err));
        CHECK_UPDATE_ERROR(end = params.ExtractParameterInt(endName, startDefault + 0x7FF, INT_MIN, INT_MAX, err));
        if (present(dataName)) {
            shared.SetParameter("FP_EraseFlash", erase, true);
            shared.SetParameter("FP_StartAddress", start, true);
            shared.SetParameter("FP_EndAddress", end, true);
            if ((r = addPart(dataName, FirmwarePart::PAR_INI)) != 0)
                return r;
        }
    }

    std::string body(fileName.c_str(), size_t(fileName.GetLength()));
    body += "\r\n";
    body.append(date.c_str(), size_t(date.GetLength()));
    body += "\r\n";
    body.append(articleNumber.c_str(), size_t(articleNumber.GetLength()));
    XJStringA trimmedOption(option);
    trimmedOption.TrimLeft();
    trimmedOption.TrimRight();
    if (!trimmedOption.IsEmpty()) {
        body += "__OPTION__";
        body += trimmedOption.c_str();
    }
    XJStringA trimmedSerial(serialNumber);
    trimmedSerial.TrimLeft();
    trimmedSerial.TrimRight();
    body += "\r\n";
    body += trimmedSerial.IsEmpty() ? "00000000" : trimmedSerial.c_str();
    body += "\r\n";
    for (const FirmwarePart& part : parts) {
        body += part.Serialize();
    }
    int32 ignoreHash = 0;
    CHECK_UPDATE_ERROR(ignoreHash = params.ExtractParameterInt("CP_IgnoreHash", 0, INT_MIN, INT_MAX, err));
    const std::string second = ignoreHash == 1 ? std::string(kNoCheckMarker) : tfMd5Hex(body.data(), body.size());
    std::string fileText = std::string(kTextFileHeader) + "\r\n" + second + "\r\n" + body;
    params.SetParameter("CA_ResultData", XJStringA(fileText.data(), int(fileText.size())), true);
    params.SetParameter("CA_ResultName", fileName, true);
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}
