// SensorKH1466: the firmware update (boot loader, hex download line by
// line, web application by TFTP) and the 256-byte analog memories moved in
// two halves.
#include "Src/Sensors/Dollar/ControllerZK/SensorKH1466.h"

#include "Base/TftpClient.h"
#include "Base/XJCrc.h"
#include "Base/XJExactTime.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Updates the controller from one file that carries a text header, hex records and a web
// application, and also moves the analog memory images. UpdateFirmware splits the file and
// compares both checksums before it sends the controller anything, then has the hex records loaded
// through the boot loader and the application uploaded last. The order matters: the upload starts
// only once the controller has reported that it left the boot loader. Controller commands go out
// through CallSensorCmd with a local ParamExchange, while the caller's ParamExchange supplies the
// input and receives the results; the application takes a separate way over TFTP.
const char* const kKH1466Ordinals[] = {"first", "second", "third", "4.", "5.", "6.", "7."};
// The seven header keys in the order the file must have them. The index is shared with
// kKH1466Ordinals and with values[] in SplitFirmwareFile, which later reads entries 1, 2, 5 and 6
// by number, so a key moved or inserted here shifts those as well.
const char* const kKH1466Keys[] = {"# Filename",
                                   "# Sensor",
                                   "# Type",
                                   "# Firmware Version",
                                   "# Application",
                                   "# Checksum Firmware",
                                   "# Checksum Application"};
// Used twice in DownloadHexFile: as the length of the sleep and as the amount taken off the
// caller's special timeout.
constexpr double kKH1466BootWaitMs = 4000.0;

std::string kh1466Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    // The cast is needed because isspace is undefined for negative values, which a plain char
    // above 127 can have.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// The next CR LF line from pos (without the CR LF); false at the end.
bool kh1466NextLine(const std::string& text, size_t& pos, std::string& line)
{
    // Text ending in CR LF gives no extra empty line. "A\r\nB" gives "A" with pos 3, then "B" with
    // pos 4, then false.
    if (pos >= text.size()) {
        return false;
    }
    const size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
        line = text.substr(pos);
        pos = text.size();
    } else {
        line = text.substr(pos, end - pos);
        pos = end + 2;
    }
    return true;
}

// Reads a decimal 32-bit number that must fill the text to its end; value is written only on
// success.
bool kh1466Unsigned(const std::string& text, uint32& value)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so an older error would otherwise
    // reject a good number.
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // "12a" fails because end stops at the "a"; 4294967295 passes and 4294967296 does not. The
    // minus sign needs its own test since strtoull accepts it and wraps: "-18446744073709551615"
    // would come out as 1.
    if (errno != 0 || !end || *end != '\0' || v > 0xFFFFFFFFull || text[0] == '-') {
        return false;
    }
    value = uint32(v);
    return true;
}

// Lets an ordinal open an error text: "first" becomes "First", while "4." stays as it is.
XJStringA kh1466Cap(const char* text)
{
    XJStringA t(text);
    if (!t.IsEmpty() && t.GetAt(0) >= 'a' && t.GetAt(0) <= 'z') {
        t.SetAt(0, char(t.GetAt(0) - 'a' + 'A'));
    }
    return t;
}

}  // namespace

