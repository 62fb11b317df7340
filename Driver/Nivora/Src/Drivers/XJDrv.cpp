/*
 * Gives the device drivers their common base: default read-cycle steps that do nothing and report
 * no data, so that a subclass overrides just those it needs, and log calls that go to the driver's
 * own log list. The constructor marks the object valid and the destructor marks it destroyed. The
 * log calls and the log-file changes test that mark first and return without effect once it is
 * gone.
 */
#include "Src/Drivers/XJDrv.h"

XJDrv::XJDrv(XJLogFileList& logList)
    : m_LogList(logList), m_State(kStateValid), m_ErrorMsg(&m_LogList), m_MasterSlave(false)
{
    m_LogList.SetLogTypeName(kLogType, kLogTypeName);
    m_ErrorMsg.m_DuplicateMode = ERRMSG_KEEP_FIRST;
    m_ErrorMsg.m_pOwnerLock = &m_ErrorLock;
    m_LogList.Log(kLogType, XJLOG_TRACE, "XJDrv::XJDrv", "this= %lpPtr", static_cast<void*>(this));
}

XJDrv::~XJDrv()
{
    m_ErrorMsg.RemoveErrLogFile(&m_LogList);
    // From here IsValid is false, so the log methods return before they reach the list that is
    // emptied below.
    m_State.store(kStateDestroyed);
    m_ErrorMsg.m_pOwnerLock = nullptr;
    m_LogList.RemoveAll();
}

void XJDrv::AddDrvLogFile(XJLogFileList& list, bool typeNameOnly)
{
    if (!IsValid(this)) {
        return;
    }
    list.SetLogTypeName(kLogType, kLogTypeName);
    if (typeNameOnly) {
        return;
    }
    m_LogList.AddLogFiles(list);
    m_ErrorMsg.AddErrLogFile(&list);
    m_LogList.Log(kLogType, XJLOG_TRACE, "XJDrv::AddDrvLogFile", "this= %lpPtr, files= %d", static_cast<void*>(this),
                  list.GetCount());
}

void XJDrv::RemoveDrvLogFile(XJLogFileList& list)
{
    if (!IsValid(this)) {
        return;
    }
    m_ErrorMsg.RemoveErrLogFile(&list);
    m_LogList.RemoveLogFiles(list);
}

bool XJDrv::PreReadData()
{
    return IsValid(this);
}

void XJDrv::ReadData() {}

void XJDrv::CheckError(ErrorMsg& /*out*/) {}

const uint8* XJDrv::GetReceivedData(int /*channel*/, size_t& len, double& /*timestamp*/)
{
    len = 0;
    return nullptr;
}

void XJDrv::SlaveDataExpected(bool /*expected*/) {}

void XJDrv::ReadDataDone() {}

void XJDrv::DrvLog(unsigned level, const char* location, const char* format, ...)
{
    if (!IsValid(this)) {
        return;
    }
    va_list args;
    va_start(args, format);
    m_LogList.LogV(kLogType, level, location, format, args);
    va_end(args);
}

void XJDrv::DrvLogV(unsigned level, const char* location, const char* format, va_list args)
{
    if (!IsValid(this)) {
        return;
    }
    m_LogList.LogV(kLogType, level, location, format, args);
}

void XJDrv::DrvLogText(unsigned level, const char* location, const char* text)
{
    if (!IsValid(this)) {
        return;
    }
    m_LogList.Log(kLogType, level, location, XJStringA(text ? text : ""));
}

void XJDrv::DrvLogData(unsigned level, const char* location, const char* tag, int count, const void* data)
{
    // The level is tested up front, so a dump that no log wants costs no more than this check.
    if (!IsValid(this) || !m_LogList.IsLogging(kLogType, level)) {
        return;
    }
    m_LogList.LogData(kLogType, level, location, tag, count, data);
}
