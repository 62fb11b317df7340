// The part interpreter of the bus devices and the capacitive Ethernet
// controllers: their firmware file is a small program, one action per part,
// walked once from the first part to the last. Values pass from one action
// to a later one through named result variables ("${name}" in FP_Data).
#include "Src/Firmware/UpdateFirmware.h"

#include "Base/XJAutoLock.h"
#include "Src/Core/ZKSensor.h"

#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>

namespace {

const char* const kPiLocation = "UpdateFirmware::UpdateThread";

typedef std::map<std::string, std::string> piVariables;

std::string piBytes(const XJStringA& text)
{
    return std::string(text.c_str(), size_t(text.GetLength()));
}

// "${name}" names a variable; any other text none.
bool piVariableName(const XJStringA& data, std::string& name)
{
    const std::string s = piBytes(data);
    if (s.size() < 3 || s.compare(0, 2, "${") != 0 || s.back() != '}') {
        return false;
    }
    name = s.substr(2, s.size() - 3);
    return true;
}

std::string piInt32Bytes(int32 value)
{
    const uint32 v = uint32(value);
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out += char((v >> (8 * i)) & 0xFF);
    }
    return out;
}

int32 piInt32Of(const std::string& bytes)
{
    uint32 v = 0;
    for (int i = 0; i < 4; ++i) {
        v |= uint32(uint8(bytes[size_t(i)])) << (8 * i);
    }
    return int32(v);
}

// An address or length operand: a variable (its first four bytes, little
// endian), "0x"/"0X" and hexadecimal digits, or a decimal number. False
// when the variable is missing or too short to hold a number.
bool piOperand(const piVariables& variables, const XJStringA& text, int32& value)
{
    std::string name;
    if (piVariableName(text, name)) {
        const auto it = variables.find(name);
        if (it == variables.end() || it->second.size() < 4) {
            return false;
        }
        value = piInt32Of(it->second);
        return true;
    }
    const char* p = text.c_str();
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        value = int32(uint32(std::strtoull(p + 2, nullptr, 16)));
    } else {
        value = int32(uint32(std::strtoll(p, nullptr, 10)));
    }
    return true;
}

XJStringA piStringParameter(const FirmwarePart& part, const char* name)
{
    const ParamExchange::Entry* e = part.Parameters().FindParameter(name, ParamExchange::STRING);
    return e ? e->m_StringValue : XJStringA();
}

class PartWalker {
public:
    explicit PartWalker(UpdateFirmware& updater) : u(updater) {}

    void Run();

private:
    enum class Outcome { Next, Failed, Restart };

    Outcome Step(FirmwarePart& part);
    Outcome ReadConfigParameter(FirmwarePart& part);
    Outcome CodeBurnStep(FirmwarePart& part);
    Outcome CodeReadStep(FirmwarePart& part);
    Outcome DPV1WriteStep(FirmwarePart& part);
    Outcome GuiPromptStep(FirmwarePart& part);
    Outcome ReadAllBlocksStep(FirmwarePart& part);
    Outcome FdlStatusStep(FirmwarePart& part);
    Outcome CapaEthStep(FirmwarePart& part, const char* description);
    Outcome CapaEthCommandStep(FirmwarePart& part);

    // Posts the failure text as the final line. A failure without a pending
    // error (a part naming a missing variable) gets one, so that the caller
    // never reads a failed update as a success.
    Outcome Fail(const char* text, ERR_CODE code = ERR_WRONG_PARAMETER);
    // Runs the action, repeating it by the part's FP_RetryCount and
    // FP_SleepTime; hardCode (when not 0) fails at once with hardText.
    Outcome Retried(const FirmwarePart& part, const char* name, const std::function<ERR_CODE()>& action,
                    const char* failText, ERR_CODE hardCode = 0, const char* hardText = nullptr,
                    const std::function<void()>& before = nullptr);
    bool RetryValues(const FirmwarePart& part, int32& retryCount, double& sleepTime);
    // A command sent as it is (no update flags added); its error becomes the
    // update's error, so that it neither leaks into the next step nor lets a
    // failed step pass unreported.
    ERR_CODE SendDirect(ParamExchange& params);
    bool Variable(const FirmwarePart& part, std::string& name) { return piVariableName(part.GetData(), name); }

