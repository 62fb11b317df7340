// Base of the interfaces to sensors attached directly by USB: which of the
// present devices is used (its instance number among the devices of one
// device-interface class), which interface of it, and its two endpoints.
#pragma once

#include "Src/Interfaces/HWInterface.h"

#include <atomic>

class HWUSBBase : public HWInterface {
public:
    // States of m_CancelHugeReadOperation.
    static constexpr int32 kCancelNone = 0;
    // The read buffers were made smaller; reads of the old size may still run.
    static constexpr int32 kCancelAfterAnswer = 1;
    // An answer was finished: the next read cycle aborts the large reads.
    static constexpr int32 kCancelNow = 2;

    HWUSBBase(HWSensorHooks* owner, XJLogFileList& ownerLogs);
    ~HWUSBBase() override;

    // Takes the device instance, endpoints and interface index, applies
    // the interface parameters, then sets the open flag.
    int OpenInterface(ParamExchange& paramIn) override;
    int ApplyHWParams(ParamExchange& params) override;
    int ReadAnswerDone() override;

    // Aborts the reads running on the IN pipe.
    virtual bool CancelOperation() = 0;

    int32 GetInstanceNbr() const { return m_InstanceNbr; }
    int32 GetInEndpoint() const { return m_InEndpoint; }
    int32 GetOutEndpoint() const { return m_OutEndpoint; }
    int32 GetInterfaceNbr() const { return m_InterfaceNbr; }
    int32 GetCancelHugeReadOperation() const { return m_CancelHugeReadOperation.load(); }

protected:
    // Written by caller threads, read by the read thread.
    std::atomic<int32> m_CancelHugeReadOperation{kCancelNone};
    // Index among the present devices of the interface class.
    int32 m_InstanceNbr = 0;
    // Endpoint addresses (IN with bit 0x80); -1 none.
    int32 m_InEndpoint = -1;
    int32 m_OutEndpoint = -1;
    // Associated interface; -1 the device's own.
    int32 m_InterfaceNbr = -1;
};
