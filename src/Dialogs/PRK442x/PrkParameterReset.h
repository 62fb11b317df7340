// The parameter reset of the PRK rangefinder pages: "Reset_Parameters" until
// the sensor takes it (at most six tries, 100 ms apart), then "Get_Info"
// every 30 ms until the sensor, restarted, answers a version again.
#pragma once

#include "General/DriverCall.h"
#include "General/WidgetHelp.h"

#include <QLoggingCategory>
#include <QString>

namespace PrkParameterReset {

constexpr int kMaxRetries = 5;
constexpr int kVersionPolls = 150;

// True once the sensor answered a version after a reset it took. special is
// read on every try: the page may lose its sensor while a call waits.
// retryCount counts the retries logged so far; the caller clears it.
template <class Special>
bool Run(Special*& special, int& retryCount, int preparation)
{
    bool reset = false;
    while (special) {
        DriverCall::pause(100);
        const int result =
            DriverCall::run([&]() { return special->sensorCommand(QStringLiteral("Reset_Parameters"), preparation); });
        qCInfo(lcConfiguration).noquote() << QStringLiteral("sendCommand(Reset_Parameters)->%1").arg(result);
        if (result == 0) {
            reset = true;
            break;
        }
        if (retryCount >= kMaxRetries)
            break;
        qCInfo(lcConfiguration).noquote() << QStringLiteral("Retry Counter sending Command: %1").arg(retryCount);
        ++retryCount;
    }
    if (!reset)
        return false;
    QString version = QStringLiteral("1");
    for (int poll = 0; poll < kVersionPolls && version == QLatin1String("1") && special; ++poll) {
        DriverCall::pause(30);
        DriverCall::run([&]() {
            return special->sendCommandGetString(QStringLiteral("Get_Info"), QStringLiteral("SA_Version"), &version,
                                                 preparation);
        });
        qCInfo(lcConfiguration).noquote() << QStringLiteral("Got param %1").arg(version);
    }
    return version != QLatin1String("1");
}

}  // namespace PrkParameterReset
