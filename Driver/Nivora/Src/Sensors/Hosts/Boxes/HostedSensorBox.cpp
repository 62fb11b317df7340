/*
 * Runs the hosting side of a controller box: it keeps one driver object per channel, tunnels that
 * object's commands through the box and feeds the answers back to it. CheckSensorInst creates and
 * opens an object with a static send function and the box's own pointer; the object's bytes come
 * back through that function to Relay and SendCmdToSensor. Slots and the retired list change under
 * m_BoxLock, which the relay also holds for a whole exchange. An object leaves its slot through
 * RetireHostedSensor and is deleted later by ReleaseRemovedSensor or the destructor. The remaining
 * steps read versions, restore defaults, read fixed-length answers and wait for the box after
 * opening.
 */
#include "Src/Sensors/Hosts/Boxes/HostedSensorBox.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Src/Interfaces/HWGeneric.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Hosts/Boxes/BoxAnswers.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows go by 0-based channel while the names count from 1, so channel 0 uses SensorCommand1. The
// columns are the tunnel command, its text parameter and its answer parameter, in the order the
// three Relay...Name and Relay...Param getters index them.
const char* const kHostedRelayNames[HostedSensorBox::kMaxHosted][3] = {
    {"SensorCommand1", "SP_Command1", "SA_Answer1"},
    {"SensorCommand2", "SP_Command2", "SA_Answer2"},
    {"SensorCommand3", "SP_Command3", "SA_Answer3"},
};

XJStringA BoxLocation(const char* className, const char* method)
{
    return XJStringA::FormatS("%s::%s", className, method);
}

}  // namespace

// Both counts are clamped, so a hostedCount of 5 becomes 3 and -1 becomes 0. Every later channel
// check against m_HostedCount therefore also keeps the index inside the fixed arrays.
HostedSensorBox::HostedSensorBox(XJLogFileList& parentLogs, int32 hostedCount, const BoxModel& model, int32 valueCount)
    : SensorVQ(parentLogs),
      m_Model(model),
      m_ValueCount(std::min(std::max(valueCount, int32(0)), kMaxBoxValues)),
      m_HostedCount(std::min(std::max(hostedCount, int32(0)), kMaxHosted))
{
    // All kMaxHosted slots are cleared, not just the hosted ones, because the destructor walks the
    // whole array.
    for (auto& slot : m_SensorInst) {
        slot.store(nullptr);
    }
    for (auto& selected : m_SelectedData) {
        selected.store(0);
    }
}

// Deletes the hosted objects as well as the retired ones nobody has released yet. Each slot is
// emptied before its object is closed, so a reader of the slot during the close gets null and not
// a dying object.
HostedSensorBox::~HostedSensorBox()
{
    XJAutoLock box(m_BoxLock);
    for (auto& slot : m_SensorInst) {
        ZKSensor* sensor = slot.exchange(nullptr);
        CloseAndDeleteSensor(sensor);
    }
    for (ZKSensor* sensor : m_Retired) {
        CloseAndDeleteSensor(sensor);
    }
    m_Retired.clear();
}

// Each call with true needs a matching call with false on the same thread. The lock has to be
// re-entrant: Close and CheckSensorInst already hold it when they call RetireHostedSensor, which
// takes it again.
void HostedSensorBox::LockCommandExchange(bool lock)
{
    if (lock) {
        m_BoxLock.Enter();
    } else {
        m_BoxLock.Leave();
    }
}

// Reads the slot without the lock. The pointer may be retired by another thread right after the
// return, but a retired object still exists until it is released or the box goes.
ZKSensor* HostedSensorBox::HostedSensor(int32 channel) const
{
    if (channel < 0 || channel >= m_HostedCount) {
        return nullptr;
    }
    return m_SensorInst[channel].load();
}

// Does no range check, as do the two getters below; SendCmdToSensor checks the channel before it
// calls them.
const char* HostedSensorBox::RelayCommandName(int32 channel) const
{
    return kHostedRelayNames[channel][0];
}

const char* HostedSensorBox::RelayCommandParam(int32 channel) const
{
    return kHostedRelayNames[channel][1];
}