    UpdateFirmware& u;
    piVariables m_Variables;
    int32 m_Restarts = 0;
    // The part being run, and the write time each duration-correcting part
    // (table write, code burn from a variable) left in the expected total:
    // a restarted walk corrects from there, not from the file's estimate.
    size_t m_Index = 0;
    std::map<size_t, double> m_Accounted;
};

void PartWalker::Run()
{
    u.Log(SENSORLOG_MIDDLE, XJLOG_TRACE, kPiLocation,
          "SENSOR_ON_ZKBUS/SENSOR_KH0486/ETH_QJ4618/CONTROLLER_KH0866/CONTROLLER_KH0366/CONTROLLER_RVM09xx, Enter "
          "update thread");
    u.CollectHiddenParameters();
    const std::vector<FirmwarePart>& parts = u.Parts();
    size_t index = 0;
    while (index < parts.size()) {
        if (u.IsStopRequested()) {
            Fail("Update failed (update stopped)", ERR_FUNCTION_NOT_SUPPORTED);
            return;
        }
        // A working copy: the steps write answers and placed blocks into it,
        // and a restarted walk finds every part as the file gave it.
        FirmwarePart part = parts[index];
        m_Index = index;
        const auto accounted = m_Accounted.find(index);
        if (accounted != m_Accounted.end()) {
            part.Parameters().SetParameter("FP_WriteDuration", accounted->second, true);
        }
        switch (Step(part)) {
        case Outcome::Failed:
            return;
        case Outcome::Restart:
            index = 0;
            break;
        case Outcome::Next:
            ++index;
            break;
        }
    }
    u.IncProgress(u.m_CompleteProgress, "Update successfully finished");
}

PartWalker::Outcome PartWalker::Fail(const char* text, ERR_CODE code)
{
    if (!u.m_UpdateFirmwareErrorMsg.HasError()) {
        u.m_UpdateFirmwareErrorMsg.SetError(code, kPiLocation, text);
    }
    u.IncProgress(u.m_CompleteProgress, text);
    return Outcome::Failed;
}

bool PartWalker::RetryValues(const FirmwarePart& part, int32& retryCount, double& sleepTime)
{
    ParamExchange values(part.Parameters());
    retryCount = values.ExtractParameterInt("FP_RetryCount", 0, 0, std::numeric_limits<int32_t>::max(),
                                            u.m_UpdateFirmwareErrorMsg);
    sleepTime = values.ExtractParameterDbl("FP_SleepTime", 0.0, 0.0, std::numeric_limits<double>::max(),
                                           u.m_UpdateFirmwareErrorMsg);
    return !u.m_UpdateFirmwareErrorMsg.HasError();
}

PartWalker::Outcome PartWalker::Retried(const FirmwarePart& part, const char* name,
                                        const std::function<ERR_CODE()>& action, const char* failText,
                                        ERR_CODE hardCode, const char* hardText, const std::function<void()>& before)
{
    int32 retryCount = 0;
    double sleepTime = 0.0;
    if (!RetryValues(part, retryCount, sleepTime)) {
        return Fail(failText);
    }
    for (int32 retries = 0;; ++retries) {
        if (before) {
            before();
        }
        const ERR_CODE r = action();
        if (r == ERR_NOERROR) {
            return Outcome::Next;
        }
        if (hardText && r == hardCode) {
            return Fail(hardText);
        }
        if (retries == retryCount || u.IsStopRequested()) {
            return Fail(failText);
        }
        u.m_UpdateFirmwareErrorMsg.Clear();
        u.Log(SENSORLOG_MIDDLE, XJLOG_WARNING, kPiLocation,
              "%s returned %d, ignore error, %d. retry after sleeping %.3f ms", name, int(r), int(retries + 1),
              sleepTime);
        u.ExtendUpdateDuration(sleepTime);
        u.SleepWithProgress(sleepTime);
    }
}

