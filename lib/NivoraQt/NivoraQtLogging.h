// Logging categories of the access layer.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcNivoraQtSensorInstance)
Q_DECLARE_LOGGING_CATEGORY(lcNivoraQtSensorFinder)
Q_DECLARE_LOGGING_CATEGORY(lcNivoraQtRS232Tunnel)
