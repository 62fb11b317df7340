/*
 * Gives a sensor object its life cycle, its default answers and its bookkeeping of data lost to
 * commands. The constructor enters the object in a global locked list and resets the stream state;
 * the destructor undoes this in a fixed order. Many operations here are neutral defaults or
 * refusals that depend on the type code, for sensor classes to override. A command passes
 * PrepareSending, SendDone and ReadAnswerDone, and where commands and data share one interface,
 * the stream bytes each step discards are added up under a lock until TakeCommandClear fetches
 * them.
 */
#include "Src/Core/ZKSensor.h"

#include "Base/XJAutoLock.h"
#include "Src/Core/CommandTableIndex.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Core/SensorTypeTable.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace {

// The list every class starts with: no supported serial settings.
const int32 kEmptySerialList[1] = {0};

// Follows the operation name directly, hence the leading blank: "InitAtOpen" becomes "InitAtOpen
// not handled for this sensor type! ...".
const char* const kNotHandledSuffix = " not handled for this sensor type! Please adapt implementation.";

}  // namespace

// ---------------------------------------------------------------------------
// The list of live sensor objects.

SensorList g_SensorList;

// Adding a sensor twice does not list it twice: the second call returns the index it already has.
// An index holds only until a sensor in front of it is removed.
int32 SensorList::Add(ZKSensor* sensor)
{
    XJAutoLock lock(m_Lock);
    for (size_t i = 0; i < m_Sensors.size(); ++i) {
        if (m_Sensors[i] == sensor) {
            return int32(i);
        }
    }
    m_Sensors.push_back(sensor);
    return int32(m_Sensors.size() - 1);
}

// Compares addresses and never looks into the object, so a pointer that is no longer listed may be
// asked about; it yields -1.
int32 SensorList::IndexOf(const ZKSensor* sensor) const
{
    XJAutoLock lock(m_Lock);
    for (size_t i = 0; i < m_Sensors.size(); ++i) {
        if (m_Sensors[i] == sensor) {
            return int32(i);
        }
    }
    return -1;
}

// Takes the sensor off the list without deleting it. The sensors behind it move up one place, so
// with three listed, removing index 0 turns index 2 into index 1.
bool SensorList::Remove(const ZKSensor* sensor)
{
    XJAutoLock lock(m_Lock);
    auto it = std::find(m_Sensors.begin(), m_Sensors.end(), sensor);
    if (it == m_Sensors.end()) {
        return false;
    }
    m_Sensors.erase(it);
    return true;
}

// The number may be outdated as soon as the lock is released. A loop over the sensors must
// therefore expect null from At.
int32 SensorList::Count() const
{
    XJAutoLock lock(m_Lock);
    return int32(m_Sensors.size());
}

// The lock covers the lookup alone. The list does not own its sensors, so the caller has to make
// sure that the object lives as long as it uses the pointer.
ZKSensor* SensorList::At(int32 index) const
{
    XJAutoLock lock(m_Lock);
    return index >= 0 && size_t(index) < m_Sensors.size() ? m_Sensors[size_t(index)] : nullptr;
}

// ---------------------------------------------------------------------------
// Time stamps: the state this object resets; the computations live with
// the data path.

ZKSensor::TimestampHelper::TimestampHelper(ZKSensor& owner) : m_Sensor(owner) {}

// Forgets rate and arriving mode as well, unlike SetTransferDataTS(0). Until a mode is set again,
// ConstantDatarate answers 0 and CheckDataOn answers false.
void ZKSensor::TimestampHelper::Reset()
{
    m_LastReceiveTime.store(0.0);
    m_TransferDataTS.store(0.0);
    m_ExpectedDatarate.store(0.0);
    m_FirstReceiveTime.store(0.0);
    m_NewestReceiveTime = 0.0;
    m_FirstFrameTime = 0.0;
    m_FramesTransferred = 0;
    m_DriftFactor = 0.0;
    m_LastStamp = 0.0;
    m_RateMismatch = false;
    m_DataArrivingMode.store(StartTriggered);
    m_DesiredReferenceTimestamp = 0;
    m_ReferenceTimestamp.store(0);
    // -DBL_MAX marks the offset as not yet determined: the frame clock then derives it from the
    // first sensor time stamp it meets.
    m_SensorTimeOffset = -DBL_MAX;
    m_ReferenceTime = 0.0;
    m_PrevSensorTimestamp = DBL_MAX;
    m_SensorTimeWraps = 0;
}

// Moves the transfer time on by the duration of the frames: 50 frames at 1000 per second add 50
// ms. Without a constant rate the time stays and only the frames are counted. A negative number
// moves the time back, at most to 0, and leaves the frame count alone.
void ZKSensor::TimestampHelper::IncTimestamp(int32 frames)
{
    const double rate = ConstantDatarate();
    const double inc = rate > 0.0 ? double(frames) * 1000.0 / rate : 0.0;
    const double ts = m_TransferDataTS.load();
    // 0 means that no transfer time is set; adding to it would make a time stamp out of a mere
    // duration.
    if (ts > 0.0) {
        m_TransferDataTS.store(std::max(ts + inc, 0.0));
    }
    if (frames > 0) {
        m_FramesTransferred += frames;
    }
}

// Setting 0 starts the clock anew: the receive times, the drift and the sensor offset of the old
// stream go too. The expected rate and the arriving mode stay, because they describe the sensor's
// setting and not the stream so far.
void ZKSensor::TimestampHelper::SetTransferDataTS(double time)
{
    m_TransferDataTS.store(time);
    if (time == 0.0) {
        m_FirstReceiveTime.store(0.0);
        m_NewestReceiveTime = 0.0;
        m_FirstFrameTime = 0.0;
        m_FramesTransferred = 0;
        m_DriftFactor = 0.0;
        // The frame clock never hands out a stamp below the last one. A value kept from the old
        // stream would hold back the stamps of the new one.
        m_LastStamp = 0.0;
        m_RateMismatch = false;
        // The wrap count and the previous sensor stamp need no reset here, since the frame clock
        // sets both again when it finds the offset undetermined.
        m_SensorTimeOffset = -DBL_MAX;
        m_ReferenceTime = 0.0;
    }
}

