#include "Support/FakeHWInterface.h"

#include "Base/XJExactTime.h"

#include <new>

namespace {

std::mutex g_ScriptLock;
std::map<std::string, std::string> g_Answers;
FakeHWInterface::Responder g_Responder;
int g_NextFail[FakeHWInterface::kStepCount] = {};
FakeHWInterface* g_Last = nullptr;
std::atomic<int> g_Live{0};
std::atomic<int> g_Made{0};

}  // namespace

FakeHWInterface::FakeHWInterface(HWSensorHooks* owner, XJLogFileList& ownerLogs) : HWInterface(owner, ownerLogs)
{
    std::lock_guard<std::mutex> lock(g_ScriptLock);
    for (int i = 0; i < kStepCount; ++i) {
        m_Fail[i] = g_NextFail[i];
    }
    g_Live.fetch_add(1);
}

FakeHWInterface::~FakeHWInterface()
{
    FakeHWInterface::Close();
    std::lock_guard<std::mutex> lock(g_ScriptLock);
    if (g_Last == this) {
        g_Last = nullptr;
    }
    g_Live.fetch_sub(1);
}

HWInterface* FakeHWInterface::Make(HWSensorHooks* owner, XJLogFileList& ownerLogs)
{
    FakeHWInterface* hw = new (std::nothrow) FakeHWInterface(owner, ownerLogs);
    std::lock_guard<std::mutex> lock(g_ScriptLock);
    g_Last = hw;
    g_Made.fetch_add(1);
    return hw;
}

void FakeHWInterface::SetResponder(Responder responder)
{
    std::lock_guard<std::mutex> lock(g_ScriptLock);
    g_Responder = std::move(responder);
}

FakeHWInterface* FakeHWInterface::Last()
{
    std::lock_guard<std::mutex> lock(g_ScriptLock);
    return g_Last;
}

int FakeHWInterface::LiveCount()
{
    return g_Live.load();
}

int FakeHWInterface::MadeCount()
{
    return g_Made.load();
}

void FakeHWInterface::FailNext(Step step, int code)
{
    std::lock_guard<std::mutex> lock(g_ScriptLock);
    g_NextFail[step] = code;
}

void FakeHWInterface::ResetScript()
{
    std::lock_guard<std::mutex> lock(g_ScriptLock);
    g_Answers.clear();
    g_Responder = nullptr;
    for (int& code : g_NextFail) {
        code = 0;
    }
}

void FakeHWInterface::AddAnswer(const std::string& command, const std::string& answer)
{
    std::lock_guard<std::mutex> lock(g_ScriptLock);
    g_Answers[command] = answer;
}

int FakeHWInterface::FailIfScripted(Step step, const char* location)
{
    if (m_Fail[step] != 0) {
        m_HWErrorMsgMain.SetError(m_Fail[step], location, "failed by the test");
    }
    return VerifyNoHWError();
}

int FakeHWInterface::OpenInterface(ParamExchange& paramIn)
{
    {
        std::lock_guard<std::mutex> lock(m_RecordLock);
        m_OpenParams = paramIn;
    }
    if (FailIfScripted(kOpen, "FakeHWInterface::OpenInterface") != 0) {
        return VerifyNoHWError();
    }
    const int result = HWInterface::OpenInterface(paramIn);
    Responder responder;
    {
        std::lock_guard<std::mutex> lock(g_ScriptLock);
        responder = g_Responder;
    }
    if (result == 0 && responder) {
        const std::string greeting = responder(std::string());
        if (!greeting.empty()) {
            Inject(greeting, GetSystemTimeMs(true));
        }
    }
    return result;
}

bool FakeHWInterface::ParametersChanged(ParamExchange& params)
{
    return m_ReportChanged.load() || HWInterface::ParametersChanged(params);
}

int FakeHWInterface::ApplyHWParams(ParamExchange& params)
{
    m_ApplyCount.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(m_RecordLock);
        m_AppliedParams = params;
    }
    if (FailIfScripted(kApplyParams, "FakeHWInterface::ApplyHWParams") != 0) {
        return VerifyNoHWError();
    }
    return HWInterface::ApplyHWParams(params);
}

int FakeHWInterface::Close()
{
    m_CloseCount.fetch_add(1);
    HWInterface::Close();
    if (m_Fail[kClose] != 0 && m_CloseCount.load() == 1) {
        m_HWErrorMsgMain.SetError(m_Fail[kClose], "FakeHWInterface::Close", "failed by the test");
    }
    return VerifyNoHWError();
}

int FakeHWInterface::SendCmdToSensor(ParamExchange& params)
{
    XJStringA command;
    if (!params.ExtractParameter("SP_CmdStr", command, m_HWErrorMsgMain, true)) {
        return VerifyNoHWError();
    }
    const std::string sent(command.c_str(), size_t(command.GetLength()));
    {
        std::lock_guard<std::mutex> lock(m_RecordLock);
        m_Sent.push_back(sent);
    }
    std::string answer;
    bool answered = false;
    Responder responder;
    {
        std::lock_guard<std::mutex> lock(g_ScriptLock);
        auto it = g_Answers.find(sent);
        if (it != g_Answers.end()) {
            answer = it->second;
            answered = true;
        }
        responder = g_Responder;
    }
    if (!answered && responder) {
        answer = responder(sent);
        answered = !answer.empty();
    }
    if (answered) {
        Inject(answer, GetSystemTimeMs(true));
    }
    return 0;
}

bool FakeHWInterface::Inject(const std::string& bytes, double receiveTime)
{
    HWSensorHooks* owner = GetOwner();
    if (!owner) {
        return false;
    }
    return owner->ProcessReadDataToRingBuffer(bytes.data(), int32(bytes.size()), this, receiveTime);
}

std::vector<std::string> FakeHWInterface::SentCommands() const
{
    std::lock_guard<std::mutex> lock(m_RecordLock);
    return m_Sent;
}

void FakeHWInterface::ClearSentCommands()
{
    std::lock_guard<std::mutex> lock(m_RecordLock);
    m_Sent.clear();
}

ParamExchange FakeHWInterface::OpenParams() const
{
    std::lock_guard<std::mutex> lock(m_RecordLock);
    return m_OpenParams;
}

ParamExchange FakeHWInterface::AppliedParams() const
{
    std::lock_guard<std::mutex> lock(m_RecordLock);
    return m_AppliedParams;
}
