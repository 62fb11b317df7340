// The replay harness links the replay worker without the live workers (they
// need the driver and the program's widgets), but the workers' one
// meta-object file names them all: their members are empty here, and no
// live worker is ever made.
#include "DAQ/daqworkersensor.h"

DAQWorkerSensor::~DAQWorkerSensor() = default;
void DAQWorkerSensor::addCommandGenericToPipeline(QString) {}
void DAQWorkerSensor::addNivoraCommandToCmdPipeline(QVariantMap, QString, QString) {}
void DAQWorkerSensor::prepareWork() {}
void DAQWorkerSensor::doWork() {}
void DAQWorkerSensor::waitAfterWork() {}
void DAQWorkerSensor::finishWork() {}
int DAQWorkerSensor::readSensorData(double*, QString*)
{
    return 0;
}
void DAQWorkerSensor::fillSignalSample(SignalSample&, int, int, double&) {}
int DAQWorkerSensor::calcSampleCount()
{
    return 0;
}
void DAQWorkerVideoSensor::waitAfterWork() {}
int DAQWorkerVideoSensor::readSensorData(double*, QString*)
{
    return 0;
}
void DAQWorkerVideoSensor::fillSignalSample(SignalSample&, int, int, double&) {}
int DAQWorkerVideoSensor::calcSampleCount()
{
    return 0;
}
void DAQWorkerLPA::prepareWork() {}
void DAQWorkerLPA::finishWork() {}
void DAQWorkerLPA::fillSignalSample(SignalSample&, int, int, double&) {}
DAQWorkerBIJ::~DAQWorkerBIJ() = default;
void DAQWorkerBIJ::doWork() {}
void DAQWorkerBIJ::finishWork() {}
void DAQWorkerBIJ::onStartLoopMaintenance(QString, int) {}
void DAQWorkerBIJ::onStopLoopMaintenance() {}