// Only ever moves the time forward. An older time, or 0, changes nothing, so this cannot restart
// the clock the way SetTransferDataTS(0) does.
void ZKSensor::TimestampHelper::SetTransferDataTSIfNewer(double time)
{
    if (time > m_TransferDataTS.load()) {
        m_TransferDataTS.store(time);
    }
}

// 0 means that no constant rate can be relied on, even if an expected rate is stored. IncTimestamp
// then leaves the transfer time where it is.
double ZKSensor::TimestampHelper::ConstantDatarate() const
{
    return m_DataArrivingMode.load() == Continuous ? m_ExpectedDatarate.load() : 0.0;
}

const char* ZKSensor::TimestampHelper::DataArrivingModeText(int32 mode)
{
    // Indexed by the mode itself, so the order must follow the mode enumeration. A mode added
    // behind StopTriggered needs its text here and a new upper bound below.
    static const char* const kTexts[] = {"Start Triggered", "Continuous", "Stopped", "Single Triggered",
                                         "Stop Triggered"};
    return mode >= 0 && mode <= StopTriggered ? kTexts[mode] : "Unknown";
}

// ---------------------------------------------------------------------------
// Construction and destruction.

ZKSensor::ZKSensor(XJLogFileList& parentLogs)
    : m_SensorLogs(new XJLogFileList(parentLogs)),
      m_SensorErrorMsg(&parentLogs),
      m_SensorErrorMsgAsync(&parentLogs),
      m_TimestampHelper(*this)
{
    m_hwIf[0].store(nullptr);
    m_hwIf[1].store(nullptr);
    m_DataTimer.Stop();
    for (int i = 0; i < SERIAL_LIST_COUNT; ++i) {
        // The pointer is never null, even for a list without entries; the count of 0 says that
        // there is nothing to read.
        m_SerialDefaults[i] = kEmptySerialList;
        m_SerialDefaultsCount[i] = 0;
    }
    g_SensorList.Add(this);
    // Both error records refer to the sensor's interface lock from here on. The destructor takes
    // the pointers back before the lock goes.
    m_SensorErrorMsg.m_pOwnerLock = &m_IfLock;
    m_SensorErrorMsgAsync.m_pOwnerLock = &m_IfLock;
    m_SensorErrorMsgAsync.m_DuplicateMode = ERRMSG_APPEND_DIFFERENT;
    ResetDataState();
    // Without it a pause still ends at the loss, only not at once.
    m_LinkLostEvent.Create(true, false);
}

ZKSensor::~ZKSensor()
{
    // The helpers' threads stop before the interfaces go.
    DeleteHelperObjects();
    // The parts of derived classes are destroyed already, so only this class's Close can run here.
    // Whatever a derived class has to close itself belongs in its own destructor.
    ZKSensor::Close();
    RegisterDataAvailEvent(nullptr);
    // From here on the list no longer hands out this sensor, while its members still exist.
    g_SensorList.Remove(this);
    // The error records let go of the files before the list that owns some
    // of them closes them.
    m_SensorErrorMsg.RemoveErrLogFile(m_SensorLogs);
    m_SensorErrorMsgAsync.RemoveErrLogFile(m_SensorLogs);
    m_OwnLogFiles.clear();
    delete m_SensorLogs;
    // The logging forwarders test this pointer, so a message logged during the rest of the
    // destruction is dropped instead of reaching a deleted list.
    m_SensorLogs = nullptr;
    m_SensorErrorMsg.m_pOwnerLock = nullptr;
    m_SensorErrorMsgAsync.m_pOwnerLock = nullptr;
    {
        XJAutoLock lock(m_DataStateLock);
        m_DataAvailEvent.Close();
    }
}

// Puts everything that describes a running stream back to its start: loss counters, rates, time
// stamps, expected closes and interface parameters. The interfaces, the serial defaults and the
// logs are not touched.
void ZKSensor::ResetDataState()
{
    m_FirstData.store(-1);
    m_SyncLost = 0;
    m_LossNamedAhead = 0.0;
    ResetCommandClear();
    int64 lostValues = 0;
    // Called for its side effect, the zeroing of both counters under their lock; the returned
    // numbers are of no interest here.
    TakeFramesLost(lostValues);
    m_OverflowKept.store(0);
    m_KeptLossLogged.store(0);
    m_Range.store(0.0);
    m_Samplerate.store(0.0);
    // Also sets the arriving mode back to StartTriggered, so the sensor does not count as
    // streaming until a class reports continuous data again.
    m_TimestampHelper.Reset();
    m_Ascii = false;
    m_SettingsChanged.store(false);
    m_CmdCloseExpected.store(false);
    m_DataCloseExpected.store(false);
    m_OutputChanged.store(false);
    m_SensorCommandDepth.store(0);
    m_FirstDataPacket.store(true);
    m_DescriptionLogPending.store(true);
    m_TransferMode.store(Any);
    m_TransferredSignal.clear();
    m_ValsPerFrameForTransfer.store(-1);
    m_IfParams.RemoveAll();
}

// Keeps the pointer and does not copy the values, so the array must live as long as the sensor
// uses it. A null pointer or a count below 1 empties the list; an unknown list number is ignored.
void ZKSensor::SetSerialDefaults(SerialDefaultList list, const int32* values, int32 count)
{
    if (list < 0 || list >= SERIAL_LIST_COUNT) {
        return;
    }
    if (!values || count <= 0) {
        m_SerialDefaults[list] = kEmptySerialList;
        m_SerialDefaultsCount[list] = 0;
        return;
    }
    m_SerialDefaults[list] = values;
    m_SerialDefaultsCount[list] = count;
}

void ZKSensor::SetSerialDefaults8N1(const int32* baudrates, int32 count)
{
    // Static because SetSerialDefaults keeps the pointers: arrays on the stack would be gone when
    // the defaults are read.
    static const int32 kEight[] = {8};
    static const int32 kZero[] = {0};
    SetSerialDefaults(SERIAL_BAUDRATES, baudrates, count);
    SetSerialDefaults(SERIAL_BYTESIZES, kEight, 1);
    SetSerialDefaults(SERIAL_PARITIES, kZero, 1);
    SetSerialDefaults(SERIAL_STOPBITS, kZero, 1);
    SetSerialDefaults(SERIAL_SENSORADDRESSES, kZero, 1);
}