const char* HostedSensorBox::RelayAnswerParam(int32 channel) const
{
    return kHostedRelayNames[channel][2];
}

// Called after the common open parameters are set and just before the hosted object opens; the
// base adds nothing.
void HostedSensorBox::AddHostedOpenParams(int32, ParamExchange&) {}

int32 HostedSensorBox::Relay(HWSensorHooks* carrier, int32 channel, ParamExchange& params, const void* data,
                             int32 length)
{
    // The carrier arrives as the general hooks type, so the cast is checked at run time. A null
    // carrier or one that is no box ends here with ERR_FUNCTION_NOT_SUPPORTED.
    HostedSensorBox* box = dynamic_cast<HostedSensorBox*>(carrier);
    if (!box) {
        return ERR_FUNCTION_NOT_SUPPORTED;
    }
    return box->SendCmdToSensor(channel, params, data, length);
}

// The send function's signature has no room for a channel number, so each channel gets a function
// of its own that supplies it.
int32 HostedSensorBox::SendFunctionSensor1(HWSensorHooks* carrier, ParamExchange& params, const void* data,
                                           int32 length)
{
    return Relay(carrier, 0, params, data, length);
}

int32 HostedSensorBox::SendFunctionSensor2(HWSensorHooks* carrier, ParamExchange& params, const void* data,
                                           int32 length)
{
    return Relay(carrier, 1, params, data, length);
}

int32 HostedSensorBox::SendFunctionSensor3(HWSensorHooks* carrier, ParamExchange& params, const void* data,
                                           int32 length)
{
    return Relay(carrier, 2, params, data, length);
}

// Wraps the bytes in the channel's tunnel command, runs it as a command of the box and hands the
// sensor's answer to the hosted object's ring buffer. The return value reports the exchange with
// the box, not whether the hosted object accepted the data.
ERR_CODE HostedSensorBox::SendCmdToSensor(int32 channel, ParamExchange& params, const void* data, int32 length)
{
    const XJStringA location = BoxLocation(BoxClassName(), "SendCmdToSensor");
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                     "Enter, this= %lpPtr, channel= %d, cmdBuf= %lpPtr, cmdSize= %u", static_cast<void*>(this),
                     int(channel), data, unsigned(length));
    if (channel < 0 || channel >= m_HostedCount) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, location.c_str(), "No such sensor channel");
    }
    // Held until the answer is delivered, so the channel's object cannot be retired between
    // sending its command and feeding its answer.
    XJAutoLock box(m_BoxLock);
    XJStringA text(static_cast<const char*>(data), length);
    // Takes off one line end at most: "ABC\r\n" goes out as "ABC", and text without the ending
    // stays as it is.
    if (text.GetLength() >= 2 && text.Right(2) == "\r\n") {
        text = text.Left(text.GetLength() - 2);
    }
    ParamExchange local{XJStringA(RelayCommandName(channel))};
    local.SetParameter(RelayCommandParam(channel), text, true);
    // The marker is copied so that the box's own exchange carries it too; the flag read below it
    // only governs the logging of the answer in this method.
    const ParamExchange::Entry* hide = params.FindParameter("CP_HideAtLogging");
    if (hide) {
        local.SetParameterEntry(*hide, true);
    }
    ErrorMsgNoError ignored;
    const bool hidden = params.ExtractParameterBool("CP_HideAtLogging", false, ignored);

    // Both timeouts must be read before the RemoveParameter calls below take their parameters out
    // of params.
    const double answerTimeout = ExtractTimeout(params, true);
    const double baseLevel = params.ExtractParameterDbl("CP_BaseLevelTimeout", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("const double timeout= ExtractTimeout (paramExchange, true) + CP_BaseLevelTimeout");
    // The limit covers both parts: an answer timeout of 2000 with a base level of 300 gives 2300.
    const double timeout = answerTimeout + baseLevel;
    params.RemoveParameter("CP_BaseLevelTimeout");
    params.RemoveParameter("CP_SensorAnswerTimeout");
    params.RemoveParameter("CP_InternalSensorAnswerTimeout");
    double rest = timeout;
    // A sum of exactly -1.0 passes null instead of a limit. Otherwise the exchange works on rest,
    // while timeout keeps the full value for the closing log.
    double* special = timeout == -1.0 ? nullptr : &rest;

    // The box's answer parameters stay apart from the hosted command's.
    ParamExchange outer;
    const ERR_CODE r = CallSensorCmd(location.c_str(), outer, local, special);

    // Delivery comes before r is examined, so an answer that arrived together with an error still
    // reaches the hosted object.
    ZKSensor* hosted = m_SensorInst[channel].load();
    const ParamExchange::Entry* answer = local.FindParameter(RelayAnswerParam(channel), ParamExchange::STRING);
    if (hosted && answer) {
        const XJStringA& bytes = answer->m_StringValue;
        if (!hidden) {
            hosted->LogSensorData(SENSORLOG_MIDDLE, location.c_str(),
                                  "Called SensorInst->ProcessReadDataToRingBuffer, <h>", bytes.GetLength(),
                                  bytes.c_str());
        }
        // A refused buffer only costs the data and a warning; the result of the command stays
        // unchanged.
        if (!hosted->ProcessReadDataToRingBuffer(bytes.c_str(), bytes.GetLength(), hosted->DataHWDev(),
                                                 GetSystemTimeMs())) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, location.c_str(),
                             "ProcessReadDataToRingBuffer (len= %d) failed, discard data!", int(bytes.GetLength()));
        }
    }
    if (r != ERR_NOERROR) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "Leave, returned %d", int(r));
        return r;
    }
    return LogTimeoutAndLeave(params, location.c_str(), text.c_str(), timeout, rest);
}