ERR_CODE PartWalker::SendDirect(ParamExchange& params)
{
    XJAutoLock turn(u.m_Sensor.m_UpdateCommandLock);
    XJAutoLock lock(u.m_SensorCommandCS);
    const ERR_CODE r = u.m_Sensor.SensorCommand(params);
    if (r != ERR_NOERROR) {
        u.m_UpdateFirmwareErrorMsg.Move(u.m_Sensor.m_SensorErrorMsg);
        if (!u.m_UpdateFirmwareErrorMsg.HasError()) {
            const ParamExchange::Entry* command = params.FindParameter("S_Command", ParamExchange::STRING);
            XJStringA text;
            text.Format("Sensor command %s returned %d", command ? command->m_StringValue.c_str() : "", int(r));
            u.m_UpdateFirmwareErrorMsg.SetError(r, kPiLocation, text);
        }
    }
    return r;
}

PartWalker::Outcome PartWalker::Step(FirmwarePart& part)
{
    const XJStringA comment = part.GetComment();
    auto logStep = [&](const char* format) {
        u.Log(SENSORLOG_MIDDLE, XJLOG_TRACE, kPiLocation, format, comment.c_str());
    };
    std::string name;
    switch (part.GetType()) {
    case FirmwarePart::ZKBUS_READ_CONFIG_PARAMETER:
        logStep("ZKBUS_READ_CONFIG_PARAMETER, calling GetConfigParameter, comment= %s");
        return ReadConfigParameter(part);
    case FirmwarePart::ZKBUS_WRITE_CONFIG_PARAMETER:
        logStep("ZKBUS_WRITE_CONFIG_PARAMETER, calling SetConfigParameter, comment= %s");
        if (u.SetConfigParameter(part) != ERR_NOERROR) {
            return Fail("Update failed (at SetConfigParameter)");
        }
        return Outcome::Next;
    case FirmwarePart::ZKBUS_CHECK_DIAGNOSTIC_INFO:
        logStep("ZKBUS_CHECK_DIAGNOSTIC_INFO, calling CheckDiagnosticInfo, comment= %s");
        return Retried(
            part, "CheckDiagnosticInfo", [&] { return u.CheckDiagnosticInfo(part); },
            "Update failed (at CheckDiagnosticInfo)", ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND,
            "Update failed (diagnostic info does not match)");
    case FirmwarePart::ZKBUS_FUNCTION: {
        logStep("ZKBUS_FUNCTION, calling ProcessFunction, comment= %s");
        if (u.ProcessFunction(part) != ERR_NOERROR) {
            return Fail("Update failed (at ProcessFunction)");
        }
        int32 retryCount = 0;
        double sleepTime = 0.0;
        if (!RetryValues(part, retryCount, sleepTime)) {
            return Fail("Update failed (at ProcessFunction)");
        }
        u.SleepWithProgress(sleepTime);
        return Outcome::Next;
    }
    case FirmwarePart::ZKBUS_DPV1_READ:
        logStep("ZKBUS_DPV1_READ, calling DPV1Read, comment= %s");
        if (!Variable(part, name)) {
            return Fail("Update failed (no result variable at ZKBUS_DPV1_READ specified)");
        }
        if (Retried(
                part, "DPV1Read", [&] { return u.DPV1Read(part); }, "Update failed (at DPV1Read)") != Outcome::Next) {
            return Outcome::Failed;
        }
        m_Variables[name] = piBytes(piStringParameter(part, "FA_BlockData"));
        return Outcome::Next;
    case FirmwarePart::ZKBUS_CODE_BURN:
        logStep("ZKBUS_CODE_BURN, calling CodeBurn, comment= %s");
        return CodeBurnStep(part);
    case FirmwarePart::ZKBUS_CODE_READ:
        logStep("ZKBUS_CODE_READ, calling (Start)CodeRead, comment= %s");
        return CodeReadStep(part);
    case FirmwarePart::ZKBUS_DPV1_WRITE:
        logStep("ZKBUS_DPV1_WRITE, calling DPV1Write, comment= %s");
        return DPV1WriteStep(part);
    case FirmwarePart::ZKBUS_CHECK_FIRMWARE_VERSION:
        logStep("ZKBUS_CHECK_FIRMWARE_VERSION, calling CheckFirmwareVersion, comment= %s");
        return Retried(
            part, "CheckFirmwareVersion", [&] { return u.CheckFirmwareVersion(part); },
            "Update failed (at CheckFirmwareVersion)", ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND,
            "Update failed (expected firmware version does not match)");
    case FirmwarePart::ZKBUS_READ_CONFIG_DESCRIPTION: {
        logStep("ZKBUS_READ_CONFIG_DESCRIPTION, calling ReadConfigDescription, comment= %s");
        if (!Variable(part, name)) {
            return Fail("Update failed (no result variable at ZKBUS_READ_CONFIG_DESCRIPTION specified)");
        }
        const ParamExchange::Entry* answer = nullptr;
        if (u.ReadConfigDescription(part) != ERR_NOERROR ||
            !(answer = part.Parameters().FindParameter("FA_ConfigDescription", ParamExchange::STRING))) {
            return Fail("Update failed (at ReadConfigDescription)");
        }
        m_Variables[name] = piBytes(answer->m_StringValue);
        return Outcome::Next;
    }
    case FirmwarePart::ZKBUS_WRITE_CONFIG_DESCRIPTION: {
        logStep("ZKBUS_WRITE_CONFIG_DESCRIPTION, calling WriteConfigDescription, comment= %s");
        if (!Variable(part, name)) {
            return Fail("Update failed (no result variable at ZKBUS_WRITE_CONFIG_DESCRIPTION specified)");
        }
        const auto it = m_Variables.find(name);
        if (it == m_Variables.end()) {
            return Fail("Update failed (data variable not found at ZKBUS_WRITE_CONFIG_DESCRIPTION)");
        }
        part.Parameters().SetParameter("FP_ConfigParameter", XJStringA(it->second.data(), int(it->second.size())),
                                       true);
        const double before = u.UpdateDuration();
        const ERR_CODE written = u.WriteConfigDescription(part);
        m_Accounted[m_Index] = part.GetWriteDuration() + (u.UpdateDuration() - before);
        if (written != ERR_NOERROR) {
            return Fail("Update failed (at WriteConfigDescription)");
        }
        return Outcome::Next;
    }
    case FirmwarePart::APPLY_LOCAL_BAUDRATE:
        logStep("APPLY_LOCAL_BAUDRATE, calling ApplyBaudrate, comment= %s");
        if (u.ApplyBaudrate(part) != ERR_NOERROR) {
            return Fail("Update failed (at ApplyBaudrate)");
        }
        return Outcome::Next;
    case FirmwarePart::GUI_PROMPT:
        logStep("GUI_PROMPT, calling GUIPrompt, comment= %s");
        return GuiPromptStep(part);
    case FirmwarePart::ZKBUS_READ_ALL_BLOCKS:
        logStep("SENSOR_ON_ZKBUS/SENSOR_KH0486 (ZKBUS_READ_ALL_BLOCKS), calling ReadAllBlocks, comment= %s");
        return ReadAllBlocksStep(part);
    case FirmwarePart::ZKBUS_FDL_STATUS:
        logStep("ZKBUS_FDL_STATUS, calling sensor command FDL_Status, comment= %s");
        return FdlStatusStep(part);
    case FirmwarePart::Capa_Eth_EraseFlash: {
        logStep("Capa_Eth_EraseFlash, calling sensor command EraseCapaEth, comment= %s");
        u.IncProgress(0.0, "Erasing flash");
        const double eraseDuration = part.GetEraseDuration();
        const Outcome outcome = Retried(
            part, "EraseCapaEth", [&] { return u.EraseCapaEth(part); }, "Update failed (at EraseCapaEth)",
            ERR_SENSOR_ANSWER_ERROR, "Update failed (sensor returned error)", [&] { u.StartAsyncWait(eraseDuration); });
        // The wait ends with the erase: run on, it would push a finished
        // update's bar back below 1 and the later steps' bar ahead of them.
        u.StartAsyncWait(0.0);
        for (int i = 0; i < 200; ++i) {
            const int state = u.m_AsyncWaitThread.GetState();
            if (state != XJThread::kStateStarting && state != XJThread::kStateRunning) {
                break;
            }
            SleepMs(5.0);
        }
        return outcome;
    }
    case FirmwarePart::Capa_Eth_WebPageFAT:
        logStep("Capa_Eth_WebPageFAT, calling sensor command UpdateCapaEth, comment= %s");
        return CapaEthStep(part, "Writing weppage FAT");
    case FirmwarePart::Capa_Eth_WebPageData:
        logStep("Capa_Eth_WebPageData, calling sensor command UpdateCapaEth, comment= %s");
        return CapaEthStep(part, "Writing weppage data");
    case FirmwarePart::Capa_Eth_SW:
        logStep("Capa_Eth_SW, calling sensor command UpdateCapaEth, comment= %s");
        return CapaEthStep(part, "Writing ethernet software");
    case FirmwarePart::Capa_Eth_FW:
        logStep("Capa_Eth_FW, calling sensor command UpdateCapaEth, comment= %s");
        return CapaEthStep(part, "Writing firmware");
    case FirmwarePart::Capa_Eth_Command:
        logStep("Capa_Eth_Command, calling sensor command UpdateCapaEth, comment= %s");
        return CapaEthCommandStep(part);
    default:
        // Memory images belong to the other sequences.
        return Outcome::Next;
    }
}

