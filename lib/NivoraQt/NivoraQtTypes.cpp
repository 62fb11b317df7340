#include "NivoraQt/NivoraQtTypes.h"

#include "NivoraQt/SensorInfo.h"

#include <QList>

#include <mutex>

namespace NivoraQt {

void registerMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<ErrorCode>("NivoraQt::ErrorCode");
        qRegisterMetaType<SensorType>("NivoraQt::SensorType");
        qRegisterMetaType<SensorType>("SensorType");
        qRegisterMetaType<QList<SensorType>>("QList<SensorType>");
        qRegisterMetaType<QList<SensorType>>("QList<NivoraQt::SensorType>");
        qRegisterMetaType<SensorInfo>("SensorInfo");
        qRegisterMetaType<SensorInfo>("NivoraQt::SensorInfo");
        qRegisterMetaType<commandSet>("NivoraQt::commandSet");
        qRegisterMetaType<QList<commandSet>>("QList<NivoraQt::commandSet>");
        qRegisterMetaType<bool*>();
        qRegisterMetaType<int*>();
        qRegisterMetaType<double*>();
        qRegisterMetaType<QString*>();
        qRegisterMetaType<QByteArray*>();
        qRegisterMetaType<QVariant*>();
    });
}

}  // namespace NivoraQt
