// Command indexes of the dollar command table (SensorZK::kCommandTable) that
// the controllers and the KH sensors treat themselves.
#pragma once

#include "Src/Core/ZKSensor.h"

namespace ZKCmd {

// No value here is 0, so FindDollarAnswerCommand can leave 0 in found to say that no command was
// recognised. A command numbered 0 could not be told apart from that.
constexpr SCmd_t SetSRIndex = 0x10;
constexpr SCmd_t GetSRIndex = 0x11;
constexpr SCmd_t SetAvrType = 0x30;
constexpr SCmd_t GetAvrType = 0x31;
constexpr SCmd_t SetAvrNbr = 0x32;
constexpr SCmd_t GetAvrNbr = 0x33;
// The list is not sorted by value: 0x24 to 0x2C stand behind 0x30 to 0x33. Search by value before
// taking a number for a new command.
constexpr SCmd_t SetTempCoeff = 0x24;
constexpr SCmd_t GetTempCoeff = 0x25;
constexpr SCmd_t GetUnlinEddyVal = 0x26;
constexpr SCmd_t SetCoefficient = 0x27;
constexpr SCmd_t GetCoefficient = 0x28;
constexpr SCmd_t SetMeasureCnt = 0x29;
constexpr SCmd_t GetMeasureCnt = 0x2A;
constexpr SCmd_t SetMeasureMode = 0x2B;
constexpr SCmd_t GetMeasureMode = 0x2C;
constexpr SCmd_t ChannelStatus = 0x40;
constexpr SCmd_t SetChannel = 0x41;
constexpr SCmd_t GetChannel = 0x42;
constexpr SCmd_t SetMathFunction = 0x46;
constexpr SCmd_t GetMathFunction = 0x47;
constexpr SCmd_t ClrMathFunction = 0x48;
constexpr SCmd_t SetTextField = 0x49;
constexpr SCmd_t GetTextField = 0x4A;
constexpr SCmd_t SetLinMode = 0x50;
constexpr SCmd_t GetLinMode = 0x51;
constexpr SCmd_t SetLinPoint = 0x52;
constexpr SCmd_t GetLinPoint = 0x53;
constexpr SCmd_t SetLinPointOffline = 0x55;
constexpr SCmd_t GetStatus = 0x60;
constexpr SCmd_t FactoryDefaults = 0x62;
constexpr SCmd_t GetSettings = 0x63;
constexpr SCmd_t SetDefaults = 0x64;
constexpr SCmd_t GetError = 0x65;
constexpr SCmd_t GetControllerInfoIND = 0x66;
constexpr SCmd_t GetSensorInfo = 0x67;
constexpr SCmd_t GetCableInfo1 = 0x68;
constexpr SCmd_t GetCableInfo2 = 0x69;
constexpr SCmd_t GetControllerTemp = 0x6A;
constexpr SCmd_t GetSensorTemp = 0x6B;
constexpr SCmd_t DetectSensorChange = 0x6E;
constexpr SCmd_t SaveSetup = 0x70;
constexpr SCmd_t SetRegister = 0x79;
constexpr SCmd_t GetRegister = 0x7A;
constexpr SCmd_t SetPoti = 0x80;
constexpr SCmd_t GetPoti = 0x81;
constexpr SCmd_t SetApplYScale = 0x84;
constexpr SCmd_t GetApplYScale = 0x85;
constexpr SCmd_t SetApplDispMode = 0x86;
constexpr SCmd_t GetApplDispMode = 0x87;
constexpr SCmd_t GetBootLoaderMode = 0x88;
constexpr SCmd_t EraseFlash = 0x8A;
constexpr SCmd_t GetBootLoaderVer = 0x8B;
constexpr SCmd_t GetFirmwareVer = 0x8C;
constexpr SCmd_t GetCalibState = 0x90;
constexpr SCmd_t SetCalibTarget = 0x91;
constexpr SCmd_t GetCalibTarget = 0x92;
constexpr SCmd_t GetCalibProgress = 0x93;
constexpr SCmd_t SetCalibStart = 0x94;
constexpr SCmd_t SetCalibEnd = 0x95;
constexpr SCmd_t SetCalibMid = 0x96;
constexpr SCmd_t ExitCalib = 0x97;
constexpr SCmd_t SetFactoryCalib = 0x98;
constexpr SCmd_t SavePoti = 0x9A;
// From here to ReadIndexDigital the value also decides how many binary bytes follow the echo:
// DollarFrames::BinaryBlockSize tests the same numbers in decimal, 160 to 173. 0xA0 is 160 and
// gives 128 bytes, so a changed value has to be changed there too.
constexpr SCmd_t WriteSensor = 0xA0;
constexpr SCmd_t ReadSensor = 0xA1;
constexpr SCmd_t WriteAnalogEEPROMx = 0xA2;
constexpr SCmd_t ReadAnalogEEPROMx = 0xA3;
// 0xA4 and 0xA5 are 164 and 165, the pair with a block of 78 bytes.
constexpr SCmd_t WriteSensorParam = 0xA4;
constexpr SCmd_t ReadSensorParam = 0xA5;
// 0xA6 and 0xA7 are back at 128 bytes; 0xA8 and 0xA9 have no name here and give 0.
constexpr SCmd_t WriteAnalogParamX = 0xA6;
constexpr SCmd_t ReadAnalogParamX = 0xA7;
// 0xAA and 0xAB are 170 and 171, with the short block of 20 bytes.
constexpr SCmd_t WriteIndex = 0xAA;
constexpr SCmd_t ReadIndex = 0xAB;
constexpr SCmd_t WriteIndexDigital = 0xAC;
constexpr SCmd_t ReadIndexDigital = 0xAD;
// 0xAE is 174, the first value past the block range, so BinaryBlockSize gives 0 for it.
constexpr SCmd_t GetButtonState = 0xAE;
constexpr SCmd_t SetMultiplexer = 0xAF;
constexpr SCmd_t GetDrvSetting = 0xFE;
constexpr SCmd_t UseDefaults = 0xFF;

}  // namespace ZKCmd