// ---------------------------------------------------------------------------
// Helper objects: the finder's scanner, created by the first finder
// command, and the firmware updater of "Prepare_UpdateFirmware".

void ZKSensor::AbortScanner()
{
    // A sensor that never ran a finder command has no scanner, and there is nothing to abort. The
    // scanner object itself stays until DeleteHelperObjects.
    if (m_Scanner) {
        m_Scanner->Abort();
        m_Scanner->ClearScannerError();
    }
}

void ZKSensor::DeleteHelperObjects()
{
    DeleteFirmwareUpdater();
    // Its destruction stops the scan threads and waits for them.
    delete m_Scanner;
    // With the pointer cleared, a second call and the other helper methods see that there is no
    // scanner any more.
    m_Scanner = nullptr;
}

// Reaches only the helpers that exist at this moment. One created later has to be given the log
// list by whoever creates it.
void ZKSensor::AttachHelperLogs(XJLogFileList& logList)
{
    if (m_Scanner) {
        m_Scanner->AddScannerLogFile(logList, false);
    }
    if (m_FirmwareUpdater) {
        m_FirmwareUpdater->AddFirmwareLogFile(logList);
    }
}

void ZKSensor::DetachHelperLogs(XJLogFileList& logList)
{
    if (m_Scanner) {
        m_Scanner->RemoveScannerLogFile(logList);
    }
    if (m_FirmwareUpdater) {
        m_FirmwareUpdater->RemoveFirmwareLogFile(logList);
    }
}

// ---------------------------------------------------------------------------
// Logging forwarders.

void ZKSensor::LogSensorMessage(unsigned type, unsigned level, const char* location, const char* format, ...)
{
    // Asking for the level first saves the formatting of messages nobody records. The null test
    // covers the end of the destructor, where the list is already deleted.
    if (!m_SensorLogs || !m_SensorLogs->IsLogging(type, level)) {
        return;
    }
    va_list args;
    va_start(args, format);
    m_SensorLogs->LogV(type, level, location, format, args);
    va_end(args);
}

void ZKSensor::LogSensorData(unsigned type, const char* location, const char* tag, int count, const void* data)
{
    if (m_SensorLogs && m_SensorLogs->IsLogging(type, XJLOG_DATA)) {
        m_SensorLogs->LogData(type, XJLOG_DATA, location, tag, count, data);
    }
}

// ---------------------------------------------------------------------------
// Command table lookups.

bool ZKSensor::CommandNameFromIndex(SCmd_t index, XJStringA& name) const
{
    // On failure the name is emptied, so no earlier text can pass for the command. PrepareSending
    // then falls back on the text of S_Command.
    const SensorCmdEntry* row = CommandTableIndex::Of(m_CmdTable, m_CmdTableSize).FindIndex(index);
    if (row) {
        name = row->name;
        return true;
    }
    name.Empty();
    return false;
}

// Returns 0 both when S_Command is missing and when the class's table does not know the command;
// in the second case no error is recorded here. cmdStr is written only on success and is empty for
// a row without a keyword.
SCmd_t ZKSensor::FindSensorCmd(ParamExchange& params, XJStringA* cmdStr)
{
    XJStringA command;
    if (!params.ExtractParameter("S_Command", command, m_SensorErrorMsg, true)) {
        return 0;
    }
    const SensorCmdEntry* row = CommandTableIndex::Of(m_CmdTable, m_CmdTableSize).Find(command.c_str(), SensorType());
    if (!row) {
        return 0;
    }
    if (cmdStr) {
        *cmdStr = row->keyword ? row->keyword : "";
    }
    return row->index;
}

// ---------------------------------------------------------------------------
// Base behaviour of the virtual operations.

namespace {

// The refusal of an operation that every class must answer for its own type code.
ERR_CODE RefuseUnlessAssigned(ZKSensor& sensor, const char* operation)
{
    // An assigned code needs no override: the hook then does nothing and passes on what
    // VerifyNoSensorError answers. Codes such as 0, 11 or 76 get the refusal, with the operation
    // named in both location and text.
    if (IsAssignedSensorType(sensor.SensorType())) {
        return sensor.VerifyNoSensorError();
    }
    XJStringA location;
    location.Format("ZKSensor::%s", operation);
    XJStringA text;
    text.Format("%s%s", operation, kNotHandledSuffix);
    return sensor.m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, location.c_str(), text);
}

ERR_CODE NotSupported(ErrorMsg& err, const char* location)
{
    return err.SetError(ERR_FUNCTION_NOT_SUPPORTED, location, "This function is not supported for this sensor");
}

bool CodeIn(int32 code, const int32* codes, size_t count)
{
    return std::find(codes, codes + count, code) != codes + count;
}

}  // namespace

bool ZKSensor::SpecialClassFlag()
{
    return false;
}

int32 ZKSensor::HWInterfaceType(int32)
{
    return m_InterfaceType;
}

int32 ZKSensor::NumHWDev()
{
    return 1;
}

// By default the data comes in on the first interface. Where CmdHWDev answers the same object,
// commands and data share a link, and the loss accounting of the command methods applies.
HWInterface* ZKSensor::DataHWDev()
{
    return m_hwIf[0].load();
}

HWInterface* ZKSensor::DataHWDevForParams()
{
    return m_hwIf[0].load();
}

double ZKSensor::RealSensorBaudrate(int32 nominalBaudrate)
{
    return double(nominalBaudrate);
}

ERR_CODE ZKSensor::InitAtOpen(ParamExchange&, double*)
{
    return RefuseUnlessAssigned(*this, "InitAtOpen");
}

ERR_CODE ZKSensor::LogSensorInformation(XJStringA&)
{
    return RefuseUnlessAssigned(*this, "LogSensorInformation");
}