// Takes SP_FirmwareFile apart from front to back with one position, pos: seven fixed header lines,
// optional further "#" lines, the hex records, a line starting with "*", then the application. The
// checksums are only parsed here; UpdateFirmware compares them.
ERR_CODE SensorKH1466::SplitFirmwareFile(ParamExchange& params, uint32& firmwareCrc, std::string& hexText,
                                         uint32& applicationCrc, std::string& application)
{
    static const char* const kLocation = "SensorKH1466::SplitFirmwareFile";
    XJBinaryBuffer fileBytes;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_FirmwareFile", fileBytes, m_SensorErrorMsg, true));
    // Copied by length, not as a C string, so that NUL bytes in the file survive until the
    // application is cut at its first one below.
    const std::string file(fileBytes.c_str(), size_t(fileBytes.GetLength()));
    auto fail = [&](const XJStringA& text) { return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, text); };
    size_t pos = 0;
    std::string values[7];
    for (int i = 0; i < 7; ++i) {
        std::string line;
        if (!kh1466NextLine(file, pos, line)) {
            return fail(XJStringA::FormatS("Cannot extract %s header line at SP_FirmwareFile", kKH1466Ordinals[i]));
        }
        // The first colon splits the line, so a value may contain colons itself. Without a colon,
        // substr takes the whole line as key and the next test rejects it.
        const size_t colon = line.find(':');
        const std::string key = kh1466Trim(line.substr(0, colon));
        if (colon == std::string::npos || key.empty()) {
            return fail(XJStringA::FormatS("Cannot split %s header line at SP_FirmwareFile", kKH1466Ordinals[i]));
        }
        if (key != kKH1466Keys[i]) {
            return fail(XJStringA::FormatS("%s header line is not '%s' at SP_FirmwareFile",
                                           kh1466Cap(kKH1466Ordinals[i]).c_str(), kKH1466Keys[i]));
        }
        values[i] = kh1466Trim(line.substr(colon + 1));
    }
    // The text must match exactly, number and brackets included, so a file for another sensor is
    // refused before any command is sent.
    if (values[1] != "KH1466 (9465-464/444)") {
        return fail("SP_FirmwareFile is not valid for KH1466 (9465-464/444)");
    }
    if (values[2] != "Firmware") {
        return fail("SP_FirmwareFile is not type Firmware");
    }
    if (!kh1466Unsigned(values[5], firmwareCrc)) {
        return fail("Cannot split 6. header line at SP_FirmwareFile");
    }
    if (!kh1466Unsigned(values[6], applicationCrc)) {
        return fail("Cannot split 7. header line at SP_FirmwareFile");
    }
    // Further header lines begin with "#"; the hex records with ":".
    for (;;) {
        // At the end of the file the loop also stops; the search for the delimiter is then skipped
        // and reported as not found.
        if (pos >= file.size() || file[pos] == ':') {
            break;
        }
        if (file[pos] != '#') {
            return fail("Header line does not start with '#' at SP_FirmwareFile");
        }
        std::string ignored;
        kh1466NextLine(file, pos, ignored);
    }
    const size_t hexBegin = pos;
    // Searching for the line break together with "*" finds the star only at the start of a line,
    // not within one.
    const size_t delimiter = pos < file.size() ? file.find("\r\n*", pos) : std::string::npos;
    if (delimiter == std::string::npos) {
        return fail("Delimiter '*' as first character of line not found at SP_FirmwareFile");
    }
    // The 2 keeps the CR LF of the last hex record, which thereby counts for the firmware
    // checksum. With hexBegin 200 and the delimiter found at 1000, 802 bytes are taken, up to and
    // including byte 1001.
    hexText = file.substr(hexBegin, delimiter + 2 - hexBegin);
    const size_t lineEnd = file.find("\r\n", delimiter + 2);
    if (lineEnd == std::string::npos) {
        return fail("No new line found after delimiter '*' at SP_FirmwareFile");
    }
    // The rest of the "*" line is dropped; the application begins after its CR LF.
    application = file.substr(lineEnd + 2);
    // The application ends before the first NUL, and the checksum and the upload both use this
    // shortened text.
    const size_t nul = application.find('\0');
    if (nul != std::string::npos) {
        application.resize(nul);
    }
    return VerifyNoSensorError();
}

// Asks the controller for its mode and accepts only 0 or 1 as the answer; active is set only after
// the value has been extracted.
ERR_CODE SensorKH1466::IsBootLoaderActive(ParamExchange& params, bool& active, double* specialTimeout)
{
    static const char* const kLocation = "SensorKH1466::IsBootLoaderActive";
    ParamExchange local{XJStringA("Get_BootLoaderMode")};
    SHOW_SENSOR_ERROR(CallSensorCmd(kLocation, params, local, specialTimeout));
    int32 mode = 0;
    SHOW_SENSOR_ERROR(local.ExtractParameter("SA_BootLoaderMode", mode, 0, 1, m_SensorErrorMsg, true));
    active = mode == 1;
    return VerifyNoSensorError();
}

ERR_CODE SensorKH1466::ActivateBootLoader(ParamExchange& params, double* specialTimeout)
{
    ParamExchange local{XJStringA("Start_BootLoader")};
    SHOW_SENSOR_ERROR(CallSensorCmd("SensorKH1466::ActivateBootLoader", params, local, specialTimeout));
    return VerifyNoSensorError();
}

