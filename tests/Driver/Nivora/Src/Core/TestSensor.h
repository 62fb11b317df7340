// A small sensor class for the core's tests: it accepts the interface kinds
// a test chooses, describes fixed frames, and detects its device with one
// command line ("ID?\r\n" answered by the device's name and CR LF).
#pragma once

#include "Src/Core/ZKSensor.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class TestSensor : public ZKSensor {
public:
    static constexpr const char* kDefaultName = "TSENSOR";

    explicit TestSensor(XJLogFileList& parentLogs, int32 type = 6);
    ~TestSensor() override;

    // Configuration, before Open.
    void AcceptInterface(int32 interfaceType) { m_Accepted.push_back(interfaceType); }
    void SetNumHWDev(int32 count) { m_NumHWDev = count; }
    void SetFrame(int32 bytesPerFrame, int32 valsPerFrame)
    {
        m_BytesPerFrame = bytesPerFrame;
        m_ValsPerFrame = valsPerFrame;
    }
    void SetSerialLists(const std::vector<int32>& baudrates);
    void SetRealBaudrateFactor(double factor) { m_RealBaudFactor = factor; }
    // A step that fails with -1 and a text of its own.
    void FailStep(const std::string& step) { m_FailStep = step; }
    // Off: only the base destructor closes (what a class without a Close of its own gets).
    void SetCloseInDestructor(bool close) { m_CloseInDestructor = close; }

    int32 SensorType() override { return m_Type; }
    const char* SensorTypeName() override { return kDefaultName; }
    bool IsInterfaceSupported(int32 interfaceType) override;
    int32 NumHWDev() override { return m_NumHWDev; }
    HWInterface* DataHWDev() override;
    HWInterface* DataHWDevForParams() override { return DataHWDev(); }
    double RealSensorBaudrate(int32 nominal) override { return double(nominal) * m_RealBaudFactor; }
    ERR_CODE InitAtOpen(ParamExchange& params, double* timeout) override;
    ERR_CODE InitAfterOpen(ParamExchange& params, double* timeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* timeout) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* timeout) override;
    int32 BytesPerFrameFromSensor() override { return m_BytesPerFrame; }
    int32 ValsPerFrameFromSensor() override { return m_ValsPerFrame; }
    ERR_CODE Close() override;

    // Runs at the end of InitAfterOpen (a device that goes meanwhile, say).
    std::function<void()> m_OnInitAfterOpen;

    // Records.
    int InitAtOpenCalls() const { return m_InitAtOpenCalls.load(); }
    int CloseCalls() const { return m_CloseCalls.load(); }
    std::vector<int32> AutomaticSetupModes() const { return m_SetupModes; }
    std::string DetectedName() const { return m_DetectedName; }

private:
    ERR_CODE FailIfAsked(const char* step);

    int32 m_Type;
    std::vector<int32> m_Accepted;
    int32 m_NumHWDev = 1;
    int32 m_BytesPerFrame = 4;
    int32 m_ValsPerFrame = 1;
    double m_RealBaudFactor = 1.0;
    std::string m_FailStep;
    bool m_CloseInDestructor = true;
    std::vector<int32> m_Lists[SERIAL_LIST_COUNT];
    std::atomic<int> m_InitAtOpenCalls{0};
    std::atomic<int> m_CloseCalls{0};
    std::vector<int32> m_SetupModes;
    std::string m_DetectedName;
};