ERR_CODE ZKSensor::InitAfterOpen(ParamExchange&, double*)
{
    return RefuseUnlessAssigned(*this, "InitAfterOpen");
}

ERR_CODE ZKSensor::InitBeforeSensorCommand(ParamExchange&, SCmd_t)
{
    return RefuseUnlessAssigned(*this, "InitBeforeSensorCommand");
}

ERR_CODE ZKSensor::InitAfterSensorCommand(ParamExchange&, SCmd_t, ERR_CODE, bool, double*)
{
    return RefuseUnlessAssigned(*this, "InitAfterSensorCommand");
}

// Only logs and returns 0, leaving the error record unset, whereas BrowseSensor records its
// refusal as an error.
int32 ZKSensor::StartBrowseSensor(ParamExchange&, UDPSensorBrowser*)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, "ZKSensor::StartBrowseSensor",
                     "Leave, function not supported for this sensor, returned 0");
    return 0;
}

ERR_CODE ZKSensor::BrowseSensor(UDPSensorBrowser*, std::vector<ParamExchange>&, int32)
{
    return NotSupported(m_SensorErrorMsg, "ZKSensor::BrowseSensor");
}

ERR_CODE ZKSensor::SetIPConfig(ParamExchange&)
{
    return NotSupported(m_SensorErrorMsg, "ZKSensor::SetIPConfig");
}

bool ZKSensor::CheckDataOn()
{
    // Fetched once, so that the null test and the IsOpen call look at the same interface even if
    // the pointer is exchanged meanwhile.
    HWInterface* data = DataHWDev();
    return m_TimestampHelper.GetDataArrivingMode() == TimestampHelper::Continuous && ValsPerFrameInRingBuffer() > 0 &&
           data && data->IsOpen();
}

double ZKSensor::CalcSamplerate()
{
    return m_Samplerate.load();
}

double ZKSensor::FrameTransferTime()
{
    return 0.0;
}

// An override that answers false keeps the bytes out of the ring buffer; DataReceived still passes
// on an error that came with them.
bool ZKSensor::AcceptReceivedData(const void*, size_t)
{
    return true;
}

void ZKSensor::DataReceived(const void* data, size_t length, double receiveTime, ErrorMsg& err)
{
    // The data is stored before the error is looked at, so bytes delivered together with a failure
    // are not lost. The error goes to the asynchronous record, apart from the errors of commands.
    if (AcceptReceivedData(data, length)) {
        ProcessReadDataToRingBuffer(data, int32(length), CmdHWDev(), receiveTime);
    }
    if (err.HasError()) {
        m_SensorErrorMsgAsync.Move(err);
    }
}

bool ZKSensor::SensorThreadFunction(int32)
{
    return false;
}

double ZKSensor::ErrorValue(int32, int32, int32)
{
    return -1e10;
}

ERR_CODE ZKSensor::GetSensorStateDescription(ParamExchange& params)
{
    // Both parameters are set even though there is nothing to say, so a caller reading them finds
    // an empty text and not a value from an earlier call.
    params.SetParameter("SA_StateSignalName", XJStringA(), false);
    params.SetParameter("SA_SensorStateDescription", XJStringA(), false);
    return VerifyNoSensorError();
}

double ZKSensor::LastValidValue(int32)
{
    return 0.0;
}

int32 ZKSensor::MaxValuesPerFrame()
{
    return 1;
}

// Follows an override of MaxValuesPerFrame by itself: a class with 8 values per frame gets 7 here
// without a method of its own.
int32 ZKSensor::MaxOutputIndex()
{
    return MaxValuesPerFrame() - 1;
}

bool ZKSensor::IsValidValue(int32, int32, double)
{
    return true;
}

bool ZKSensor::IsRawErrorValue(int32, int32)
{
    return true;
}

int32 ZKSensor::ValueOutputIndex(int32)
{
    return 0;
}

double ZKSensor::RawToScaled(int32 rawValue, int32)
{
    return double(rawValue);
}

double ZKSensor::ScaleRawValue(int32 rawValue, int32, double)
{
    return double(rawValue);
}

// False leaves the plan as it was handed in, and the values of this index go one by one through
// ScaleRawValue. A class may answer true only if its plan gives exactly the same doubles.
bool ZKSensor::PlanValueScale(int32, ValueScalePlan&)
{
    return false;
}

bool ZKSensor::FramesOfWords32()
{
    return false;
}

bool ZKSensor::FramesOfGroups4()
{
    return false;
}

bool ZKSensor::FramesOfGroups3()
{
    return false;
}

bool ZKSensor::FramesOfWords16BE()
{
    return false;
}

int32 ZKSensor::FramesAt(const uint8*, int32, int32, int32)
{
    return 0;
}

// False means that nothing was converted: neither output array has been written to.
bool ZKSensor::ConvertFramesInBulk(const uint8*, int32, int32, const char*, int32*, double*)
{
    return false;
}

bool ZKSensor::CheckFrameStart(const uint8*, int32, int32&)
{
    return false;
}

int32 ZKSensor::ExtractRawValue(const uint8*, int32&, int32, double&)
{
    return 0;
}

// The size of a frame as stored, which may differ from the size as sent. Two values sent as 3
// bytes each make 6 bytes from the sensor but 8 in the ring buffer on interface type 2.
// RingBytesOfSensorBytes converts between the two.
int32 ZKSensor::BytesPerFrameInRingBuffer()
{
    // The card QJ8669 delivers every value converted to 4 bytes.
    if (m_InterfaceType == 2) {
        return ValsPerFrameInRingBuffer() * 4;
    }
    return BytesPerFrameFromSensor();
}

int32 ZKSensor::ValsPerFrameFromSensor()
{
    return 1;
}

int32 ZKSensor::ValsPerFrameInRingBuffer()
{
    return ValsPerFrameFromSensor();
}

XJStringA ZKSensor::DataConvHint()
{
    return XJStringA();
}

// Counts whole frames only: 20 bytes at 6 per frame give 3, and the 2 bytes left over are not
// counted. A frame size of 0 or less gives 0 instead of a division by zero.
int32 ZKSensor::FramesInBytes(int32 bytes, int32 bytesPerFrame)
{
    return bytesPerFrame > 0 ? bytes / bytesPerFrame : 0;
}

