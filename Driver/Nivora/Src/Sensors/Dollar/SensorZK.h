// SensorZK: the command-set base of the capacitive and eddy-current
// controllers and sensors that speak the dollar protocol (DollarFrames.h):
// the 155-row command table, the wire commands, the answer reading and
// check, the common answers as answer parameters, the cached acquisition
// settings behind the sample and data rate, detection by "Get_Version",
// trigger-mode queries and the setup-record hooks. Abstract: the concrete
// classes give the type and InterpretGetStatus.
//
// The value frames of these devices share the command connection with the
// answers. A class that sets m_WholeFramesOnly lets the reader store only
// whole frames that its CheckFrameStart accepts while no command runs;
// the bytes of a damaged frame are dropped and reported as lost by the next
// transfer, so every frame in the ring buffer is whole and in step.
//
// Threads: every operation runs on the caller's thread under the core's
// command lock; the reader thread reads the data rate the cached settings
// give, so those members are atomic. The frame assembly runs on the reader
// thread under the data interface's m_BufferWriteLock (which the interface
// also holds when it drops a half-assembled frame).
#pragma once

#include "Src/Core/ZKSensor.h"

#include <atomic>
#include <initializer_list>
#include <vector>

class SensorZK : public ZKSensor {
public:
    static constexpr int32 kCommandCount = 155;
    static const SensorCmdEntry kCommandTable[kCommandCount];
    static constexpr int32 kDefaultPort = 10001;

    explicit SensorZK(XJLogFileList& parentLogs);
    ~SensorZK() override;

    // The answer of "Get_Status" (and "Factory_Defaults") from the cursor on.
    virtual ERR_CODE InterpretGetStatus(const char* cursor, int32 bytesLeft, ParamExchange& params) = 0;

    bool IsInterfaceSupported(int32 interfaceType) override;
    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    // Network search over the XPort discovery; the found devices are opened
    // once to read their information.
    int32 StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser) override;
    ERR_CODE BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step) override;
    ERR_CODE SetIPConfig(ParamExchange& params) override;
    double CalcSamplerate() override;
    double CalcDatarate() override;
    int32 BytesPerFrameFromSensor() override;
    bool LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                   double* specialTimeout) override;
    bool AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool IsSetupRecordCommand(const XJStringA& command) override;
    ERR_CODE IsTriggerModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableTriggerMode(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE Poll(int32* rawValues, double* scaledValues, int32 wanted) override;
    ERR_CODE TransferData(int32* rawValues, double* scaledValues, int32 capacity, int32* read,
                          double* timestamp) override;

    // Checks the answer against the current S_Command; index and cursor
    // (behind "$" and the keyword) may be null.
    ERR_CODE CheckValidAnswer(const XJStringA& answer, ParamExchange& params, SCmd_t* index, const char** cursor);
    // SA_CompleteAnswer checked against the command: its index and the
    // values between the echo and the closing "OK\r\n"; 0 or the error
    // path's code.
    ERR_CODE CheckedAnswerValues(ParamExchange& params, SCmd_t& index, XJStringA& values);

    std::atomic<int32> m_AvrType{-1};
    std::atomic<int32> m_AvrNbr{-1};
    std::atomic<int32> m_SRIndex{-1};
    std::atomic<int32> m_TriggerMode{-1};
    std::atomic<double> m_SampleTime{-1.0};

protected:
    // The data-arriving mode of a trigger mode: 0 sends continuously, any
    // other mode on a trigger. Classes whose mode numbers differ say theirs.
    virtual int32 DataArrivingModeOfTrigger(int32 triggerMode);
    // The highest trigger mode Set_Trigger takes and Get_Trigger reports.
    virtual int32 TriggerModeMax() const { return 3; }
    // The bytes read as the answer to a firmware line (":"): its first four.
    virtual int32 FirmwareLineAnswerLength(int32 sentLength);
    // Sets the data-arriving mode m_TriggerMode gives; a change is logged
    // and counts as a changed setting.
    void ApplyTriggerMode(const XJStringA& location);

    // The dollar base's automatic setup, then in Nivora mode the answers of
    // the reading commands appended to answer; logged at location, the
    // readings with callText.
    ERR_CODE SetupWithReadings(const char* location, ParamExchange& params, int32 mode, XJStringA& answer,
                               double* specialTimeout, std::initializer_list<const char*> readings,
                               const char* callText);
    // The sample-rate index and averaging number a model keeps itself, and
    // what its status answer (Get_Status, Factory_Defaults) carries of them.
    struct RateLimits {
        enum Status { NoStatus, StatusRate, StatusAll };
        // Set/Get_AvrNbr: left to the base, or the model's (marking the data
        // changed or not).
        enum AvrNbr { BaseAvrNbr, OwnAvrNbr, OwnAvrNbrChangesData };
        int32 srIndexMax;
        int32 avrNbrMax;
        AvrNbr avrNbr;
        Status status;
        int32 statusAvrTypeMax;
        bool rateForgetsSampleTime;  // a rate index set or read drops the sample time
    };
    // The rate commands of index as limits give them; 0 or the error path's
    // code. Other commands change nothing.
    ERR_CODE ApplyRateParams(ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t index,
                             const RateLimits& limits);

    // Set by the constructors of the classes whose frames come between the
    // answers on the command connection.
    bool m_WholeFramesOnly = false;

private:
    // Bytes the frame assembly dropped since the last transfer.
    void TakeDroppedFrameBytes();

    // Received bytes not yet part of a whole frame, and whether a frame was
    // found since the last reset (bytes before the first one are no loss).
    std::vector<uint8> m_FrameCarry;
    std::vector<uint8> m_FrameOut;
    bool m_FrameSynced = false;
    // The bytes of a command went in as they came: the next ones may begin
    // with the rest of a frame they cut.
    bool m_RestAfterCommand = false;
    std::atomic<int32> m_FrameBytesDropped{0};

    void ResetSettings();
    // An SA_SampleTime in the answer; a new one forgets the rate index.
    ERR_CODE ApplySampleTime(ParamExchange& parameters, const XJStringA& classFuncParam);
};