PartWalker::Outcome PartWalker::ReadConfigParameter(FirmwarePart& part)
{
    std::string name;
    if (!Variable(part, name)) {
        return Fail("Update failed (no result variable at ZKBUS_READ_CONFIG_PARAMETER specified)");
    }
    if (u.GetConfigParameter(part) != ERR_NOERROR) {
        return Fail("Update failed (at GetConfigParameter)");
    }
    const XJStringA value = piStringParameter(part, "FA_ConfigParameter");
    // Unsigned parameters keep their 32 bits.
    m_Variables[name] = piInt32Bytes(int32(uint32(std::strtoll(value.c_str(), nullptr, 10))));
    return Outcome::Next;
}

PartWalker::Outcome PartWalker::CodeBurnStep(FirmwarePart& part)
{
    std::string name;
    if (Variable(part, name)) {
        const auto it = m_Variables.find(name);
        if (it == m_Variables.end()) {
            return Fail("Update failed (data not found at ZKBUS_CODE_BURN)");
        }
        // The code comes from the variable: cut it as the file reader cuts
        // code given in the file.
        const ParamExchange::Entry* lengthEntry =
            part.Parameters().FindParameter("FP_BlockLength", ParamExchange::INT32);
        const int32 blockLength = lengthEntry ? lengthEntry->GetInt() : 0;
        if (blockLength < 1 || blockLength > 242) {
            return Fail("Update failed (invalid block length at CodeBurn)");
        }
        std::vector<FirmwarePart::Block>& blocks = part.MutableBlocks();
        blocks.clear();
        const std::string& code = it->second;
        for (size_t off = 0; off < code.size(); off += size_t(blockLength)) {
            FirmwarePart::Block b;
            b.data = piInt32Bytes(int32(off)) + code.substr(off, size_t(blockLength));
            b.length = uint32(b.data.size());
            blocks.push_back(std::move(b));
        }
        const ParamExchange::Entry* sleepEntry =
            part.Parameters().FindParameter("FP_SleepAfterBlock", ParamExchange::DOUBLE);
        const double sleepAfterBlock = sleepEntry ? sleepEntry->GetDouble() : 0.0;
        const double written = double(blocks.size()) * sleepAfterBlock;
        u.ExtendUpdateDuration(written - part.GetWriteDuration());
        m_Accounted[m_Index] = written;
    }
    int32 startAddress = 0;
    if (!piOperand(m_Variables, piStringParameter(part, "FP_StartAddressName"), startAddress)) {
        return Fail("Update failed (start address not found at ZKBUS_CODE_BURN)");
    }
    for (FirmwarePart::Block& block : part.MutableBlocks()) {
        if (block.data.size() > 3) {
            const std::string placed = piInt32Bytes(int32(uint32(piInt32Of(block.data)) + uint32(startAddress)));
            block.data.replace(0, 4, placed);
        }
    }
    return Retried(
        part, "CodeBurn", [&] { return u.CodeBurn(part); }, "Update failed (at CodeBurn)");
}

