// SensorQNV89x4: the common base of the confocal controllers QNV8964 and
// QNV8914 on SensorQNV: their command texts and answers (status, analog
// outputs, refractive-index files), the serial baud-rate switch, measured
// values in 6-character text fields, the spectrum stream ("Get_Spectrum"),
// the refractive-index file upload and, on USB, the 16-bit word link.
// Abstract: the models give PixelCount and their own commands.
//
// Threads: commands run on the caller's thread under the API's instance
// lock. The command interface's reader thread decodes USB words
// (ProcessReadDataToRingBuffer) under the interface's m_BufferWriteLock,
// which also guards every reset of the decoder state; it reads
// m_SpectrumMode through the frame size, hence atomic. Get_Spectrum meets
// the reader only at the ring buffer's locks.
#pragma once

#include "Src/Sensors/Dollar/QNV/QNV89x4Frames.h"
#include "Src/Sensors/Dollar/QNV/SensorQNV.h"

#include <atomic>

class SensorQNV89x4 : public SensorQNV {
public:
    // The interface GUIDs of the USB kinds; their vendor and product ids
    // come from IP_UsbVendorId and IP_UsbProductId (none by default).
    static constexpr const char* kWinUsbGuid = "9275f028-1435-4ee9-b877-6ad7e0c085de";
    static constexpr const char* kUsbIoGuid = "00ee3068-440b-11dc-8314-0800200c9a66";

    explicit SensorQNV89x4(XJLogFileList& parentLogs);
    ~SensorQNV89x4() override;

    bool IsInterfaceSupported(int32 interfaceType) override;
    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    ERR_CODE InitAfterOpen(ParamExchange& params, double* specialTimeout) override;
    bool CheckDataOn() override;
    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override;
    int32 MaxValuesPerFrame() override { return 16; }
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    // The base's scaling of a frame value without its virtual steps: it
    // runs for every value of a USB stream.
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool PlanValueScale(int32 valueIndex, ValueScalePlan& plan) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    // Binary frames go whole through ConvertFramesInBulk, not the core's word path.
    bool FramesOfWords16BE() override { return false; }
    bool ConvertFramesInBulk(const uint8* data, int32 frames, int32 bytesPerFrame, const char* keep, int32* rawValues,
                             double* scaledValues) override;
    int32 BytesPerFrameFromSensor() override;
    int32 FrameHeaderBytes() override;
    int32 FrameTrailerBytes() override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE SendDone(ParamExchange& params, int32 sendResult) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    int32 CCDFrameBytes() override { return 4 * PixelCount() + 7; }
    // 16-bit values of one spectrum.
    virtual int32 SpectrumValueCount() { return PixelCount(); }

    ERR_CODE InterpretGetStatus(const char*& cursor, int32 length, ParamExchange& params);
    // ANA: the analog outputs of the status.
    ERR_CODE InterpretStatusKey(const char* location, const char* key, const char*& cursor, ParamExchange& params,
                                bool& known) override;
    ERR_CODE InterpretAnalogOut(const char*& cursor, ParamExchange& params);

    // The spectrum stream.
    ERR_CODE GetSpectrum(ParamExchange& params);
    // offset: from the ring buffer's read position; moves to a complete
    // spectrum (true) or stays (false).
    bool FindNextSpectrum(int32& offset);
    ERR_CODE ReadSpectrum(ParamExchange& params);

    ERR_CODE UploadRefractiveIndexFile(ParamExchange& params, double* specialTimeout);

    // The USB word link.
    ERR_CODE SetFillData(double* specialTimeout);
    // Decodes one read into m_UsbDecoded (reader thread, under the lock above).
    void DecodeUsbWords(const uint8* data, int32 count);
    bool IsUsbLink() { return RemoteInterfaceType() == 4; }

    // The answer of a generic sub-command (fill word, file blocks): -16
    // with SA_ErrorText when the controller refused it.
    ERR_CODE CheckSubCommandAnswer(ParamExchange& local, const char* keyword, const char* command);

    // Members, in this order.
    std::atomic<bool> m_SpectrumMode{false};
    QNV89x4Frames::UsbDecoder m_Usb;
    XJBinaryBuffer m_SpectrumData;
    XJBinaryBuffer m_UsbDecoded;
    int32 m_DefaultTimerResolution = -1;

public:
    // A model's command with int32 arguments: "$" + keyword + the format
    // filled with the named values (required) + CR LF.
    struct ModelCommand {
        SCmd_t index;
        double timeoutMs;  // 0: the default
        const char* format;
        const char* names[2];
    };

protected:
    // The decoder back to "outside" under the reader's lock.
    void ResetUsbDecoder();

    // True when index is a row of the table; result is then the build's.
    bool BuildModelCommand(ParamExchange& params, XJBinaryBuffer& command, const ModelCommand* rows, int32 count,
                           ERR_CODE& result);
    // The model's own command rows, which BuildCommand tries first.
    template <int32 N>
    void SetModelCommands(const ModelCommand (&rows)[N])
    {
        m_ModelCommands = rows;
        m_ModelCommandCount = N;
    }

private:
    const ModelCommand* m_ModelCommands = nullptr;
    int32 m_ModelCommandCount = 0;
};