int32 ZKSensor::FramesBeforeNextRecord(int32, int32 frames)
{
    return frames;
}

int32 ZKSensor::FrameHeaderBytes()
{
    return 0;
}

int32 ZKSensor::FrameTrailerBytes()
{
    return 0;
}

bool ZKSensor::CanSwitchDataOutInterface()
{
    return true;
}

ERR_CODE ZKSensor::AutomaticSetup(ParamExchange&, int32, XJStringA&, double*)
{
    return RefuseUnlessAssigned(*this, "AutomaticSetup");
}

ERR_CODE ZKSensor::EnableMajorSignal(ParamExchange&, XJStringA&, double*)
{
    return VerifyNoSensorError();
}

// 0 says that the frames carry no time stamp of their own, so the frame clock works with receive
// and transfer times alone.
int32 ZKSensor::SensorTimestampKind()
{
    return 0;
}

void ZKSensor::ExtractSensorTimestamp(int32, int32) {}

double ZKSensor::SensorTimestampPeriod()
{
    return 0.0;
}

// This and the setup steps that follow leave their arguments untouched. False says that the class
// contributed nothing; GetActParamSetIndex answers -1 and GetStoredSetupCount 1 instead.
bool ZKSensor::AddSetupHeaderParameters(XJStringA&, double*)
{
    return false;
}

bool ZKSensor::BuildIfParams(XJStringA&, int32, double*)
{
    return false;
}

bool ZKSensor::AddSensorSpecificSetup(XJStringA&, int32, double*)
{
    return false;
}

bool ZKSensor::AddPostSensorSpecificStep(XJStringA&, double*)
{
    return false;
}

int32 ZKSensor::GetActParamSetIndex(XJStringA&, double*)
{
    return -1;
}

int32 ZKSensor::GetStoredSetupCount(XJStringA&, double*)
{
    return 1;
}

bool ZKSensor::LoadSetup(XJStringA&, int32, XJStringA&, bool, double*)
{
    return false;
}

bool ZKSensor::AddSaveSetupCommand(XJStringA&, int32, double*)
{
    return false;
}

// -1 says that there is no such output; 0 would not do, being the index of the first output. The
// same holds for the three methods below.
int32 ZKSensor::FirstOutputOfKind0()
{
    return -1;
}

int32 ZKSensor::FirstOutputNotOfKind0()
{
    return -1;
}

int32 ZKSensor::FirstOutputOfKind1()
{
    return -1;
}

int32 ZKSensor::FirstOutputOfKind2()
{
    return -1;
}

namespace {

// Trigger queries: classes expected to answer them themselves.
const int32 kTriggerNoText[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 12, 13, 14, 17, 19,
                                20, 21, 22, 25, 27, 31, 32, 36, 40, 49, 50, 52, 61, 74, 75};
// Sync queries: classes expected to answer them themselves.
const int32 kSyncShouldImplement[] = {26, 29, 30, 35, 37, 38, 39, 44, 46, 47, 51, 55, 57,
                                      58, 59, 62, 63, 64, 65, 66, 67, 68, 70, 71, 73};

// Never succeeds; the cases differ only in the text. An assigned code gets the hint at a missing
// implementation if expectedInClass is set, and an empty text otherwise.
ERR_CODE RefuseModeQuery(ZKSensor& sensor, const char* operation, bool expectedInClass)
{
    XJStringA location;
    location.Format("ZKSensor::%s", operation);
    // Must come first: code 11 is absent from kTriggerNoText, so the trigger queries pass
    // expectedInClass as true for it, and it would get the wrong text.
    if (!IsAssignedSensorType(sensor.SensorType())) {
        XJStringA text;
        text.Format("%s%s", operation, kNotHandledSuffix);
        return sensor.m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, location.c_str(), text);
    }
    if (expectedInClass) {
        XJStringA text;
        text.Format("%s should already be implemented by sensor class! Please check implementation.", operation);
        return sensor.m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, location.c_str(), text);
    }
    return sensor.m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, location.c_str(), "");
}

}  // namespace

ERR_CODE ZKSensor::IsTriggerModeActive(ParamExchange&, double*)
{
    const int32 type = SensorType();
    // Negated, because the list holds the codes that get the empty text. Type 5 is listed and gets
    // no text; type 26 is not and is told that its class should implement the query.
    return RefuseModeQuery(*this, "IsTriggerModeActive",
                           !CodeIn(type, kTriggerNoText, sizeof(kTriggerNoText) / sizeof(kTriggerNoText[0])));
}

ERR_CODE ZKSensor::DisableTriggerMode(ParamExchange&, double*)
{
    const int32 type = SensorType();
    return RefuseModeQuery(*this, "DisableTriggerMode",
                           !CodeIn(type, kTriggerNoText, sizeof(kTriggerNoText) / sizeof(kTriggerNoText[0])));
}

ERR_CODE ZKSensor::IsSyncModeActive(ParamExchange&, double*)
{
    const int32 type = SensorType();
    // Not negated, unlike the trigger queries: here the listed codes get the hint. Type 26 gets
    // it, while type 5 is refused with an empty text.
    return RefuseModeQuery(
        *this, "IsSyncModeActive",
        CodeIn(type, kSyncShouldImplement, sizeof(kSyncShouldImplement) / sizeof(kSyncShouldImplement[0])));
}

ERR_CODE ZKSensor::DisableSyncMode(ParamExchange&, double*)
{
    const int32 type = SensorType();
    return RefuseModeQuery(
        *this, "DisableSyncMode",
        CodeIn(type, kSyncShouldImplement, sizeof(kSyncShouldImplement) / sizeof(kSyncShouldImplement[0])));
}

