// SensorPRX3366Base: what the PRX3366 and the PRX4766 twin (PRX4766,
// PRX4536) do alike on the ASCII command set: the sync role, the state
// description, the properties, the command lines of the texts they build
// themselves, the automatic setup, the stored measure settings, the output
// flags, the sensor's time stamps, the first outputs of a kind and the video
// flag. What differs is data (PRX3366BaseModel) and what the models build, read
// and select themselves.
//
// Threads: m_Output is written on the command side while the core holds the
// data interface's lock around ApplySensorParams, and read by the
// conversion; it is atomic.
#pragma once

#include "Src/Sensors/Ascii/PRX3366/PRX3366Words.h"
#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>

// What the models of one class share: the PRX4766 and the PRX4536 alike.
struct PRX3366Traits {
    // The state word names the two bits of a peak outside the region of interest.
    bool stateWithRoi;
    // The laser power word on which the automatic setup turns to full power.
    int32 fullPowerFrom;
    // The time stamp outputs: their m_Output bits (0: none), their signals
    // (-1: none) and the periods in ms of the whole stamp, of the high word
    // (alone or with the low word) and of the low word alone.
    uint32 stampBit;
    uint32 stampLoBit;
    uint32 stampHiBit;
    int32 stampSignal;
    int32 stampLoSignal;
    int32 stampHiSignal;
    double stampPeriod;
    double stampHiPeriod;
    double stampLoPeriod;
    // The answer the video signal is read from.
    const char* videoAnswerName;
    // The model's own keyword choice: Set_<stem> sends SP_<stem>, Get_<stem>
    // reads SA_<stem>.
    const char* choiceStem;
    const char* const* choiceTexts;
    int32 choiceCount;
    // The data outputs beside RS-422 and analog: Ethernet, and one error
    // output ("ERROROUT") or numbered ones.
    bool ethernetOutput;
    int32 errorOutputs;
};

struct PRX3366BaseModel {
    const char* className;
    const char* supportedInterfaces;
    bool tcpip;
    double maximumDatarate;
    // The m_Output bit of the video signal.
    uint32 videoBit;
    // The network search: 0 none, 1 EtherNet/IP and PROFINET, 2 UPnP too.
    int32 discovery;
    const PRX3366Traits* traits;
};

class SensorPRX3366Base : public SensorVQ {
public:
    // What FirstOutputOfKind0/1/2 look for.
    enum ValueKind : int32 { kDistanceKind = 0, kIntensityKind = 1, kShutterKind = 2, kOtherKind = 3 };

    SensorPRX3366Base(XJLogFileList& parentLogs, const PRX3366BaseModel& model);

    int32 SyncModeValue() override;
    ERR_CODE GetSensorStateDescription(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;

    int32 SensorTimestampKind() override;
    void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue) override;
    double SensorTimestampPeriod() override;
    int32 FirstOutputOfKind0() override;
    int32 FirstOutputNotOfKind0() override;
    int32 FirstOutputOfKind1() override;
    int32 FirstOutputOfKind2() override;

    int32 VideoSignalCount() override;
    const char* VideoSignalAnswerName(int32 signal) override;
    bool VideoSignalsSupported() override;

    bool AddPostSensorSpecificStep(XJStringA& text, double* specialTimeout) override;
    int32 GetStoredSetupCount(XJStringA& text, double* specialTimeout) override;
    bool LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                   double* specialTimeout) override;
    bool AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout) override;

    int32 StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser) override;
    ERR_CODE BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step) override;

    uint32 OutputFlags() const { return m_Output.load(); }

    std::atomic<uint32> m_Output{0};

protected:
    // The parameter text of the model's own commands; false when name is
    // none of them and the ASCII base builds the command.
    virtual bool BuildModelCommand(ParamExchange& params, const XJStringA& name, XJStringA& text) = 0;
    // The kind of the value of a signal.
    virtual ValueKind KindOfSignal(int32 signal) const = 0;
    // The model's output selection, forgotten on opening.
    virtual void ClearSelection() = 0;

    // The answers whose text is one word of a choice or a keyword list;
    // false for another command, else result is set.
    bool InterpretWordAnswer(ParamExchange& params, const char** cursor, const XJStringA& name, ERR_CODE& result);

    // The output selection changed: the data are described afresh.
    void MarkSelectionChanged();
    // Sets the bit as v says; a change is logged (from name) and marked.
    void TakeOutputFlag(const XJStringA& location, uint32 bit, int32 v, const char* member, const char* name);
    // Clears the bit; a change is logged (with a plain line first when
    // plainLineFirst) and marked.
    void ClearOutputFlag(const char* location, uint32 bit, const char* member, bool plainLineFirst);

    const PRX3366BaseModel& m_Shared;
    const PRX3366Traits& m_Traits;

private:
    // The parameter texts both models build alike; false for another command.
    bool BuildSharedCommand(ParamExchange& params, const XJStringA& name, XJStringA& text);
    int32 FirstPositionOf(bool (*pred)(ValueKind));
};