// Brings the channel into line with the name reported for it. The same name keeps the object,
// another name retires it and creates a new one, and an empty name only retires. The lock is held
// throughout, including the opening of the new object.
ERR_CODE HostedSensorBox::CheckSensorInst(int32 channel, const XJStringA& sensorName, ParamExchange* answers)
{
    const XJStringA location = BoxLocation(BoxClassName(), "CheckSensorInst");
    if (channel < 0 || channel >= m_HostedCount) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, location.c_str(), "No such sensor channel");
    }
    XJAutoLock box(m_BoxLock);
    ZKSensor* current = m_SensorInst[channel].load();
    // An empty name also differs from the type name of a present object, so an unplugged sensor is
    // retired by this same test.
    if (current && !(sensorName == current->SensorTypeName())) {
        RetireHostedSensor(channel, answers);
        current = nullptr;
    }
    // Nothing is left to create when no sensor is named or the right object is already in place.
    if (sensorName.IsEmpty() || current) {
        return VerifyNoSensorError();
    }
    // Type 0 means the name is unknown. The former object is already retired by then, so the
    // channel stays empty.
    const int32 type = SensorTypeFromName(sensorName.c_str());
    if (type == 0) {
        m_SensorErrorMsg.SetError(
            ERR_UNKNOWN_SENSOR_ANSWER, location.c_str(),
            XJStringA::FormatS("Sensor with name '%s' is not supported by Nivora", sensorName.c_str()));
        return ShowSensorError(__FILE__, __LINE__, "SensorTypeFromName (sensorName)");
    }
    ZKSensor* sensor = CreateSensor(type, &GetSensorLogs());
    if (!sensor) {
        m_SensorErrorMsg.SetError(
            ERR_UNKNOWN_SENSOR_ANSWER, location.c_str(),
            XJStringA::FormatS("Sensor instance '%s' cannot be created by Nivora", sensorName.c_str()));
        return ShowSensorError(__FILE__, __LINE__, "CreateSensor (sensorType)");
    }
    // Stored before Open, because SendCmdToSensor finds the receiver of an answer through this
    // slot. Commands sent while opening would otherwise lose their answers.
    m_SensorInst[channel].store(sensor);

    // The order must match the channels, since the function chosen here is all that tells Relay
    // which channel a command belongs to.
    static const HWGenericSendFunction kSendFunctions[kMaxHosted] = {&SendFunctionSensor1, &SendFunctionSensor2,
                                                                     &SendFunctionSensor3};
    ParamExchange open;
    open.SetParameter("IP_Interface", XJStringA(RelayInterfaceName()), true);
    open.SetParameter("IP_SendFunction", reinterpret_cast<ptr_t>(kSendFunctions[channel]), true);
    open.SetParameter("IP_TimerCallback", ptr_t(0), true);
    // The cast to HWSensorHooks comes first because the pointer travels as a plain number and is
    // taken up again as that type. With several base classes the address of the box itself could
    // differ.
    open.SetParameter("IP_VirtualInterface", reinterpret_cast<ptr_t>(static_cast<HWSensorHooks*>(this)), true);
    open.SetParameter("CP_TimerActive", int32_t(0), true);
    open.SetParameter("CP_ThreadActive", int32_t(0), true);
    // SendCmdToSensor looks for a parameter of this name in each command and adds it to the answer
    // timeout.
    open.SetParameter("CP_BaseLevelTimeout", 300.0, true);
    open.SetParameter("IP_RingBufferSize", int32_t(10240), true);
    open.SetParameter("IP_ScaleErrorValues", int32_t(m_ScaleErrorValues), true);
    open.SetParameter("IP_FixedErrorValue", m_FixedErrorValue, true);
    AddHostedOpenParams(channel, open);
    const ERR_CODE r = sensor->Open(open);
    if (r != ERR_NOERROR) {
        // A half-opened object helps nobody: the next scan answer tries again.
        XJStringA text;
        // The text has to be fetched before the object is deleted a few lines below.
        sensor->GetError(text);
        m_SensorInst[channel].store(nullptr);
        CloseAndDeleteSensor(sensor);
        // A text that starts with a negative number, such as "-8 ...", already carries an error
        // code and is taken over whole. Anything else gives 0 or more in atoi and is replaced by a
        // general message with code r.
        if (!text.IsEmpty() && text.atoi() < 0) {
            m_SensorErrorMsg.Error_SetText(text);
        } else {
            m_SensorErrorMsg.SetError(r, location.c_str(),
                                      XJStringA::FormatS("Opening sensor instance '%s' failed", sensorName.c_str()));
        }
        return ShowSensorError(__FILE__, __LINE__, "m_SensorInst[channel]->Open (openParams)");
    }
    return VerifyNoSensorError();
}