ERR_CODE ZKSensor::GetPossibleVideoSignals(ParamExchange& params, double*)
{
    if (!IsAssignedSensorType(SensorType())) {
        return m_SensorErrorMsg.SetError(
            ERR_FUNCTION_NOT_SUPPORTED, "ZKSensor::GetPossibleVideoSignals",
            "GetPossibleVideoSignals not handled for this sensor type! Please adapt implementation.");
    }
    // A count of 0 says that there are no video signals. The other parameters are set all the
    // same, so that none keeps a value from an earlier call.
    params.SetParameter("SA_PossibleVideoSignalsCnt", int32_t(0), false);
    params.SetParameter("SA_PrepareVideosite", XJStringA(), false);
    params.SetParameter("SA_ActivateSignalCmd", XJStringA(), false);
    params.SetParameter("SA_ReadSignalCmd", XJStringA(), false);
    params.SetParameter("SA_ActivateVideoModeCmd", XJStringA(), false);
    params.SetParameter("SA_DisableVideoModeCmd", XJStringA(), false);
    params.SetParameter("SA_ChannelCnt", int32_t(1), false);
    params.SetParameter("SA_ROICmd", XJStringA(), false);
    params.SetParameter("SA_ROIParameter", XJStringA(), false);
    params.SetParameter("SA_ROIMin", int32_t(0), false);
    params.SetParameter("SA_ROIMax", int32_t(0), false);
    params.SetParameter("SA_ThresholdCmd", XJStringA(), false);
    params.SetParameter("SA_ThresholdParameter", XJStringA(), false);
    params.SetParameter("SA_ThresholdMin", 0.0, false);
    params.SetParameter("SA_ThresholdMax", 0.0, false);
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::GetSensorProperties(ParamExchange& params)
{
    if (!IsAssignedSensorType(SensorType())) {
        return RefuseUnlessAssigned(*this, "GetSensorProperties");
    }
    // Neutral values only: the interface bits of the type table are not consulted, so a class has
    // to override this to report what it supports.
    params.SetParameter("CA_SupportedInterfaces", XJStringA(), false);
    params.SetParameter("CA_SupportedInterfaceRS232", int32_t(0), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(0), false);
    params.SetParameter("CA_SupportedInterfaceRS485", int32_t(0), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(0), false);
    params.SetParameter("CA_SupportedInterfaceUSB", int32_t(0), false);
    params.SetParameter("CA_MaximumDatarate", 0.0, false);
    params.SetParameter("CA_SupportedBaudrates", XJStringA(), false);
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::BuildCommand(ParamExchange&, XJBinaryBuffer&)
{
    static const char* const kLocation = "ZKSensor::BuildCommand";
    static const int32 kNotSupportedTypes[] = {31, 49, 57, 74, 75};
    const int32 type = SensorType();
    if (!IsAssignedSensorType(type)) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "BuildCommand not handled for this sensor type! Please adapt implementation.");
    }
    if (CodeIn(type, kNotSupportedTypes, sizeof(kNotSupportedTypes) / sizeof(kNotSupportedTypes[0]))) {
        return NotSupported(m_SensorErrorMsg, kLocation);
    }
    // All other assigned types get the bare code without an entry in m_SensorErrorMsg, so a caller
    // must go by the return value and not by the error record.
    return ERR_FUNCTION_NOT_SUPPORTED;
}

// Clears the command link for a new command and books what the clear takes from a running stream.
// The order matters: first find out whether data is streaming, then look for a lost connection,
// then clear, then count.
ERR_CODE ZKSensor::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    static const char* const kLocation = "ZKSensor::PrepareSending";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, cmdIdx= %d",
                     static_cast<void*>(this), int(cmdIdx));
    // A stream the class stopped for this very command still left its
    // frames on the link.
    const bool ranInto = m_StreamRanIntoCommand.exchange(false);
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    const bool sharedLink = cmd == DataHWDev();
    // Asked before the clear, which resets the time-stamp state with the arriving mode.
    const bool streaming = sharedLink && (ranInto || CheckDataOn());
    // A link that went meanwhile (its loss is recorded before the interface
    // counts as closed, so the look above may have missed the stream) keeps
    // its frames for the transfers: the command ends with the loss.
    if (m_LostConnectionText.load()) {
        return ConnectionLostError();
    }
    // Time stamps are cleared only where the clear hits the data as well. With a link of its own
    // for commands, the stream runs on and keeps its clock.
    params.SetParameter("IP_ClearTimestamp", int32_t(sharedLink ? 1 : 0), false);
    // Remembered for the later steps of the same command. By then the clear has reset the arriving
    // mode, and CheckDataOn would no longer tell that a stream was running.
    m_CommandOnStream.store(streaming);
    // Throws away counts left by earlier clears, so that the count taken after the clear belongs
    // to this command alone.
    TakeClearedBytes(cmd);
    if (cmd->PrepareSending(params) != 0) {
        return cmd->TakeHWError(m_SensorErrorMsg);
    }
    // On a link that carries the data too, the clear dropped frames nobody
    // took: they count as lost, so the next data call reports them.
    const int32 cleared = TakeClearedBytes(cmd);
    // Without a stream the bytes are not frames, for instance the rest of an old answer, and do
    // not count as lost data.
    if (streaming && cleared > 0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation, "%d unread bytes cleared before the command",
                         int(cleared));
        XJStringA command;
        if (!CommandNameFromIndex(cmdIdx, command)) {
            ErrorMsgNoError ignored;
            params.ExtractParameter("S_Command", command, ignored, false);
        }
        NoteCommandClear(cleared, command);
    }
    return VerifyNoSensorError();
}

// Adds to what earlier commands cleared; bytes and names pile up until TakeCommandClear fetches
// them.
void ZKSensor::NoteCommandClear(int32 bytes, const XJStringA& command)
{
    StreamCutByLoss();
    std::lock_guard<std::mutex> lock(m_CommandClear.lock);
    m_CommandClear.bytes += bytes;
    // Each command named once, and a long series not without end.
    const XJStringA quoted = XJStringA::FormatS("'%s'", command.c_str());
    // The quotes keep a name from being found inside a longer one: 'SET' does not occur in 'SETUP'
    // with its quotes. The bytes are added before this return and so stay complete even when the
    // name is left out. The length is tested before appending, so the text can end somewhat above
    // 200 characters.
    if (m_CommandClear.commands.Find(quoted.c_str()) >= 0 || m_CommandClear.commands.GetLength() > 200) {
        return;
    }
    if (!m_CommandClear.commands.IsEmpty()) {
        m_CommandClear.commands += ", ";
    }
    m_CommandClear.commands += quoted;
}

