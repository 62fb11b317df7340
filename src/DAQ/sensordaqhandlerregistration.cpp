// Every managed connection gets its acquisition stream from here.
#include "DAQ/sensordaqhandler.h"
#include "General/ManagedSensorInstance.h"

namespace {

const bool registered = []() {
    ManagedSensorInstance::registerStreamMaker(
        std::type_index(typeid(SignalOutputStream)),
        [](ManagedSensorInstance* instance, const QString& filePaths, int replaySpeed) -> SensorService* {
            return new SensorDAQHandler(instance, filePaths, replaySpeed);
        });
    return true;
}();

}  // namespace