// Takes the object out of its slot, cuts its connection and parks it in m_Retired. An empty
// channel or a wrong number does nothing. Ownership stays with the box, and the pointer put into
// answers only names the object.
void HostedSensorBox::RetireHostedSensor(int32 channel, ParamExchange* answers)
{
    if (channel < 0 || channel >= m_HostedCount) {
        return;
    }
    XJAutoLock box(m_BoxLock);
    ZKSensor* old = m_SensorInst[channel].exchange(nullptr);
    if (!old) {
        return;
    }
    // Its later commands fail at its own relay and never reach the box; the
    // object stays until no child handle can call it.
    if (HWInterface* relay = old->CmdHWDev()) {
        relay->Close();
    }
    m_Retired.push_back(old);
    // Close passes null, so nobody is told there; those objects wait in m_Retired like the others.
    if (answers) {
        XJStringA name("CA_RemoveSensorPtr");
        // Finds the first free name, as one answer may report several objects: the first is
        // CA_RemoveSensorPtr, the second CA_RemoveSensorPtr2, the third CA_RemoveSensorPtr3.
        for (int32 n = 2; answers->FindParameter(name.c_str(), ParamExchange::PTR); ++n) {
            name.Format("CA_RemoveSensorPtr%d", int(n));
        }
        answers->SetParameter(name.c_str(), reinterpret_cast<ptr_t>(old), true);
    }
}

void HostedSensorBox::DeleteRetired(ZKSensor* sensor)
{
    CloseAndDeleteSensor(sensor);
}

void HostedSensorBox::ReleaseRemovedSensor(ZKSensor* removed)
{
    XJAutoLock box(m_BoxLock);
    // The pointer is only compared until it is found in the list. An object still in a slot, a
    // foreign pointer or a second release of the same object is therefore ignored.
    auto it = std::find(m_Retired.begin(), m_Retired.end(), removed);
    if (it == m_Retired.end()) {
        return;
    }
    ZKSensor* sensor = *it;
    // Erased before the deletion, so the destructor cannot meet the same object again.
    m_Retired.erase(it);
    DeleteRetired(sensor);
}

