// SensorVQMirror: the base of the ASCII models that mirror their output
// selection in one 64-bit word and derive the frame layout from it (the
// colour measuring system EZH5666, the micrometer TBV8386). It owns what
// those models did alike: the output word and its flags, the layout array
// and its rebuild, the modes of Set_/Get_ pairs as rows, the output index
// of a frame position, the time stamp value, the packet-header flag
// check, the Ethernet video signals and their answers, the baud-rate reset
// after "Set_Default". A model gives its rows and tables and answers the
// hooks (layout list, header words, output commands, its own command
// texts).
//
// Threads: as in the models, the layout is written under the data
// interface's lock (commands inside ApplySensorParams, the reader's header
// check) and read through its atomic entries without it.
#pragma once

#include "Src/Sensors/Ascii/SensorVQ.h"
#include "Src/Sensors/Ascii/VQModelCommand.h"
#include "Src/Sensors/Ascii/VQModelParts.h"

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class SensorVQMirror : public SensorVQ {
public:
    // Header word and first bit of a run of flags in the Ethernet packet
    // header: flag f of first..last is bit `bit + (f - first)` of `word`.
    struct HeaderBitRun {
        int32 first;
        int32 last;
        int32 word;
        int32 bit;
    };
    // One Ethernet video signal the model offers.
    struct VideoSignalRow {
        const char* name;
        const char* activate;
        const char* read;
    };
    using ModeRow = VQModel::ModeRow;
    static constexpr int32 FollowArriving = VQModel::FollowArriving;
    static constexpr int32 FollowCounts = VQModel::FollowCounts;
    static constexpr int32 FollowDataChanged = VQModel::FollowDataChanged;
    static constexpr int32 ModeIsEnum = VQModel::ModeIsEnum;
    using FlagNameOf = const char* (*)(int32 flag);
    // The model's Ethernet video signals: rows[i] goes with flag firstFlag + i.
    struct VideoSignals {
        int32 firstFlag = 0;
        const VideoSignalRow* rows = nullptr;
        int32 count = 0;
    };

    static constexpr uint64 Bit(int32 flag) { return uint64(1) << flag; }
    uint64 OutputFlags() const { return m_Output.load(); }
    bool HasFlag(int32 flag) const { return (m_Output.load() & Bit(flag)) != 0; }

    int32 MaxValuesPerFrame() override { return m_LayoutSize; }
    int32 MaxOutputIndex() override { return m_LayoutSize - 1; }
    int32 ValueOutputIndex(int32 valueIndex) override { return OutputIndexAt(valueIndex); }
    double ScaleOutputValue(int32 rawValue, int32 valueIndex) override;
    void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue) override;
    double SensorTimestampPeriod() override;
    bool VideoSignalsSupported() override;
    // The set video flags of m_VideoSignals, in flag order.
    int32 VideoSignalCount() override;
    const char* VideoSignalAnswerName(int32 signal) override;
    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE SendDone(ParamExchange& params, int32 sendResult) override;
    ERR_CODE GetOutInfoActualIf(ParamExchange& params, XJStringA* allAnswers, double* specialTimeout) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    // Under the data lock, before the base's own application: the mode of
    // a Set_/Get_ pair from m_ModeRows, the whole of Get_AllParameters,
    // else an output selection command.
    ERR_CODE ApplySensorParams(ParamExchange& parameters) override;
    // Under the data lock: the layout rebuilt from the mirror when it changed.
    void CalcTransmittedData() override;
    // The reader's packet-header check: the mirror follows the header's output words.
    bool CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow) override;
    // The parameter text of a command the model writes itself; false: the base writes it.
    virtual bool BuildModelCommand(ParamExchange& params, const XJStringA& name, XJStringA& text) = 0;

    // Clears the mirror before the first open: layout -1, no flag, modes unknown.
    virtual void ResetOutputState() = 0;

    // The output index at a frame position (-1: none).
    int32 OutputIndexAt(int32 position) const;
    int32 TransmittedCount() const { return m_ValsPerFrameFromSensor.load(); }

    // One output bit of a command or answer (optional, 0..1) into word: a
    // change is stored, logged and flagged. false with the error pending.
    bool ApplyOutputBit(ParamExchange& params, const XJStringA& location, const char* param, std::atomic<uint64>& word,
                        int32 flag, const char* flagName);

    static const HeaderBitRun* FindHeaderBit(const HeaderBitRun* runs, int32 count, int32 flag);

    // The output selection: bit p of the word is flag p of the model.
    std::atomic<uint64> m_Output{0};