ERR_CODE SensorKH1466::EraseFirmwareFlash(ParamExchange& params, double* specialTimeout)
{
    ParamExchange local{XJStringA("Erase_Flash")};
    SHOW_SENSOR_ERROR(CallSensorCmd("SensorKH1466::EraseFlash", params, local, specialTimeout));
    return VerifyNoSensorError();
}

// Sends the records one at a time as generic commands and compares each echo before the next goes
// out. An echo that differs ends the download and is handed to the caller in SA_ErrorText. The
// flash must have been erased before, which SendFirmware does.
ERR_CODE SensorKH1466::DownloadHexFile(ParamExchange& params, const std::string& hexText, double* specialTimeout)
{
    static const char* const kLocation = "SensorKH1466::DownloadHexFile";
    size_t pos = 0;
    std::string line;
    while (kh1466NextLine(hexText, pos, line)) {
        // The file's CR LF is replaced by the CR alone that the controller expects: ":00000001FF"
        // goes out as 12 characters, and the echo must match all 12.
        const std::string sent = kh1466Trim(line) + "\r";
        // Only the CR is left, so the line was blank and there is nothing to send.
        if (sent.size() == 1) {
            continue;
        }
        ParamExchange local{XJStringA("Cmd_Generic")};
        local.SetParameter("SP_CmdStr", XJBinaryBuffer(sent.data(), int(sent.size())), true);
        SHOW_SENSOR_ERROR(CallSensorCmd(kLocation, params, local, specialTimeout));
        XJBinaryBuffer answer;
        local.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, false);
        if (std::string(answer.c_str(), size_t(answer.GetLength())) != sent) {
            XJStringA echo(answer.c_str(), answer.GetLength());
            echo.TrimRight(true);
            params.SetParameter("SA_ErrorText", echo, true);
            return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation,
                                             "Answer to firmware update line does not match");
        }
    }
    // The controller leaves its boot loader and starts the new firmware.
    SleepMs(kKH1466BootWaitMs);
    // The sleep counts against the caller's time budget: 10000 becomes 6000, and 3000 becomes 0
    // instead of going negative. A null pointer or a value not above 0 is left alone.
    if (specialTimeout && *specialTimeout > 0.0) {
        *specialTimeout = std::max(*specialTimeout - kKH1466BootWaitMs, 0.0);
    }
    return VerifyNoSensorError();
}

// Runs the boot loader sequence: enter, erase, download, and check that the controller has left it
// again. The mode is queried after each change instead of trusting that the command worked.
ERR_CODE SensorKH1466::SendFirmware(ParamExchange& params, const std::string& hexText, double* specialTimeout)
{
    static const char* const kLocation = "SensorKH1466::SendFirmware";
    bool active = false;
    SHOW_SENSOR_ERROR(IsBootLoaderActive(params, active, specialTimeout));
    // A controller that is already in its boot loader is not sent the start command again.
    if (!active) {
        SHOW_SENSOR_ERROR(ActivateBootLoader(params, specialTimeout));
        SHOW_SENSOR_ERROR(IsBootLoaderActive(params, active, specialTimeout));
        if (!active) {
            return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                             "Cannot activate boot loader at controller");
        }
    }
    SHOW_SENSOR_ERROR(EraseFirmwareFlash(params, specialTimeout));
    SHOW_SENSOR_ERROR(DownloadHexFile(params, hexText, specialTimeout));
    // DownloadHexFile has already waited for the restart, so this answer tells whether the new
    // firmware runs; still being in the boot loader counts as a failed update.
    SHOW_SENSOR_ERROR(IsBootLoaderActive(params, active, specialTimeout));
    if (active) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Controller is already in boot loader mode, firmware update failed");
    }
    return VerifyNoSensorError();
}

