// A file descriptor that mirrors an event for callers outside the driver: a
// C program waits on it with poll() or select(). It is readable while the
// event is set and not readable while it is reset; reading it changes
// nothing. The driver's own waits keep using the event.
#pragma once

#include "Platform/PlatformEvent.h"

namespace Platform {

// The event's descriptor, made on first use and closed with the event; -1
// (last error set) when none can be made.
int GetEventDescriptor(EventHandle event);

}  // namespace Platform
