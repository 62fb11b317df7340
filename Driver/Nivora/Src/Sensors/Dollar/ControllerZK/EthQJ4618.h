// EthQJ4618: the Ethernet interface QJ4618 with its sensors (type 34), and
// the base of the Ethernet controllers KH0866, KH0366, KH0310, RVM09xx and
// of the sensor KH1606. Commands go over the dollar command connection; the
// measurements arrive on a second TCP connection, the data socket, whose
// port the device reports ("GDP"), as packets of a 32-byte "SAEM" header
// (QJ4618Codec.h) and frames of 4-byte values. The intake turns them into
// ring-buffer frames of a marker FFFFFFFFh, the values and the packet's
// state word, checks the packet counter for lost frames and follows the
// channel data types the headers announce.
//
// Threads: the intake runs on the data socket's reader, which holds that
// interface's m_BufferWriteLock. Every change of the frame layout (header
// data types, answers applied by the command cycle) happens under that
// lock, and so do this class's conversions (TransferData, Poll): a frame is
// never converted with a half-rebuilt layout.
#pragma once

#include "Src/Sensors/Dollar/ControllerZK/ControllerZK.h"
#include "Src/Sensors/Dollar/ControllerZK/QJ4618Codec.h"

#include <atomic>
#include <vector>

class EthQJ4618 : public ControllerZK {
public:
    explicit EthQJ4618(XJLogFileList& parentLogs);
    ~EthQJ4618() override;

    int32 NumHWDev() override;
    HWInterface* DataHWDev() override;
    HWInterface* DataHWDevForParams() override;
    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    ERR_CODE InitAtOpen(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                    double* specialTimeout) override;
    int32 StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser) override;
    ERR_CODE BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step) override;
    ERR_CODE SetIPConfig(ParamExchange& params) override;
    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override;
    ERR_CODE GetSensorStateDescription(ParamExchange& params) override;
    int32 MaxValuesPerFrame() override;
    int32 MaxOutputIndex() override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    // Its own scaling: every value through ScaleRawValue.
    bool PlanValueScale(int32, ValueScalePlan&) override { return false; }
    bool FramesOfGroups4() override { return false; }
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    // Frames that begin with their marker, one behind the other; their
    // values go in bulk, the same as ExtractRawValue and ScaleRawValue give
    // them one by one. A subclass that changes either must refuse both.
    int32 FramesAt(const uint8* data, int32 count, int32 position, int32 bytesPerFrame) override;
    bool ConvertFramesInBulk(const uint8* data, int32 frames, int32 bytesPerFrame, const char* keep, int32* rawValues,
                             double* scaledValues) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 BytesPerFrameInRingBuffer() override;
    int32 ValsPerFrameInRingBuffer() override;
    int32 FrameHeaderBytes() override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE ClearDataHWDevBuffers(bool clearHWDevice) override;
    // The finder's name lines of the type ("QJ4618", "KH08", "!KH0310\r\nKH03" ...).
    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE Poll(int32* rawValues, double* scaledValues, int32 wanted) override;
    ERR_CODE TransferData(int32* rawValues, double* scaledValues, int32 capacity, int32* read,
                          double* timestamp) override;
    int32 GetMaxChannelCnt() override { return 32; }
    int32 GetChannelOfValue(int32 valueIndex) override;
    ERR_CODE AdditionalTransmittedData(ParamExchange& params, int32& count) override;
    ERR_CODE GetChannelName(int32 channelIndex, XJStringA& name) override;

    // The interface itself (true) or a controller model (false).
    virtual bool IsInterfaceOnly() { return true; }
    // Opens or reopens the data socket to the device of the command connection.
    virtual ERR_CODE OpenDataSocket(ParamExchange& params);

    ERR_CODE GetDataPort(ParamExchange& paramOut, int32& port, double* specialTimeout);
    // Header check on the start of the buffer: 32 when a whole packet is
    // there (length = its frame bytes), else 0 with length 0 (wait) or
    // negative (that many bytes to drop).
    int32 InterpretHeader(const uint8* header, int64 available, int64& length, bool& outputChanged, uint32& stateWord);
    // The channel loop of a header on its own.
    bool CheckDataOutputChanged(const QJ4618Codec::PacketHeader& header);

    ERR_CODE GetRawDataRanges(ParamExchange& paramOut, bool complete, XJStringA* allAnswers, double* specialTimeout);
    ERR_CODE GetChannelInfos(ParamExchange& paramOut, bool complete, XJStringA* allAnswers, double* specialTimeout);
    ERR_CODE GetChannelInfo(ParamExchange& paramOut, int32 channel, XJStringA* allAnswers, double* specialTimeout);
    ERR_CODE InterpretChannelInfo(const char*& cursor, ParamExchange& params);

    // Firmware update over the command connection, and the versions.
    ERR_CODE OldUpdateFirmware(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetFirmwareVersion(ParamExchange& params, double* specialTimeout);
    ERR_CODE CheckArticleNumber(ParamExchange& params, const XJStringA& articleFW, double* specialTimeout);
    ERR_CODE EraseFlash(ParamExchange& params, double* specialTimeout);
    ERR_CODE SendWriteBlock(ParamExchange& params, const XJBinaryBuffer& block, double* specialTimeout);
    ERR_CODE WritePackage(ParamExchange& params, const QJ4618Codec::FirmwarePackage& package, double* specialTimeout);

    // Packet bytes dropped since the last transfer (reader thread adds).
    std::atomic<int32> m_PacketBytesDropped{0};

protected:
    // The interface's seven trigger modes.
    int32 TriggerModeMax() const override { return 6; }
    // The command-set part of BuildCommand: -1 when the command is not one
    // the interface base builds.
    ERR_CODE BuildBaseCommand(ParamExchange& params, XJBinaryBuffer& command, bool& handled);
    // A decimal number behind a blank unless the text is empty or ends in one.
    static void AppendNumber(XJStringA& text, int32 value);
    // "%.9f" without trailing zeros and point.
    static XJStringA TrimmedNumber(double value);
    // The frame bytes of the data buffer become ring-buffer frames.
    bool TakePackets(HWInterface* source, double receiveTime);
    // The most the data buffer may hold (the data interface's ring size).
    int64 DataBufferLimit();
    void DropDataBufferHead(int64 count);

    // The bytes not yet turned into frames; consumed from m_DataHead on.
    std::vector<uint8> m_DataBuf;
    size_t m_DataHead = 0;
    uint32 m_ExpectedCounter = 0;
    bool m_WaitingForHeader = true;
    bool m_SuppressHeaderError = true;
    std::vector<uint8> m_FrameOut;
};