// Uploads the application under the remote name "WEB1" to m_RemoteAddr, which must be filled by
// then. The client lives for this one transfer, and its own error text is passed on if the address
// or the upload fails.
ERR_CODE SensorKH1466::SendApplication(const std::string& application)
{
    static const char* const kLocation = "SensorKH1466::SendApplication";
    std::unique_ptr<TftpClient> client(new TftpClient(2));
    if (!client->SetServerAddress(m_RemoteAddr.c_str(), m_TftpPort) ||
        !client->PutFile("WEB1", application.data(), int32(application.size()))) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, client->GetErrorText());
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorKH1466::UpdateFirmware(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorKH1466::UpdateFirmware";
    // Set to 0 first and to 1 only after the last step, so a return in between leaves 0 for the
    // caller.
    params.SetParameter("SA_Result", int32_t(0), true);
    uint32 firmwareCrc = 0;
    uint32 applicationCrc = 0;
    std::string hexText;
    std::string application;
    SHOW_SENSOR_ERROR(SplitFirmwareFile(params, firmwareCrc, hexText, applicationCrc, application));
    uint32 table[kCrc32TableSize];
    InitCrc32Table(table);
    // Both checksums are compared before SendFirmware erases the flash, so a damaged file leaves
    // the controller's present firmware in place. This one covers the hex records with their line
    // ends, not the header.
    if (CalcCrc32String(table, hexText.c_str()) != firmwareCrc) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                         "Firmware checksum does not match at SP_FirmwareFile");
    }
    if (CalcCrc32(table, reinterpret_cast<const uint8*>(application.data()), uint32(application.size())) !=
        applicationCrc) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                         "Application checksum does not match at SP_FirmwareFile");
    }
    SHOW_SENSOR_ERROR(SendFirmware(params, hexText, specialTimeout));
    // By now the new firmware is already running; if this upload fails, it stays in the controller
    // although SA_Result remains 0.
    SHOW_SENSOR_ERROR(SendApplication(application));
    params.SetParameter("SA_Result", int32_t(1), true);
    return VerifyNoSensorError();
}

// Fetches the image in two commands with index 1 and 2 and joins the parts in that order. The
// eeprom flag selects the command and parameter names; the result goes to the caller under the
// same name that each part has in its answer.
ERR_CODE SensorKH1466::ReadAnalogImage(ParamExchange& params, bool eeprom, double* specialTimeout)
{
    const char* location = eeprom ? "SensorKH1466::ReadAnalogEEPROM" : "SensorKH1466::ReadAnalogParam";
    const char* command = eeprom ? "Read_AnalogEEPROMx" : "Read_AnalogParamX";
    const char* index = eeprom ? "SP_AnalogEEPROMIndex" : "SP_AnalogParamIndex";
    const char* data = eeprom ? "SA_AnalogEEPROMData" : "SA_AnalogParamData";
    XJBinaryBuffer image;
    for (int32 half = 1; half <= 2; ++half) {
        ParamExchange local{XJStringA(command)};
        local.SetParameter(index, int32_t(half), true);
        SHOW_SENSOR_ERROR(CallSensorCmd(location, params, local, specialTimeout));
        XJBinaryBuffer part;
        SHOW_SENSOR_ERROR(local.ExtractParameter(data, part, m_SensorErrorMsg, true));
        image.Append(part.c_str(), part.GetLength());
    }
    // Reached after both halves, so the caller is not given half an image as the result.
    params.SetParameter(data, image, true);
    return VerifyNoSensorError();
}

ERR_CODE SensorKH1466::WriteAnalogImage(ParamExchange& params, bool eeprom, double* specialTimeout)
{
    const char* location = eeprom ? "SensorKH1466::WriteAnalogEEPROM" : "SensorKH1466::WriteAnalogParam";
    const char* command = eeprom ? "Write_AnalogEEPROMx" : "Write_AnalogParamX";
    const char* index = eeprom ? "SP_AnalogEEPROMIndex" : "SP_AnalogParamIndex";
    const char* data = eeprom ? "SP_AnalogEEPROMData" : "SP_AnalogParamData";
    XJBinaryBuffer image;
    SHOW_SENSOR_ERROR(params.ExtractParameter(data, image, m_SensorErrorMsg, true));
    // Tested before the first command, so an image of the wrong size writes nothing; the loop
    // below relies on exactly 256 bytes being there.
    if (image.GetLength() != 256) {
        return m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, location,
            XJStringA::FormatS("Length of parameter %s (%d) must be 256 bytes!", data, int(image.GetLength())));
    }
    for (int32 half = 1; half <= 2; ++half) {
        ParamExchange local{XJStringA(command)};
        local.SetParameter(index, int32_t(half), true);
        // Half 1 takes bytes 0 to 127, half 2 bytes 128 to 255.
        local.SetParameter(data, XJBinaryBuffer(image.c_str() + 128 * (half - 1), 128), true);
        SHOW_SENSOR_ERROR(CallSensorCmd(location, params, local, specialTimeout));
    }
    return VerifyNoSensorError();
}
