// Shared value types of the sensor access layer: error codes, sensor type
// codes with their variant, interface and group bits, and the pointer meta
// types that answer reference maps carry.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>

namespace NivoraQt {

// The driver's codes unchanged (0 = no error, negative = error or warning),
// plus kProtocolFileError for a recorded protocol that cannot be opened.
using ErrorCode = int32_t;

constexpr ErrorCode kNoError = 0;
constexpr ErrorCode kFunctionNotSupported = -1;
constexpr ErrorCode kNotOpen = -3;
constexpr ErrorCode kHWCommunication = -7;
constexpr ErrorCode kNoSensorDataAvailable = -13;
constexpr ErrorCode kUnknownSensorCommand = -14;
constexpr ErrorCode kSensorAnswerError = -16;
constexpr ErrorCode kWrongParameter = -18;
constexpr ErrorCode kOverflow = -23;
constexpr ErrorCode kInstanceNotExist = -24;
constexpr ErrorCode kWarning = -26;
constexpr ErrorCode kSensorAnswerWarning = -27;
constexpr ErrorCode kProtocolFileError = -100;

// Catalogue key: driver type + variant number * 10000. 99999 is never split.
using SensorType = int32_t;

constexpr SensorType kNoSensor = 0;
constexpr SensorType kMultiSensor = 57;
constexpr SensorType kProtocolFile = 99999;

// When the answers of a command are read.
enum AnswerMode : int {
    AnswerOnSuccess = 1,
    AnswerOnSuccessOrWarning = 2,
    AnswerAlways = 3,
};

// One bit per connection kind (0 = none).
enum SensorInterface : int32_t {
    InterfaceNone = 0,
    InterfaceRS232 = 1,
    InterfaceQJ8669USB = 2,
    InterfaceEthernet = 4,
    InterfaceQJ8662PCI = 8,
    InterfaceWinUSB = 16,
    InterfaceQJ8669PCI = 32,
    InterfaceQJ8662ETH = 64,
    InterfaceProtocol = 128,
};

// One bit per sensor family (-1 = all groups, 0 = none).
enum SensorGroup : int32_t {
    GroupAny = -1,
    GroupNone = 0,
    GroupLumiTrak = 1,
    GroupLumiTrakPRK = 2,
    GroupChromaDep = 4,
    GroupFringeGauge = 8,
    GroupLumiCheck = 16,
    GroupVortiTrak = 32,
    GroupDielTrak = 64,
    GroupColor = 128,
    GroupInterfaces = 256,
    GroupSweepCheck = 512,
    GroupOther = 1024,
    GroupZKBus = 2048,
    GroupCoilProbe = 4096,
    GroupMotiProbe = 8192,
    GroupHeatGauge = 16384,
};

// The base type of a catalogue key; 99999 stays 99999.
inline SensorType baseType(SensorType type)
{
    return type == kProtocolFile ? type : type % 10000;
}

// A replayed recording ("File"), also with a variant.
inline bool isProtocolFileType(SensorType type)
{
    return type > 0 && type % 100000 == kProtocolFile;
}

// One sensor command with its parameters ("SP_" names to values), queued to
// run after opening or before an acquisition starts.
struct commandSet {
    QString command;
    QVariantMap parameters;

    bool operator==(const commandSet& other) const
    {
        return command == other.command && parameters == other.parameters;
    }
};

// Registers the access layer's meta types (error code, sensor type, the
// answer pointer types, SensorInfo) for queued connections; safe to call
// from any thread, any number of times.
void registerMetaTypes();

}  // namespace NivoraQt

// Answer reference maps hold pointers to the caller's variables.
Q_DECLARE_METATYPE(NivoraQt::commandSet)
Q_DECLARE_METATYPE(bool*)
Q_DECLARE_METATYPE(int*)
Q_DECLARE_METATYPE(double*)
Q_DECLARE_METATYPE(QString*)
Q_DECLARE_METATYPE(QByteArray*)
Q_DECLARE_METATYPE(QVariant*)
