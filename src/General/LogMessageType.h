// The kind of every status message of the program: whether it is logged, at
// which level, whether it is collected for the status log window, and its
// display priority (the numeric order).
#pragma once

#include <QMetaType>

enum LogMessageType {
    LogStatus = 0,
    LogInfo = 1,
    LogWarning = 2,
    LogError = 3,
    LogCritical = 4,
};
Q_DECLARE_METATYPE(LogMessageType)