protected:
    // flagName: the model's member names of its flags, for the log.
    SensorVQMirror(XJLogFileList& parentLogs, const char* className, std::atomic<int32>* layout, int32 layoutSize,
                   int32 timestampIndex, FlagNameOf flagName, const VideoSignals& video);

    // The fixed properties of a model on RS-422 and Ethernet.
    ERR_CODE SetRs422TcpipProperties(ParamExchange& params, double maximumDatarate);

    void FillLayout(int32 outputIndex);
    // The output indices of a frame from the mirror into list (room for
    // the layout size); the count.
    virtual int32 BuildLayout(int32* list) = 0;
    // Under the data lock: the header's output words into the mirror and
    // the modes; true when the frames change.
    virtual bool TakeHeader(const uint32* words, bool video) = 0;
    // The values a frame of the ring buffer holds on RS-422 or Ethernet, else 0.
    int32 ValuesOfActiveInterface();
    // A raw range end scaled; one above the int32 range goes over as its
    // 32 bits, which the scaling reads unsigned where the value is unsigned.
    double ScaleRangeEnd(double raw, int32 outputIndex);
    // The scaled range of a raw range, in ascending order.
    void ScaleRange(double rawMin, double rawMax, int32 outputIndex, double& scaledMin, double& scaledMax);
    // The transmitted-value entry; a plain value (counter, state) carries
    // the name only.
    void AddValueInfo(ParamExchange& params, int32 n, int32 outputIndex, int32 major, const char* name, bool plain,
                      const char* rawUnit, const char* unit, double rawMin, double rawMax, double view,
                      double scaledMin, double scaledMax);

    // The sensor's value of m_SyncMode, by position in values (-1: unknown).
    int32 SyncValueOf(std::initializer_list<int32> values) const;
    // The base's error value text, changed by edit.
    ERR_CODE EditErrorValueText(ParamExchange& params, const std::function<void(std::string&)>& edit);

    // Clears one flag of word with its two log lines; false when it was clear.
    bool ClearOutputBit(std::atomic<uint64>& word, int32 flag, const char* flagName, const char* location);
    // One flag of m_Output, by the model's flag name.
    bool ClearFlag(int32 flag, const char* location)
    {
        return ClearOutputBit(m_Output, flag, m_FlagName(flag), location);
    }
    // Takes the bits of flags first..last from the header words into out;
    // true when one changed.
    bool TakeHeaderFlags(uint64& out, const uint32* words, const HeaderBitRun* runs, int32 runCount, int32 first,
                         int32 last, FlagNameOf flagName);
    template <size_t K>
    bool TakeHeaderFlags(uint64& out, const uint32* words, const HeaderBitRun (&runs)[K], int32 first, int32 last,
                         FlagNameOf flagName)
    {
        return TakeHeaderFlags(out, words, runs, int32(K), first, last, flagName);
    }

    // The answer of Get_AllParameters into the mirror, after its modes.
    virtual ERR_CODE ApplyAllParameters(ParamExchange& params, const XJStringA& location) = 0;
    // An output selection command or answer; handled: command is one.
    // Commands of no mode row and no selection come here too.
    virtual ERR_CODE ApplyOutputCommand(ParamExchange& params, const XJStringA& command, const XJStringA& location,
                                        bool& handled) = 0;
    virtual void UpdateDataArrivingMode(const XJStringA& location) = 0;
    // What follows the base's own application of the parameters.
    virtual ERR_CODE BaseParamsApplied(ERR_CODE result);
    // A mode that sets the count of values per result changed.
    virtual void ModeCountsChanged(const char* location);
    // After an output command was applied: the layout, and a change of the
    // data format when the command set it.
    ERR_CODE OutputApplied(ParamExchange& params, bool isSet);

    // The rows of m_VideoSignals as the possible video signals.
    void AddVideoSignalRows(ParamExchange& params, int32 pixels, int32 pixelMax, const char* readCommand);

    // The entry line of EnableMajorSignal.
    void LogMajorSignalEnter(const char* location);
    // One output command with its flag parameter set to 1.
    ERR_CODE CallOutputCommand(const char* location, ParamExchange& params, const XJStringA& command,
                               const XJStringA& flag, XJStringA& answer, double* specialTimeout);

    ModelCommandFallback m_CommandFallback = ModelCommandFallback::BareKeyword;
    // The modes of Set_/Get_ pairs and of Get_AllParameters (members of this object).
    std::vector<ModeRow> m_ModeRows;

private:
    // The SA_ answers of every mode row, in row order.
    ERR_CODE ApplyModeAnswers(ParamExchange& params, const XJStringA& location);

    const char* m_ClassName;
    std::atomic<int32>* m_Layout;
    int32 m_LayoutSize;
    int32 m_TimestampIndex;
    FlagNameOf m_FlagName;
    VideoSignals m_VideoSignals;
};

// The layout array of N values beside the base that rebuilds it.
template <int32 N>
class SensorVQMirrorOf : public SensorVQMirror {
public:
    static constexpr int32 kMaxValues = N;
    std::atomic<int32> m_TransmittedData[N];

protected:
    SensorVQMirrorOf(XJLogFileList& parentLogs, const char* className, int32 timestampIndex, FlagNameOf flagName,
                     const VideoSignals& video)
        : SensorVQMirror(parentLogs, className, m_TransmittedData, N, timestampIndex, flagName, video)
    {
        FillLayout(0);
    }
};