// For clears that happen after PrepareSending. They count only if the command went out on the data
// link while a stream was running.
void ZKSensor::NoteClearOfCommand(HWInterface* cmd, int32 bytes, ParamExchange& params, SCmd_t cmdIdx,
                                  const char* location)
{
    if (bytes <= 0 || cmd != DataHWDev() || !m_CommandOnStream.load()) {
        return;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, location, "%d unread bytes cleared for the command", int(bytes));
    XJStringA command;
    if (!CommandNameFromIndex(cmdIdx, command)) {
        ErrorMsgNoError ignored;
        params.ExtractParameter("S_Command", command, ignored, false);
    }
    NoteCommandClear(bytes, command);
}

// Fetches and zeroes both counters, so each cleared byte is reported once. Bytes still in the
// sensor's format are converted to ring buffer size before the two are added; the sum is formed in
// 64 bits and capped at INT32_MAX. cmd must not be null.
int32 ZKSensor::TakeClearedBytes(HWInterface* cmd)
{
    const int32 ring = cmd->m_LastClearedBytes.exchange(0);
    const int32 sensor = RingBytesOfSensorBytes(cmd->m_LastClearedSensorBytes.exchange(0));
    return int32(std::min<int64>(int64(ring) + int64(sensor), INT32_MAX));
}

int32 ZKSensor::RingBytesOfSensorBytes(int32 bytes)
{
    const int32 inRing = BytesPerFrameInRingBuffer();
    const int32 fromSensor = BytesPerFrameFromSensor();
    // With equal sizes, or a size that is not known, there is nothing to convert and the number is
    // returned as it is.
    if (bytes <= 0 || inRing <= 0 || fromSensor <= 0 || inRing == fromSensor) {
        return bytes;
    }
    // A part of a frame stays a part of one.
    return int32(std::min<int64>((int64(bytes) * inRing + fromSensor - 1) / fromSensor, INT32_MAX));
}

// Waits in two passes. The first only finds the head and leaves the buffer alone, so that the data
// in front can still be measured; the second drops that data. A first pass that fails, or finds
// the head right at the front, ends the method at once.
int ZKSensor::WaitForAnswerHead(HWInterface* cmd, const XJBinaryBuffer& head, double* timeout,
                                bool returnAtAnyOtherData, ParamExchange& params, char ownLead)
{
    int offset = 0;
    const int r = cmd->WaitForData(head, timeout, &offset, false, returnAtAnyOtherData, false);
    if (r != 0 || offset == 0) {
        return r;
    }
    char lead = 0;
    int32 peeked = 0;
    // A byte equal to ownLead directly before the head belongs to the answer and not to the data.
    // With the head at offset 13 and the lead at 12, only 12 bytes count as data.
    if (ownLead != 0 && cmd->m_RingBuffer.Peek(&lead, offset - 1, 1, &peeked) >= 0 && peeked == 1 && lead == ownLead) {
        --offset;
    }
    // The head is there: the wait that drops what precedes it returns at
    // once. Bytes an overflow took meanwhile are counted as overflow.
    const int32 lostBefore = cmd->m_RingBuffer.GetLostBytes();
    // Counted while they are there: frames of text have no fixed size.
    const int32 inFront = RingBytesOfDropped(cmd->m_RingBuffer, 0, offset);
    double now = 0.0;
    int at = 0;
    const int dropping = cmd->WaitForData(head, &now, &at, true, false, false);
    if (dropping != 0) {
        return dropping;
    }
    const int32 overwritten = cmd->m_RingBuffer.GetLostBytes() - lostBefore;
    // If the buffer overflowed between the passes, the overwritten bytes are taken off, since they
    // are counted elsewhere. With 100 bytes in front and 30 overwritten, 70 were dropped here; the
    // lower bound of 0 covers an overflow that reached past the head.
    const int32 dropped = overwritten > 0 ? std::max(offset - overwritten, 0) : inFront;
    NoteDroppedInFront(cmd, dropped, params, "ZKSensor::WaitForAnswerHead");
    return 0;
}

void ZKSensor::NoteDroppedInFront(HWInterface* cmd, int32 bytes, ParamExchange& params, const char* location,
                                  const XJStringA* name)
{
    if (bytes <= 0 || cmd != DataHWDev() || !m_CommandOnStream.load()) {
        return;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, location, "%d data bytes in front of the answer dropped",
                     int(bytes));
    // A card in command mode handed them over as the sensor sent them.
    const int32 sensorBytes = cmd->SensorBytesOfDropped(bytes);
    // Only the share in sensor format is converted. Of 20 bytes with 12 in sensor format, at 6
    // bytes per frame sent and 8 stored, the result is 20 - 12 + 16 = 24.
    bytes = bytes - sensorBytes + RingBytesOfSensorBytes(sensorBytes);
    XJStringA command;
    // A name given by the caller takes precedence over S_Command.
    if (name) {
        command = *name;
    } else {
        ErrorMsgNoError ignored;
        params.ExtractParameter("S_Command", command, ignored, false);
    }
    NoteCommandClear(bytes, command);
}

void ZKSensor::NoteFramesLost(int64 frames, int64 values)
{
    // Without a lost frame the call has no effect, whatever values says. A negative number of
    // values is counted as 0.
    if (frames <= 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_FramesLost.lock);
    m_FramesLost.frames += frames;
    m_FramesLost.values += std::max<int64>(values, 0);
}

// Reads and zeroes both numbers under one lock, so a loss noted at the same time goes entirely
// into this report or entirely into the next.
int64 ZKSensor::TakeFramesLost(int64& values)
{
    std::lock_guard<std::mutex> lock(m_FramesLost.lock);
    const int64 frames = m_FramesLost.frames;
    values = m_FramesLost.values;
    m_FramesLost.frames = 0;
    m_FramesLost.values = 0;
    return frames;
}

XJStringA ZKSensor::TakeUncountedLoss()
{
    return XJStringA();
}