PartWalker::Outcome PartWalker::CodeReadStep(FirmwarePart& part)
{
    int32 startAddress = 0;
    if (!piOperand(m_Variables, piStringParameter(part, "FP_StartAddressName"), startAddress)) {
        return Fail("Update failed (start address not found at ZKBUS_CODE_READ)");
    }
    part.Parameters().SetParameter("FP_StartAddress", startAddress, true);
    if (!part.Parameters().FindParameter("FP_ReadLength")) {
        int32 readLength = 0;
        if (!piOperand(m_Variables, piStringParameter(part, "FP_ReadLengthName"), readLength)) {
            return Fail("Update failed (read length not found at ZKBUS_CODE_READ)");
        }
        part.Parameters().SetParameter("FP_ReadLength", readLength, true);
    }
    std::string name;
    const bool intoVariable = Variable(part, name);
    if (intoVariable) {
        part.Parameters().RemoveParameter("FP_Data");
    }
    if (u.StartCodeRead(part) != ERR_NOERROR) {
        return Fail("Update failed (at starting CodeRead)");
    }
    if (u.CodeRead(part) == ERR_NOERROR) {
        if (intoVariable) {
            m_Variables[name] = piBytes(piStringParameter(part, "FA_ReadData"));
        }
        return Outcome::Next;
    }
    ErrorMsgNoError ignored;
    const int32 retryCount =
        part.Parameters().ExtractParameterInt("FP_RetryCount", 0, 0, std::numeric_limits<int32_t>::max(), ignored);
    if (m_Restarts < retryCount && !u.IsStopRequested()) {
        u.m_UpdateFirmwareErrorMsg.Clear();
        u.IncProgress(-1.0, "Update failed (at CodeRead), retry...");
        ++m_Restarts;
        return Outcome::Restart;
    }
    return Fail("Update failed (at CodeRead)");
}