// Hosted objects lose their relay before the base closes the box beneath them. The inner scope
// gives up the lock before SensorVQ::Close runs.
ERR_CODE HostedSensorBox::Close()
{
    {
        XJAutoLock box(m_BoxLock);
        for (int32 channel = 0; channel < m_HostedCount; ++channel) {
            RetireHostedSensor(channel, nullptr);
        }
    }
    return SensorVQ::Close();
}

// Applies one log-file method to each object the box owns, always with false for leaveOwnList. The
// lock keeps the slots and the retired list unchanged during the walk.
void HostedSensorBox::ForEachHostedAndRetired(void (ZKSensor::*step)(XJLogFileList&, bool), XJLogFileList& logList)
{
    XJAutoLock box(m_BoxLock);
    for (int32 channel = 0; channel < m_HostedCount; ++channel) {
        if (ZKSensor* hosted = m_SensorInst[channel].load()) {
            (hosted->*step)(logList, false);
        }
    }
    for (ZKSensor* retired : m_Retired) {
        (retired->*step)(logList, false);
    }
}

void HostedSensorBox::AddSensorLogFile(XJLogFileList& logList, bool leaveOwnList)
{
    ForEachHostedAndRetired(&ZKSensor::AddSensorLogFile, logList);
    SensorVQ::AddSensorLogFile(logList, leaveOwnList);
}

// The hosted objects drop the list before the box does, so none of them still logs to it when the
// base removes it.
void HostedSensorBox::RemoveSensorLogFile(XJLogFileList& logList, bool leaveOwnList)
{
    ForEachHostedAndRetired(&ZKSensor::RemoveSensorLogFile, logList);
    SensorVQ::RemoveSensorLogFile(logList, leaveOwnList);
}

// With the name "X1", no serial number and the article "7" the text is
// "SensorName=X1\r\nArticleNumber=7\r\n". Three empty fields give an empty text.
XJStringA HostedSensorBox::IdentificationText(const SensorInfo& info)
{
    XJStringA text;
    if (!info.m_SensorName.IsEmpty()) {
        text.FormatAppend("SensorName=%s\r\n", info.m_SensorName.c_str());
    }
    if (!info.m_SerialNumber.IsEmpty()) {
        text.FormatAppend("SerialNumber=%s\r\n", info.m_SerialNumber.c_str());
    }
    if (!info.m_ArticleNumber.IsEmpty()) {
        text.FormatAppend("ArticleNumber=%s\r\n", info.m_ArticleNumber.c_str());
    }
    return text;
}