// Hands over the bytes and the names together and empties both. A command named in this report can
// therefore be named again in the next.
int32 ZKSensor::TakeCommandClear(XJStringA& commands)
{
    std::lock_guard<std::mutex> lock(m_CommandClear.lock);
    const int32 bytes = m_CommandClear.bytes;
    commands = m_CommandClear.commands;
    m_CommandClear.bytes = 0;
    m_CommandClear.commands.Empty();
    return bytes;
}

void ZKSensor::ResetCommandClear()
{
    XJStringA ignored;
    TakeCommandClear(ignored);
}

// Returns the send result unchanged, even without an interface. After a failed send the
// interface's error also moves into the sensor's record, so the caller finds the details there.
ERR_CODE ZKSensor::SendDone(ParamExchange& params, int32 sendResult)
{
    HWInterface* cmd = CmdHWDev();
    if (cmd) {
        cmd->SendDone(params, sendResult);
        if (sendResult != 0) {
            cmd->TakeHWError(m_SensorErrorMsg);
        }
    }
    return sendResult;
}

ERR_CODE ZKSensor::OnReadAnswerError(ParamExchange& params, ERR_CODE error, const XJStringA& errMsg,
                                     const XJBinaryBuffer* answer)
{
    return OnReadAnswerError(params, error, errMsg.c_str(), answer);
}

ERR_CODE ZKSensor::OnReadAnswerError(ParamExchange& params, ERR_CODE error, const char* errMsg,
                                     const XJBinaryBuffer* answer)
{
    static const char* const kLocation = "ZKSensor::OnReadAnswerError";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, error= %d, errMsg= %s, answer= %lpPtr", static_cast<void*>(this), int(error),
                     errMsg ? errMsg : "", static_cast<const void*>(answer));
    // Emptied so that the caller does not take the answer of an earlier command for that of the
    // failed one.
    params.SetParameter("SA_CompleteAnswer", XJStringA(), false);
    XJStringA command;
    SHOW_SENSOR_ERROR(params.ExtractParameter("S_Command", command, m_SensorErrorMsg, true));
    XJStringA text;
    // The command is appended in quotes: "No answer" for a command GET_INFO reads "No answer
    // 'GET_INFO'". A null message leaves just the quoted command.
    text.Format("%s '%s'", errMsg ? errMsg : "", command.c_str());
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "Leave, returned %s", GetErrorCodeName(error));
    return m_SensorErrorMsg.SetError(error, kLocation, text);
}

double ZKSensor::DefaultSensorAnswerTimeout()
{
    const SensorTypeInfo* info = FindSensorTypeInfo(SensorType());
    // Codes without a row, such as 0 and 11, use the time kept in the member.
    return info ? info->answerTimeout : m_AnswerTimeoutOutsideTable;
}

// Always an error: a class whose commands have answers to read must override it.
ERR_CODE ZKSensor::ReadAnswer(ParamExchange&)
{
    return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, "ZKSensor::ReadAnswer",
                                     "Answer to unknown sensor command cannot be read");
}

ERR_CODE ZKSensor::ReadAnswerDone(ParamExchange& params, SCmd_t cmdIdx)
{
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return VerifyNoSensorError();
    }
    // As in PrepareSending, old counts are discarded first, so that only what ReadAnswerDone
    // itself clears is charged to the command.
    TakeClearedBytes(cmd);
    const int result = cmd->ReadAnswerDone();
    // An interface that clears behind the answer (a card channel) drops
    // the frames that came in the meantime: the command's loss as well.
    NoteClearOfCommand(cmd, TakeClearedBytes(cmd), params, cmdIdx, "ZKSensor::ReadAnswerDone");
    if (result == ERR_WARNING && !m_SensorOpen.load()) {
        // A closed interface while the sensor is not open is no news.
        ErrorMsg dropped;
        // Collects the interface's pending error in a local record that ends with this block, so
        // that it does not turn up later as the sensor's error.
        cmd->CheckHWErrorAsync(dropped);
        return VerifyNoSensorError();
    }
    if (result != 0) {
        return result;
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::InterpretAnswer(ParamExchange&)
{
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::InterpretGenericAnswer(ParamExchange&, const char**, SCmd_t)
{
    return NotSupported(m_SensorErrorMsg, "ZKSensor::InterpretGenericAnswer");
}

bool ZKSensor::ExpectsMoreAnswerData(const void*, size_t)
{
    return true;
}

// A model's type is its registered class's; its names and interfaces are
// its type table row's.
int32 ZKSensor::SensorType()
{
    // Keyed by the dynamic type: during construction it is a base's.
    const std::type_info* type = &typeid(*this);
    // The acquire pairs with the release below: a thread that sees the matching type also sees the
    // code stored before it.
    if (m_ClassCodeType.load(std::memory_order_acquire) == type) {
        return m_ClassCode.load(std::memory_order_relaxed);
    }
    const int32 code = RegisteredClassCode(*this);
    m_ClassCode.store(code, std::memory_order_relaxed);
    // Stored after the code, never before; otherwise another thread could find its type confirmed
    // and read a code not yet written.
    m_ClassCodeType.store(type, std::memory_order_release);
    return code;
}

bool ZKSensor::IsInterfaceSupported(int32 interfaceType)
{
    // 0 asks about the interface type the sensor is currently set to.
    return SensorTypeSupportsInterface(SensorType(), interfaceType == 0 ? m_InterfaceType : interfaceType);
}

const char* ZKSensor::SensorTypeName()
{
    return SensorTypeNameOf(SensorType());
}

const char* ZKSensor::SensorBrowserName()
{
    // A class of a name other than its row's identifies itself by that name.
    const SensorTypeInfo* info = FindSensorTypeInfo(SensorType());
    const char* name = SensorTypeName();
    // The texts are compared, not the pointers, since a class may return the same name from a
    // string of its own. The null tests come first because strcmp needs two valid strings; without
    // a row or a name the result is simply what SensorTypeName gave.
    if (!info || !name || std::strcmp(name, info->typeName) != 0) {
        return name;
    }
    return SensorBrowserNamesOf(*info);
}