PartWalker::Outcome PartWalker::DPV1WriteStep(FirmwarePart& part)
{
    std::string name;
    if (Variable(part, name)) {
        const auto it = m_Variables.find(name);
        if (it == m_Variables.end()) {
            return Fail("Update failed (data not found at ZKBUS_DPV1_WRITE)");
        }
        part.Parameters().SetParameter("FP_Data", XJStringA(it->second.data(), int(it->second.size())), true);
        part.Parameters().SetParameter("FP_BlockLength", int32_t(it->second.size()), true);
    }
    return Retried(
        part, "DPV1Write", [&] { return u.DPV1Write(part); }, "Update failed (at DPV1Write)");
}

PartWalker::Outcome PartWalker::GuiPromptStep(FirmwarePart& part)
{
    if (!u.ShowGuiPrompt(part.GetData().c_str())) {
        // The updater is being deleted.
        return Fail("Update failed (update stopped)", ERR_FUNCTION_NOT_SUPPORTED);
    }
    const XJStringA state = piStringParameter(part, "FP_SensorStateAfterAction");
    if (!state.IsEmpty()) {
        ParamExchange defaults{XJStringA("Use_Defaults")};
        defaults.SetParameter("CP_BootloaderActive", int32_t(state.CompareNoCase("bootloader") == 0 ? 1 : 0), true);
        if (SendDirect(defaults) != ERR_NOERROR) {
            return Fail("Update failed (Use_Defaults failed at GUI_PROMPT)");
        }
    }
    int32 retryCount = 0;
    double sleepTime = 0.0;
    if (!RetryValues(part, retryCount, sleepTime)) {
        return Fail("Update failed (Use_Defaults failed at GUI_PROMPT)");
    }
    u.SleepWithProgress(sleepTime);
    return Outcome::Next;
}

