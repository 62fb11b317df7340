// Event objects with manual and auto reset, waited on singly or in groups.
//
// Results and time-outs follow the Windows conventions the driver code was
// written against: time-outs in ms, kInfinite waits for ever, a wait returns
// kWaitObject0 + index, kWaitTimeout or kWaitFailed.
#pragma once

#include "Platform/XJTypes.h"

namespace Platform {

constexpr uint32 kInfinite = 0xFFFFFFFFu;
constexpr uint32 kWaitObject0 = 0;
constexpr uint32 kWaitTimeout = 258;
constexpr uint32 kWaitFailed = 0xFFFFFFFFu;
constexpr uint32 kMaximumWaitObjects = 64;

class Event;
typedef Event* EventHandle;

// Never fails for valid arguments; null on allocation failure (last error set).
EventHandle CreateEvent(bool manualReset, bool initialState);
// All return false and set the last error (ERROR_INVALID_HANDLE) for a null handle.
bool SetEvent(EventHandle event);
bool ResetEvent(EventHandle event);
bool CloseEvent(EventHandle event);
// True when the event is signalled now (does not reset an auto-reset event).
bool IsEventSet(EventHandle event);

uint32 WaitForSingleObject(EventHandle event, uint32 timeoutMs);
// waitAll = false: the lowest signalled index wins; an auto-reset event that
// satisfies the wait is reset. waitAll = true: returns kWaitObject0 once all are set.
uint32 WaitForMultipleObjects(uint32 count, const EventHandle* events, bool waitAll, uint32 timeoutMs);

}  // namespace Platform
