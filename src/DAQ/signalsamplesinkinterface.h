// Pages that are sinks of the signal chain answer a cast by the interface's
// name; declared once for all of them.
#pragma once

#include "DAQ/xjdatabuffer.h"

#include <QObject>

Q_DECLARE_INTERFACE(SignalSampleSink, "SignalSampleSink")
