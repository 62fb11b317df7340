/*
 * Keeps which USB device, endpoints and interface a sensor uses, and reports them back as output
 * parameters. Opening reads the four values, stores them, runs the virtual ApplyHWParams on a copy
 * of the caller's parameters and ends in the base class's open. ReadAnswerDone works apart from
 * that: it moves on the cancel state that a later read cycle acts on.
 */
#include "Src/Interfaces/HWUSBBase.h"

HWUSBBase::HWUSBBase(HWSensorHooks* owner, XJLogFileList& ownerLogs) : HWInterface(owner, ownerLogs) {}

HWUSBBase::~HWUSBBase() = default;

int HWUSBBase::OpenInterface(ParamExchange& paramIn)
{
    static const char* const kLocation = "HWUSBBase::OpenInterface";
    // All four are read before any is kept, so a refused open changes nothing.
    int32_t instanceNbr = 0;
    int32_t inEndpoint = -1;
    int32_t outEndpoint = -1;
    int32_t interfaceNbr = -1;
    CHECK_HARDWARE_ERROR(
        paramIn.ExtractParameter("IP_DeviceInstance", instanceNbr, 0, 255, m_HWErrorMsgMain, false);
        paramIn.ExtractParameter("CP_InEndpoint", inEndpoint, -1, 255, m_HWErrorMsgMain, false);
        paramIn.ExtractParameter("CP_OutEndpoint", outEndpoint, -1, 255, m_HWErrorMsgMain, false);
        paramIn.ExtractParameter("CP_InterfaceIndex0", interfaceNbr, -1, 255, m_HWErrorMsgMain, false));
    m_InstanceNbr = instanceNbr;
    m_InEndpoint = inEndpoint;
    m_OutEndpoint = outEndpoint;
    m_InterfaceNbr = interfaceNbr;
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation,
          "m_InstanceNbr= %d, m_InEndpoint= %d, m_OutEndpoint= %d, m_InterfaceNbr= %d", m_InstanceNbr, m_InEndpoint,
          m_OutEndpoint, m_InterfaceNbr);
    // The caller's parameters get their output values from the sensor
    // core's own ApplyHWParams call later.
    ParamExchange applied(paramIn);
    CHECK_HARDWARE_ERROR(ApplyHWParams(applied));
    // Comes last because it sets the open flag: an error in the steps above returns before the
    // interface counts as open.
    return HWInterface::OpenInterface(paramIn);
}

int HWUSBBase::ApplyHWParams(ParamExchange& params)
{
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWUSBBase::ApplyHWParams", "Enter, this= %lpPtr", this);
    params.SetParameter("IO_DeviceInstance", int32_t(m_InstanceNbr), true);
    params.SetParameter("CO_InEndpoint", int32_t(m_InEndpoint), true);
    params.SetParameter("CO_OutEndpoint", int32_t(m_OutEndpoint), true);
    params.SetParameter("CO_InterfaceIndex0", int32_t(m_InterfaceNbr), true);
    return HWInterface::ApplyHWParams(params);
}

int HWUSBBase::ReadAnswerDone()
{
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWUSBBase::ReadAnswerDone", "Enter, this= %lpPtr, m_CancelHugeReadOperation= %d",
          this, m_CancelHugeReadOperation.load());
    int32 expected = kCancelAfterAnswer;
    // Only a waiting cancel is moved on: state 1 becomes 2, while 0 and 2 stay as they are. A
    // plain store would abort the running reads after each answer, even when no buffer had been
    // made smaller. The atomic exchange also keeps a state that another thread sets at the same
    // moment.
    m_CancelHugeReadOperation.compare_exchange_strong(expected, kCancelNow);
    return VerifyNoHWError();
}