// Sends one Get_Info, copies its SA_ parameters to the caller and builds the CA_ version texts
// from them. The reported sensor name decides whether the full versions or only the boot loader's
// version are given.
ERR_CODE HostedSensorBox::ReadFirmwareVersion(ParamExchange& params, double* specialTimeout, const char* location,
                                              const char* bootLoaderName, const char* firmwareLine)
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Enter, this= %lpPtr", static_cast<void*>(this));
    ParamExchange info{XJStringA("Get_Info")};
    info.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    const ERR_CODE r = CallSensorCmd(location, params, info, specialTimeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    // Removed before the loop, whose SA_ prefix test would otherwise copy the raw answer into
    // params.
    info.RemoveParameter("SA_CompleteAnswer");
    for (int i = 0; i < info.GetParameterCount(); ++i) {
        const ParamExchange::Entry& e = info.GetParameterAt(i);
        if (std::strncmp(e.m_Name.c_str(), "SA_", 3) == 0) {
            params.SetParameterEntry(e, true);
        }
    }
    XJStringA software;
    SHOW_SENSOR_ERROR(info.ExtractParameter("SA_Softwareversion", software, m_SensorErrorMsg, true));
    ErrorMsgNoError ignored;
    // A missing name is no error and yields an empty text. That differs from any non-empty
    // bootLoaderName, so such an answer is treated as normal firmware.
    const XJStringA sensorName = info.ExtractParameterStr("SA_Sensor", XJStringA(), ignored);
    XJStringA description = XJStringA::FormatS("Sensor type:             \t%s\r\n", sensorName.c_str());
    if (!(sensorName == bootLoaderName)) {
        XJStringA fpgaText;
        XJStringA webText;
        SHOW_SENSOR_ERROR(info.ExtractParameter("SA_FPGAVersion", fpgaText, m_SensorErrorMsg, true));
        SHOW_SENSOR_ERROR(info.ExtractParameter("SA_WebpageVersion", webText, m_SensorErrorMsg, true));
        const XJStringA digits = BoxAnswers::SoftwareVersionDigits(software);
        // The FPGA and web versions enter here as numbers, so "007" counts as 7; the description
        // and the short version below work with the texts.
        params.SetParameter("CA_FirmwareVersion",
                            BoxAnswers::FirmwareVersionText(fpgaText.atoi(), software, webText.atoi()), true);
        const XJStringA fpga = BoxAnswers::WithoutLeadingZeros(fpgaText);
        const XJStringA firmware = BoxAnswers::WithoutLeadingZeros(digits);
        description.FormatAppend("FPGA version:            \tV%s\r\n", fpga.c_str());
        // firmwareLine is itself the format string, so a model's line must contain exactly one %s
        // and no other conversion.
        description.FormatAppend(firmwareLine, firmware.c_str());
        description.FormatAppend("Webpage version:         \tV%s\r\n", webText.c_str());
        description.FormatAppend("Article number:          \t%s\r\n",
                                 info.ExtractParameterStr("SA_ArticleNumber", XJStringA(), ignored).c_str());
        description.FormatAppend("Serial number:           \t%s\r\n",
                                 info.ExtractParameterStr("SA_SerialNumber", XJStringA(), ignored).c_str());
        description.FormatAppend("Option:                  \t%s",
                                 info.ExtractParameterStr("SA_Option", XJStringA(), ignored).c_str());
        // The web version goes in as received, while the FPGA and firmware parts have passed
        // through WithoutLeadingZeros.
        params.SetParameter("CA_ShortVersion",
                            XJStringA::FormatS("FPGA%s_FW%s_Web%s", fpga.c_str(), firmware.c_str(), webText.c_str()),
                            true);
    } else {
        // In this branch no FPGA or web version is asked for, so a boot loader answer without them
        // is still accepted.
        params.SetParameter("CA_FirmwareVersion", XJStringA::FormatS("Bootloader version: %s", software.c_str()), true);
        description.FormatAppend("Bootloader version:      \tV%s", software.c_str());
        params.SetParameter("CA_ShortVersion", XJStringA("Unknown"), true);
    }
    params.SetParameter("CA_VersionDescription", description, true);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE HostedSensorBox::SetBoxFactoryDefaults(ParamExchange& params, double* specialTimeout, const char* location)
{
    ParamExchange local{XJStringA("Set_Default")};
    local.SetParameter("SP_JustActualSetup", int32_t(0), true);
    local.SetParameter("SP_KeepDevice", int32_t(0), true);
    local.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    const ERR_CODE r = CallSensorCmd(location, params, local, specialTimeout);
    if (r == ERR_NOERROR) {
        // Taken out before the copy, so the inner command's S_Command does not end up in the
        // caller's parameters. After a failure nothing is copied from local.
        local.RemoveParameter("S_Command");
        params.CopyParameters(local, true);
    }
    return r;
}

// Takes everything from the cursor to the terminating zero as the answer and then moves the cursor
// to that zero, leaving nothing for further parsing. The answer must be extracted before the
// cursor moves.
ERR_CODE HostedSensorBox::InterpretTunnelAnswer(ParamExchange& params, const char** cursor, const char* answerName)
{
    params.SetParameter(answerName, BoxAnswers::TunnelAnswer(*cursor), true);
    *cursor += std::strlen(*cursor);
    return VerifyNoSensorError();
}

// False means the command has no fixed length and result is untouched, so the caller reads in the
// usual way. True means the answer was dealt with here, and result holds success or the error.
bool HostedSensorBox::ReadFixedLengthAnswer(ParamExchange& params, ERR_CODE& result)
{
    const XJStringA location = BoxLocation(BoxClassName(), "ReadAnswer");
    const ParamExchange::Entry* sent = params.FindParameter("SP_CmdStr", ParamExchange::STRING);
    if (!sent) {
        return false;
    }
    const int32 length = BoxAnswers::FixedAnswerLength(sent->m_StringValue);
    if (length <= 0) {
        return false;
    }
    const char* context = sent->m_StringValue == "JTAGS\r\n" ? "(JTAGS)" : "(JTAGP)";
    HWInterface* cmd = CmdHWDev();
    const double timeout = ExtractTimeout(params, false);
    double rest = timeout;
    XJBinaryBuffer bytes;
    int read = 0;
    // Preset so that a missing command interface takes the same error path as a failed read.
    int code = ERR_NOT_OPEN;
    if (cmd) {
        code = cmd->ReadData(bytes.GetBuffer(length), length, &read, &rest, false);
        // Cut to what really arrived, also after a failure: with 4 of 10 bytes read, the error
        // handler gets those 4.
        bytes.SetLength(read);
    }
    if (code != 0) {
        result = OnReadAnswerError(params, ERR_CODE(code), "Reading sensor answer", &bytes);
    } else {
        params.SetParameter("SA_CompleteAnswer", bytes, true);
        result = LogTimeoutAndLeave(params, location.c_str(), context, timeout, rest);
    }
    // Reported after success and failure alike, once the bytes have been evaluated.
    if (cmd) {
        cmd->AnswerReceived();
    }
    return true;
}

bool HostedSensorBox::CheckBootloaderAnswer(ParamExchange& params, ERR_CODE& result)
{
    const ParamExchange::Entry* complete = params.FindParameter("SA_CompleteAnswer", ParamExchange::STRING);
    if (!complete ||
        !BoxAnswers::IsBootloaderCERR(complete->m_StringValue.c_str(), complete->m_StringValue.GetLength())) {
        return false;
    }
    // The number is 0 here, so WaitScanActive recognises this answer by the text "CERR" and not by
    // its test for error number 1.
    params.SetParameter("SA_ErrorNumber", int32_t(0), true);
    params.SetParameter("SA_ErrorText", XJStringA("CERR"), true);
    result = m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, BoxLocation(BoxClassName(), "InterpretAnswer").c_str(),
                                       m_Model.bootloaderCERR);
    return true;
}

