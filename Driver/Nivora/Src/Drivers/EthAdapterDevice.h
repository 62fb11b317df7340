// What the Ethernet interface adapter driver needs of the adapter's own
// sensor object (EthAdapterQJ8662): the driver opens it over TCP/IP as a
// plain interface, sends every adapter operation to it as a sensor command
// and takes the adapter's 16-bit data words out of its data interface.
//
// The adapter's sensor class implements these operations (most of them it
// already has from the sensor base); the driver holds it only through this
// class, so that it builds and is tested without the sensor core.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Base/XJLogFile.h"
#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <atomic>
#include <vector>

class QJ8662_EthDrv;

class EthAdapterDevice {
public:
    // Sensor type code of the adapter's own device object.
    static constexpr int32 kSensorType = 52;

    // Deleting an adapter object also closes what it still holds open.
    virtual ~EthAdapterDevice() = default;

    // One command cycle for the S_Command in params; answers (SA_, IA_) are
    // added to params. 0 or a negative error code; the text stays in the
    // sensor error until GetError.
    virtual int32 SensorCommand(ParamExchange& params) = 0;
    // Opens the object with IP_Interface and the interface parameters.
    virtual int32 Open(ParamExchange& params) = 0;
    virtual int32 Close() = 0;
    // The pending error code and text (pending errors collected first),
    // then cleared; 0 and an empty text when there is none.
    virtual int32 GetError(XJStringA& text) = 0;
    virtual void AddSensorLogFile(XJLogFileList& list) = 0;
    virtual void RemoveSensorLogFile(XJLogFileList& list) = 0;

    // All unread bytes of the data interface, rounded down to an even count,
    // as one word per two bytes; raw is sized to the words taken. Returns
    // the receive time of the last of them (ms since 1970 UTC).
    virtual double MoveDataFromInterface(std::vector<uint16>& raw) = 0;
    // Data rate given by the latch source of adapter channel 0..7, and of
    // the digital inputs; -1.0 when none applies.
    virtual double GetDatarateOfLatchSrc(int32 channel) = 0;
    virtual double GetDatarateOfLatchSrc() = 0;

    // The sensor error; its owner lock is the error's lock.
    virtual ErrorMsg& SensorError() = 0;

    // The driver that owns this object, set once the object is open; the
    // object reads the data rates of the driver's channels through it.
    std::atomic<QJ8662_EthDrv*> m_QJ8662EthDrv{nullptr};
};
