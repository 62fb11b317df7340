// The PRX8666 laser-triangulation sensor (type code 4), only behind the
// QJ8669 card: the family's data path, but a command protocol of its own
// with two commands as frames of 16-bit little-endian words and a 2-byte
// status word as the answer.
//
// "Save_EEPROM" carries nine guard words the sensor requires before it
// writes its EEPROM. They are the sensor's and not known here: until they
// are configured (SetEepromGuardWords, or NIVORA_PRX8666_EEPROM_GUARD with
// nine 16-bit numbers) the command is refused with -1 and nothing is sent.
#pragma once

#include "Src/Sensors/ByteFrame/SensorPRX.h"

#include <string>
#include <vector>

class SensorPRX8666 : public SensorPRX {
public:
    static constexpr int32 kType = 4;
    static constexpr int32 kGuardWordCount = 9;
    // Measurements a second, the sensor's only rate.
    static constexpr double kSamplerate = 10000.0;
    static constexpr const char* kGuardWordsVariable = "NIVORA_PRX8666_EEPROM_GUARD";

    explicit SensorPRX8666(XJLogFileList& parentLogs);

    // The guard words for this process; an empty list falls back to the
    // environment variable. False for a list of another length.
    static bool SetEepromGuardWords(const std::vector<uint16>& words);
    // False when none are configured.
    static bool GetEepromGuardWords(std::vector<uint16>& words);

    // The two frames, without the sensor object.
    static std::string SetAvXFrame(int32 averagingIndex);
    static std::string SaveEepromFrame(const std::vector<uint16>& guardWords);

    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
};