// The time check follows the request, so Get_ScanStatus goes out at least once and a status of 0
// wins even when the 20 seconds are over.
ERR_CODE HostedSensorBox::WaitScanActive(double* specialTimeout)
{
    const XJStringA location = BoxLocation(BoxClassName(), "WaitScanActive");
    XJExactTimeDiff wait(20000.0, 50);
    for (;;) {
        // Built anew in each round, so no answer of the previous round can be mistaken for the
        // current one.
        ParamExchange scan{XJStringA("Get_ScanStatus")};
        scan.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
        const ERR_CODE r = CallSensorCmdInPlace(location.c_str(), scan, specialTimeout);
        ErrorMsgNoError ignored;
        if (r == ERR_NOERROR) {
            // Starting at -1 makes an answer without a readable status count as still scanning.
            int32 status = -1;
            scan.ExtractParameter("SA_ScanStatus", status, ignored, false);
            if (status == 0) {
                return ERR_NOERROR;
            }
            if (!wait.Sleep(-1) || wait.GetRemainingTime() <= 0.0) {
                return ERR_TIMEOUT_READING_FROM_SENSOR;
            }
            continue;
        }
        if (r == ERR_SENSOR_ANSWER_ERROR) {
            int32 number = -1;
            XJStringA text;
            scan.ExtractParameter("SA_ErrorNumber", number, ignored, false);
            scan.ExtractParameter("SA_ErrorText", text, ignored, false);
            if (number == 1 || text == "CERR") {
                // An unknown command is an expected outcome here, so its error must not stay
                // pending for the caller. Other errors are returned with theirs in place.
                m_SensorErrorMsg.Clear();
                return ERR_FUNCTION_NOT_SUPPORTED;
            }
        }
        return r;
    }
}