PartWalker::Outcome PartWalker::ReadAllBlocksStep(FirmwarePart& part)
{
    std::string name;
    if (!Variable(part, name)) {
        return Fail("Update failed (no result variable at ZKBUS_READ_ALL_BLOCKS specified)");
    }
    const Outcome outcome = Retried(
        part, "ReadAllBlocks",
        [&] {
            ParamExchange params{XJStringA("Read_AllBlocks")};
            params.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
            return SendDirect(params);
        },
        "Update failed (at ReadAllBlocks)");
    if (outcome == Outcome::Next) {
        m_Variables[name] = std::string();
    }
    return outcome;
}

PartWalker::Outcome PartWalker::FdlStatusStep(FirmwarePart& part)
{
    std::string name;
    if (!Variable(part, name)) {
        return Fail("Update failed (no result variable at ZKBUS_FDL_STATUS specified)");
    }
    ParamExchange setting{XJStringA("Get_DrvSetting")};
    if (SendDirect(setting) != ERR_NOERROR) {
        return Fail("Update failed (Get_DrvSetting failed at ZKBUS_FDL_STATUS)");
    }
    ErrorMsgNoError ignored;
    const int32 address = setting.ExtractParameterInt("IA_SensorAddress", 0, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max(), ignored);
    int32 answered = 0;
    const Outcome outcome = Retried(
        part, "FDL_Status",
        [&] {
            ParamExchange params{XJStringA("FDL_Status")};
            params.SetParameter("SP_SensorAddress", address, true);
            params.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
            const ERR_CODE r = SendDirect(params);
            if (r == ERR_NOERROR) {
                answered = params.ExtractParameterInt("SA_SensorAddress", 0, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max(), ignored);
            }
            return r;
        },
        "Update failed (at FDL_Status)");
    if (outcome == Outcome::Next) {
        m_Variables[name] = piBytes(XJStringA::FormatS("%d", int(answered)));
    }
    return outcome;
}

PartWalker::Outcome PartWalker::CapaEthStep(FirmwarePart& part, const char* description)
{
    u.IncProgress(0.0, description);
    return Retried(
        part, "UpdateCapaEth", [&] { return u.UpdateCapaEth(part); }, "Update failed (at UpdateCapaEth)",
        ERR_SENSOR_ANSWER_ERROR, "Update failed (sensor returned error)");
}

