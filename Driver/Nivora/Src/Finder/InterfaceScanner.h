// InterfaceScanner: the driver's sensor search. For one sensor type it
// starts one scan thread per serial port, card channel, USB range, local
// network address and Ethernet adapter channel, merges what the threads find
// into one list and answers the finder commands of its sensor instance
// ("Start_FindSensor", "Get_FindSensorProgress", "Get_FoundSensor",
// "Abort_FindSensor", "Set_IPConfig").
//
// Threads: the caller's thread (the API call, under the instance lock) runs
// the operations; the scan threads share the scanner lock with it. Abort
// does not take the lock, since the threads need it for their last call.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Base/XJEvent.h"
#include "Base/XJLogFile.h"
#include "Base/XJString.h"
#include "Base/XJThread.h"
#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"
#include "Src/Core/SensorHelperHooks.h"

#include <atomic>
#include <memory>
#include <vector>

class ZKSensor;
class UDPSensorBrowser;

// Whether every line of a found path text is already a whole line of the
// merged text ("10.215.9.1" is not known from "10.215.9.11"); an empty text
// counts as known.
bool IsKnownPathText(const XJStringA& merged, const XJStringA& found);

// After a step that may have left an error in m_ScannerErrorMsg: logs where
// and returns the held code. For members of InterfaceScanner.
#define CHECK_SCANNER_ERROR(statement)                                                                                 \
    do {                                                                                                               \
        statement;                                                                                                     \
        if (m_ScannerErrorMsg.HasError()) {                                                                            \
            return ShowScannerError(__FILE__, __LINE__, #statement);                                                   \
        }                                                                                                              \
    } while (0)

class InterfaceScanner : public SensorFinderHooks {
public:
    class Scanner;
    typedef void (*ThreadBody)(void* userData, volatile XJThreadState* mode);

    // Interface kinds by IP_Interface index.
    enum Kind : int32 {
        kNone = 0,
        kRS232 = 1,
        kQJ8669 = 2,
        kTCPIP = 3,
        kQJ8662 = 6,
        kWinUSB = 7,
        kQJ8669_USB = 8,
        kQJ8662_ETH = 10,
        kLastKind = 12,
    };

    explicit InterfaceScanner(XJLogFileList& sensorLogs);
    ~InterfaceScanner() override;
    InterfaceScanner(const InterfaceScanner&) = delete;
    InterfaceScanner& operator=(const InterfaceScanner&) = delete;

    ERR_CODE StartScan(ParamExchange& paramIn);
    ERR_CODE GetProgress(ParamExchange& out);
    ERR_CODE GetResult(ParamExchange& paramExchange);
    ERR_CODE Abort() override;
    ERR_CODE SetIPConfig(ParamExchange& paramExchange);

    void AddScannerLogFile(XJLogFileList& logList, bool alreadyOwn) override;
    void RemoveScannerLogFile(XJLogFileList& logList) override;
    void ClearScannerError() override { m_ScannerErrorMsg.Clear(); }
    bool IsRunning();
    void Clean();
    ERR_CODE VerifyNoScannerError();

    // The device descriptions of serial ports that are never scanned when
    // the port list is enumerated; removes them (and the ports of the
    // QJ8669/USB adapters) from both lists, appending the removed names to
    // the status text.
    void RemoveInvalidDevicesFromList(std::vector<XJStringA>& ports, std::vector<XJStringA>& descriptions,
                                      const std::vector<XJStringA>& adapterPorts, bool scanQJ8662);
    // Whether the entry stands for a sensor already in the list; its index.
    bool FindSameSensor(const ParamExchange& entry, size_t& index) const;
    // Merges the finished results of all threads (under the lock).
    ERR_CODE CopyResult();

    const XJStringA& ScanStatus() const { return m_ScanStatus; }
    size_t ThreadCount() const { return m_Threads.size(); }
    const std::vector<ParamExchange>& Results() const { return m_AllResults; }

    // Members, in this order.
    std::vector<ParamExchange> m_AllResults;
    ErrorMsg m_ScannerErrorMsg;

private:
    XJCriticalSection m_ErrorLock;
    XJCriticalSection m_Lock;
    std::unique_ptr<XJLogFileList> m_LogFiles;
    XJStringA m_ScanStatus;
    std::vector<Scanner*> m_Threads;

    // The QJ8669/USB adapters of the current search, enumerated once.
    bool m_AdaptersEnumerated = false;
    std::vector<uint32> m_AdapterNumbers;
    std::vector<XJStringA> m_AdapterSerials;
    std::vector<XJStringA> m_AdapterPorts;

    ERR_CODE AllocSensorInstance(int32 type, ZKSensor*& sensor, bool asInterface);
    ERR_CODE AddNewScanner(ZKSensor*& sensor, ParamExchange& local, ThreadBody body, const XJStringA& threadName);
    void ProcessScanHints(ParamExchange& local, ParamExchange& paramIn, bool scanBaudrate, bool scanByteSize,
                          bool scanParity, bool scanStopbits, bool scanSensorAddresses, std::vector<int32>* channels);
    void EnumerateUsbAdapters();
    void StopAll(const char* location);

    // The work per interface kind; an error ends the search.
    ERR_CODE ScanKind(int32 kind, int32 type, ParamExchange& local, ParamExchange& paramIn, ZKSensor*& spare,
                      ErrorMsg& firstError);
    ERR_CODE ScanRS232(int32 type, ParamExchange& local, ParamExchange& paramIn, ZKSensor*& spare,
                       ErrorMsg& firstError);
    ERR_CODE ScanCards(int32 kind, int32 type, ParamExchange& local, ParamExchange& paramIn, ZKSensor*& spare,
                       ErrorMsg& firstError);
    ERR_CODE ScanTCPIP(int32 type, ParamExchange& local, ZKSensor*& spare, ErrorMsg& firstError);
    ERR_CODE ScanWinUSB(int32 type, ParamExchange& local, ZKSensor*& spare, ErrorMsg& firstError);
    ERR_CODE ScanQJ8669_USB(int32 type, ParamExchange& local, ParamExchange& paramIn, ZKSensor*& spare,
                            ErrorMsg& firstError);
    ERR_CODE ScanQJ8662_ETH(int32 type, ParamExchange& local, ParamExchange& paramIn, ZKSensor*& spare,
                            ErrorMsg& firstError);

    bool Logs(unsigned level) const;
    void Log(unsigned level, const char* location, const char* format, ...);
    ERR_CODE ShowScannerError(const char* file, int line, const char* statement);

    friend class Scanner;
};

// One scan thread: owns one sensor object of the searched type and probes
// one connection with it on its own XJThread.
class InterfaceScanner::Scanner {
public:
    Scanner(ZKSensor* sensor, XJCriticalSection* lock, XJLogFileList& scannerLogs, const ParamExchange& params);
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    ERR_CODE SetAdditionalParameters(ParamExchange& local, ErrorMsg& err);
    bool Start(ThreadBody body, const char* name);
    // Asks the thread to stop; with a wait of more than 0 ms waits that
    // long and then counts the thread finished. False when the thread could
    // not take the request or did not end.
    bool Abort(int waitMs);
    double Progress();
    ERR_CODE CopySensorToResult(bool all, ErrorMsg& err);
    void AddScannerLogFile(XJLogFileList& logList);
    void RemoveScannerLogFile(XJLogFileList& logList);

    static void ScanSerialThread(void* userData, volatile XJThreadState* mode);
    static void ScanUSBThread(void* userData, volatile XJThreadState* mode);
    static void ScanEthernetThread(void* userData, volatile XJThreadState* mode);

    bool OpenInterface(ParamExchange& params, bool& notPresent);
    bool ScanMultipleSensorAddresses();

    // Members, in this order.
    std::vector<ParamExchange> m_PendingResults;
    std::vector<ParamExchange> m_FinishedResults;
    XJStringA m_Status;
    // Set by Abort, never reset: the sensor object's waits for its device
    // (open, answers, pauses) end on it, so a stop is not held up by a
    // silent connection's time-outs. Declared before the thread, which
    // waits on it while it runs.
    XJEvent m_AbortEvent;
    XJThread m_Thread;
    ZKSensor* m_Sensor;
    std::unique_ptr<XJLogFileList> m_LogFiles;
    XJCriticalSection* m_Lock;
    ParamExchange m_Params;
    UDPSensorBrowser* m_Browser = nullptr;
    std::atomic<int32> m_ActStep{0};
    std::atomic<int32> m_MaxSteps{0};
    bool m_ScanBaudrate = false;
    bool m_ScanByteSize = false;
    bool m_ScanParity = false;
    bool m_ScanStopbits = false;
    bool m_ScanSensorAdress = false;
    bool m_Alive = false;

private:
    enum Dim { kBaud = 0, kByteSize, kParity, kStopbits, kAddress, kDims };
    std::vector<int32> m_Values[kDims];
    const int32* m_List[kDims] = {};
    int32 m_Count[kDims] = {};
    int32 m_Index[kDims] = {};

    bool Varied(int dim) const;
    void SelectSerialHWParam(ParamExchange& params);
    bool SetSerialHWParam(ParamExchange& params);
    bool IncSerialHWParam();
    void SerialMode0();
    void SerialMode1(volatile XJThreadState* mode);
    void Finish(const char* location);
    void SetDone(volatile XJThreadState* mode);
    void Log(unsigned level, const char* location, const char* format, ...);
};