// Tries an empty command with a 20 ms limit and, if that fails, once more with up to 2000 ms. Both
// limits shrink to the caller's remaining time, and the time spent is deducted from it. Silence
// alone is no error; without a caller's limit the result is always ERR_NOERROR.
ERR_CODE HostedSensorBox::StepCommandParser(const char* location, double* specialTimeout)
{
    XJExactTimeDiff spent(0.0);
    double first = 20.0;
    if (specialTimeout && *specialTimeout < first) {
        first = *specialTimeout;
    }
    if (!EmptyCommand(&first)) {
        double second = 2000.0;
        // With 1500 ms from the caller and 25 ms already spent, the second try gets 1475 ms
        // instead of 2000.
        if (specialTimeout && *specialTimeout - spent.GetTimeDiff() < second) {
            second = *specialTimeout - spent.GetTimeDiff();
        }
        if (second > 0.0) {
            EmptyCommand(&second);
        }
    }
    if (specialTimeout) {
        *specialTimeout -= spent.GetTimeDiff();
        if (*specialTimeout <= 0.0) {
            m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, location, "EmptyCommand");
            return ShowSensorError(__FILE__, __LINE__, "EmptyCommand (specialTimeout)");
        }
    }
    return ERR_NOERROR;
}

// Opening goes on when the scan ends, when the wait times out and when the box does not know the
// command; only other errors are returned.
ERR_CODE HostedSensorBox::WaitScanAfterOpen(const char* location, ParamExchange& params, double* specialTimeout,
                                            const char* box, const char* notSupported)
{
    ErrorMsgNoError ignored;
    const bool fromFinder = params.ExtractParameterBool("CP_CallFromSensorFinder", false, ignored);
    if (fromFinder || m_FirmwareUpdater) {
        return ERR_NOERROR;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location,
                     "Call sensor command Get_ScanStatus while scanning is active");
    const ERR_CODE r = WaitScanActive(specialTimeout);
    switch (r) {
    case ERR_NOERROR:
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "%s scanning finished", box);
        break;
    case ERR_TIMEOUT_READING_FROM_SENSOR:
        // The time-out may also come from the exchange itself and leave an error pending, which
        // would otherwise outlive an opening that continues.
        ClearUnreadErrors(location, "WaitScanActive", false);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location,
                         "Timeout while waiting for finish scanning at %s (20 seconds)", box);
        break;
    case ERR_FUNCTION_NOT_SUPPORTED:
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Get_ScanStatus not implemented by %s (%s)", box,
                         notSupported);
        break;
    default:
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, location,
                         "Unexpected error while waiting for finish scanning at %s", box);
        // The pending sensor error takes precedence; r is the fallback when none was recorded.
        return m_SensorErrorMsg.HasError() ? m_SensorErrorMsg.GetErrorCode() : r;
    }
    return ERR_NOERROR;
}

ERR_CODE HostedSensorBox::AnswerUSBInstance(const char* location, ParamExchange& params)
{
    if (m_InterfaceType != 7) {
        m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, location,
                                  "Reconnection only implemented for USB interface");
        return ShowSensorError(__FILE__, __LINE__, "m_InterfaceType == WinUSB");
    }
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        m_SensorErrorMsg.SetError(ERR_NOT_OPEN, location, "No command interface");
        return ShowSensorError(__FILE__, __LINE__, "CmdHWDev ()");
    }
    // Starts empty and is filled by the interface, so the instance read below comes from the open
    // device and not from the caller's params.
    ParamExchange current;
    const int code = cmd->ApplyHWParams(current);
    if (code != 0) {
        m_SensorErrorMsg.SetError(ERR_CODE(code), location, "Reading the interface parameters failed");
        return ShowSensorError(__FILE__, __LINE__, "CmdHWDev ()->ApplyHWParams (currentParams)");
    }
    int32 instance = 0;
    SHOW_SENSOR_ERROR(current.ExtractParameter("IO_DeviceInstance", instance, m_SensorErrorMsg, true));
    params.SetParameter("CA_InstanceNumber", instance, true);
    return ERR_NOERROR;
}