PartWalker::Outcome PartWalker::CapaEthCommandStep(FirmwarePart& part)
{
    u.IncProgress(0.0, "Processing command at sensor");
    const XJStringA data = part.GetData();
    const bool restart = data.GetLength() == 1 && uint8(data.c_str()[0]) == 0x01;
    ParamExchange openParams;
    if (restart) {
        ParamExchange query{XJStringA("Get_OpenParameters")};
        if (SendDirect(query) != ERR_NOERROR) {
            return Fail("Update failed (Get_OpenParameters failed at Capa_Eth_Command)");
        }
        openParams = query;
        openParams.RemoveParameter("S_Command");
        openParams.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
        openParams.SetParameter("CP_IgnoreLoggingSensorInformation", int32_t(1), true);
        u.m_Sensor.SetInterfaceCloseExpected(2, true);
    }
    const ERR_CODE sent = u.UpdateCapaEth(part);
    if (sent != ERR_NOERROR) {
        // The controller restarts on this command and may take its answer
        // with it; any other failure ends the update.
        if (!restart || sent != ERR_TIMEOUT_READING_FROM_SENSOR) {
            return Fail("Update failed (sensor returned error)");
        }
        u.Log(SENSORLOG_MIDDLE, XJLOG_WARNING, kPiLocation,
              "UpdateCapaEth returned %d at the restart command, the reopen decides", int(sent));
        u.m_UpdateFirmwareErrorMsg.Clear();
    }
    if (!restart) {
        return Outcome::Next;
    }
    {
        XJAutoLock turn(u.m_Sensor.m_UpdateCommandLock);
        XJAutoLock lock(u.m_SensorCommandCS);
        const ERR_CODE closed = u.m_Sensor.Close();
        u.m_UpdateFirmwareErrorMsg.Move(u.m_Sensor.m_SensorErrorMsg);
        if (closed != ERR_NOERROR && !u.m_UpdateFirmwareErrorMsg.HasError()) {
            u.m_UpdateFirmwareErrorMsg.SetError(closed, kPiLocation, "Closing the sensor failed");
        }
    }
    if (u.m_UpdateFirmwareErrorMsg.HasError()) {
        return Fail("Update failed (at closing sensor)");
    }
    int32 retryCount = 0;
    double sleepTime = 0.0;
    if (!RetryValues(part, retryCount, sleepTime)) {
        return Fail("Update failed (at ZKSensor::Open)");
    }
    u.ExtendUpdateDuration(sleepTime);
    u.SleepWithProgress(sleepTime);
    return Retried(
        part, "ZKSensor::Open",
        [&] {
            XJAutoLock turn(u.m_Sensor.m_UpdateCommandLock);
            XJAutoLock lock(u.m_SensorCommandCS);
            ParamExchange params(openParams);
            const ERR_CODE r = u.m_Sensor.Open(params);
            u.m_UpdateFirmwareErrorMsg.Move(u.m_Sensor.m_SensorErrorMsg);
            if (r != ERR_NOERROR && !u.m_UpdateFirmwareErrorMsg.HasError()) {
                u.m_UpdateFirmwareErrorMsg.SetError(r, kPiLocation, "Opening the sensor failed");
            }
            return r;
        },
        "Update failed (at ZKSensor::Open)");
}

}  // namespace

void UpdateFirmware::RunPartInterpreter()
{
    PartWalker(*this).Run();
}

ERR_CODE UpdateFirmware::ProcessFunction(FirmwarePart& part)
{
    static const char* const kLocation = "UpdateFirmware::ProcessFunction";
    const XJStringA function = part.GetData();
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, function= %s", static_cast<void*>(this),
        function.c_str());
    static const struct {
        const char* name;
        const char* description;
        int32 index;
    } kFunctions[] = {
        {"ResetSensor", "Reset sensor", 1},
        {"ResetBootloader", "Start bootloader", 2},
        {"ResetFirmware", "Start firmware", 4},
        {"ResetBaudrate", "Set sensor baudrate", 8},
    };
    for (const auto& f : kFunctions) {
        if (function.CompareBinary(XJStringA(f.name)) != 0) {
            continue;
        }
        IncProgress(0.0, f.description);
        ParamExchange localParams{XJStringA("Process_Function")};
        localParams.SetParameter("SP_CommandIndex", f.index, true);
        if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
            return r;
        }
        Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
        return VerifyNoUpdateError();
    }
    return m_UpdateFirmwareErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                             "Specified function not supported.");
}
