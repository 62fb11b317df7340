// ControllerZK: the base of the multi-channel capacitive and eddy-current
// controllers on the dollar command set. A controller carries up to 32
// channels (a sensor, a math function of other channels, or nothing) and
// sends a chosen subset of them in every frame. The class keeps one record
// per channel, learns from the status answers which channels exist and
// which are transmitted, derives the value list of a frame, scales per
// channel, describes the values, and writes the controller sections of a
// setup record (measure ranges, linearisation modes and points, math
// functions, interface settings).
//
// The direct models (type codes 17, 18, 27) send their frames on the
// command connection as 4-byte value groups (ControllerFrames.h); every
// group of a frame is checked against the channel of its list position, so
// a damaged frame is dropped as a whole and no value is booked to another
// channel.
//
// Threads: commands run on the caller's thread; the channel table and the
// value list change only inside ApplySensorParams, which the command cycle
// runs under the data interface's m_BufferWriteLock, the lock under which
// the reader thread checks frames with them.
#pragma once

#include "Src/Sensors/Dollar/SensorZK.h"

#include <vector>

// One channel of a controller.
struct ControllerChannel {
    bool m_Avail = false;
    bool m_MathematicChannel = false;
    bool m_Transmitted = false;
    double m_Range = 0.0;
    double m_Offset = 0.0;
    double m_RawRangeMin = 0.0;
    double m_RawRangeMax = 0.0;
    XJStringA m_SensorName;
    XJStringA m_ArticleNumber;
    XJStringA m_SerialNumber;
    XJStringA m_Unit;
    // -1 transmitted, encoding not reported; 0 no data; 1 signed raw;
    // 2 unsigned raw; 3 already scaled (float).
    int32 m_DataType = -1;

    // The device's status code the flags stand for: 2 math, 1 sensor, 0 none.
    int32 StatusCode() const { return m_MathematicChannel ? 2 : (m_Avail ? 1 : 0); }
};

class ControllerZK : public SensorZK {
public:
    static constexpr int32 kChannelCount = 32;
    // Full scale of the 24-bit raw values (2^24 - 1).
    static constexpr double kRawFullScale = 16777215.0;

    explicit ControllerZK(XJLogFileList& parentLogs);
    ~ControllerZK() override;

    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                    double* specialTimeout) override;
    int32 MaxValuesPerFrame() override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    double RawToScaled(int32 rawValue, int32 channelIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool PlanValueScale(int32 valueIndex, ValueScalePlan& plan) override;
    // The direct models' frames: groups, read as ExtractRawValue does.
    bool FramesOfGroups4() override { return IsDirectModel(); }
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 FramesAt(const uint8* data, int32 count, int32 position, int32 bytesPerFrame) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 ValsPerFrameFromSensor() override;
    XJStringA DataConvHint() override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    bool AddSetupHeaderParameters(XJStringA& text, double* specialTimeout) override;
    bool BuildIfParams(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool IsSetupRecordCommand(const XJStringA& command) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE InterpretGetStatus(const char* cursor, int32 bytesLeft, ParamExchange& params) override;

    // Channels of the model, and how many of them can hold a math function.
    virtual int32 GetMaxChannelCnt() = 0;
    virtual int32 GetMaxMathChannelCnt();
    // The channel index of value valueIndex of a frame (0 outside the list).
    virtual int32 GetChannelOfValue(int32 valueIndex);
    // Describes further values behind the channel values, raising count.
    virtual ERR_CODE AdditionalTransmittedData(ParamExchange& params, int32& count);
    // "Mathematic%d", "Distance%d" or "Unknown%d"; the number is the channel's.
    virtual ERR_CODE GetChannelName(int32 channelIndex, XJStringA& name);
    // Whether a setup record gets the measure ranges and linearisation points.
    virtual bool HasAdditionalSetup();

    // The models whose transmitted channels are chosen with Set_Channel.
    bool CmdCHTAvailable();
    bool IsChannelTransmitted(int32 channelIndex);
    // Runs ChannelStatus (which also updates the table); its answers as
    // text, and with status the 32 status codes.
    ERR_CODE GetChannelStatus(ParamExchange& paramOut, std::vector<int32>* status, XJStringA& answerText,
                              double* specialTimeout);
    // A channel list of an answer as the 32 parameters name1 .. name32.
    ERR_CODE InterpretIntList(const char*& cursor, ParamExchange& params, const char* name, int32* count);
    ERR_CODE InterpretDblList(const char*& cursor, ParamExchange& params, const char* name);
    // Rebuilds the value list of a frame when m_OutputChanged is set.
    void CalcTransmittedData();

    // Setup-record sections; each answers whether it wrote something.
    bool AddMeasureRanges(XJStringA& text, double* specialTimeout);
    bool AddLinModes(XJStringA& text, double* specialTimeout);
    bool AddLinPoints(XJStringA& text, double* specialTimeout);
    bool AddMathFunctions(XJStringA& text, double* specialTimeout);

    // The commands this class's setup writers put into a record, besides
    // the Set_ lines of the Get_/Set_ pairs: a record replays nothing else.
    static bool IsControllerSetupLine(const XJStringA& command);

    int32 m_TransmittedDataCnt = 0;
    int32 m_SelectedData[kChannelCount] = {};
    ControllerChannel m_Channels[kChannelCount];

protected:
    // KH1767, TEJ9748, RVM0126: value groups on the command connection.
    bool IsDirectModel();
    // A channel flag or status code changed: both change flags.
    void NoteOutputChange(const XJStringA& location, const XJStringA& prefix, const char* name);

private:
    void ResetChannels();
    // Channel states of a ChannelStatus (fromStatus false) or Get_Status /
    // Factory_Defaults answer (fromStatus true), then the value list.
    ERR_CODE ApplyChannelStates(ParamExchange& params, const XJStringA& location, bool fromStatus);
    // stem%d (0 or 1) for n = 1 .. count into m_Transmitted.
    ERR_CODE ApplyTransmitFlags(ParamExchange& params, const XJStringA& location, const char* stem, int32 count);
    ERR_CODE ApplyMathFunction(ParamExchange& params, const XJStringA& location, bool set);
    ERR_CODE ApplyRanges(ParamExchange& params, const XJStringA& location);
    void DataTypeUpkeep(int32 channelIndex);
};
