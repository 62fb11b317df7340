// SensorTBV: the base of the optical micrometers that speak the framed
// binary command protocol behind "+++\r" (TBVFrames.h). It owns the
// family's command table, the answer reading and checking, detection by the
// measuring range of "Get_Info", the measurement frames (3-byte groups,
// text fields or interface-card words) with their error values, the data
// rate, the option data and measuring programs kept in the sensor, and the
// setup records built from them. The models add their payloads and scaling.
//
// Threads: commands run on the caller's thread under the core's command
// lock. The reader thread and the conversion read m_NrOutputSegments and
// m_LastScaledValue, which are atomic.
#pragma once

#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/FramedBinary/TBVFrames.h"

#include <atomic>

class SensorTBV : public ZKSensor {
public:
    static constexpr int32 kCommandCount = 22;
    static const SensorCmdEntry kCommandTable[kCommandCount];

    // Command codes.
    static constexpr SCmd_t kResetBoot = 0x01;
    static constexpr SCmd_t kGetInfo = 0x11;
    static constexpr SCmd_t kDatOutOff = 0x21;
    static constexpr SCmd_t kDatOutOn = 0x22;
    static constexpr SCmd_t kChooseMeasProg = 0x23;
    static constexpr SCmd_t kSwitchEdge = 0x24;
    static constexpr SCmd_t kReadOptionData = 0x25;
    static constexpr SCmd_t kReadMeasProgData = 0x26;
    static constexpr SCmd_t kWriteOptionData = 0x27;
    static constexpr SCmd_t kWriteMeasProgData = 0x28;
    static constexpr SCmd_t kSaveOptionData = 0x29;
    static constexpr SCmd_t kSaveMeasProgData = 0x2A;
    static constexpr SCmd_t kReadMinMax = 0x33;
    static constexpr SCmd_t kReadMinMaxReset = 0x34;
    static constexpr SCmd_t kUpdateOptionData = 0xFD;
    static constexpr SCmd_t kReadOptionFlash = 0x3113;

    // The payload layouts of a model's program, option and information
    // frames.
    struct ModelLayouts {
        const TBVFrames::Layout* switchEdge;
        const TBVFrames::Layout* optionData;
        const TBVFrames::Layout* measProgData;
        const TBVFrames::Layout* info;
    };

    explicit SensorTBV(XJLogFileList& parentLogs);
    ~SensorTBV() override;

    bool IsInterfaceSupported(int32 interfaceType) override;
    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                    double* specialTimeout) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    double CalcSamplerate() override;
    double CalcDatarate() override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    double LastValidValue(int32 outputIndex) override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 BytesPerFrameFromSensor() override;
    int32 ValsPerFrameFromSensor() override;
    XJStringA DataConvHint() override;
    int32 FrameTrailerBytes() override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    bool BuildIfParams(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    ERR_CODE RestoreSetup(ParamExchange& params, const XJStringA& record, int32 activeIndex,
                          const XJStringA& currentSetup, double* specialTimeout) override;
    int32 GetActParamSetIndex(XJStringA& text, double* specialTimeout) override;
    int32 GetStoredSetupCount(XJStringA& text, double* specialTimeout) override;
    bool LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                   double* specialTimeout) override;
    bool AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool IsSetupRecordCommand(const XJStringA& command) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    static void MakeCommandFrame(XJBinaryBuffer& out, uint8 lowByte, uint8 highByte, int32 count, const int32* words);
    // Checks SA_CompleteAnswer's bytes against S_Command; the outputs may be null.
    ERR_CODE CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, SCmd_t* code, int32* wordCount,
                              const uint8** payload);
    // The port settings of the active serial interface after Write_OptionData.
    ERR_CODE SetHWData(ParamExchange& params);
    bool AddOptionData(XJStringA& text, const char* command, double* specialTimeout);
    bool AddMeasProgData(XJStringA& text, double* specialTimeout);
    ERR_CODE UpdateOptionData(ParamExchange& params, double* specialTimeout);

    // Values per frame, 1 to 4.
    std::atomic<int32> m_NrOutputSegments{1};
    std::atomic<double> m_LastScaledValue[4];

protected:
    // The frame of Switch_Edge, Write_OptionData or Write_MeasProgData with
    // the model's payload; the family's for the rest. portFirst checks the
    // new port settings of Write_OptionData before anything goes out.
    ERR_CODE BuildLayoutCommand(ParamExchange& params, XJBinaryBuffer& command, const ModelLayouts& layouts,
                                bool portFirst);
    // The answers with a payload of the model's layouts and the min/max
    // values, scaled by RawToScaled; the family's for the rest.
    ERR_CODE InterpretLayoutAnswer(ParamExchange& params, const ModelLayouts& layouts, const char* location);
    // Segment count of a program number (programs 0..4: 1, 5: 2, else unchanged).
    void ApplyProgramNumber(ParamExchange& params, const char* name, const XJStringA& location, bool announce);
    ERR_CODE ApplySegmentCount(ParamExchange& params, const char* name, const XJStringA& location);
    void InvalidateDataDescription();
    void SetDataArrivingModeLogged(int32 mode, const char* location);
    bool OnCardChannel() const { return m_InterfaceType == 2; }
};
