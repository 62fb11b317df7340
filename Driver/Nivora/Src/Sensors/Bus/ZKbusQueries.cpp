// The bus sensor's read-only commands, answered from its data blocks (read
// from the sensor or taken from the block store), the measurement requests,
// and the descriptions the sensor core asks for: transmitted values, sensor
// properties, values per frame, output index and scaling of a frame value.
#include "Src/Sensors/Bus/ZKbus.h"

#include "Base/XJExactTime.h"
#include "Src/Sensors/Bus/Blocks/BootloaderBlock.h"
#include "Src/Sensors/Bus/Blocks/DiagnosticBlock.h"
#include "Src/Sensors/Bus/Blocks/ElecFixBlock.h"
#include "Src/Sensors/Bus/Blocks/ElecLiveBlock.h"
#include "Src/Sensors/Bus/Blocks/FunctionBlock.h"
#include "Src/Sensors/Bus/Blocks/ManageBlock.h"
#include "Src/Sensors/Bus/Blocks/SensorBlock.h"
#include "Src/Sensors/Bus/Blocks/UserLevelBlock.h"
#include "Src/Sensors/Bus/Blocks/ValueConfBlock.h"
#include "Src/Sensors/Bus/ZKbusSteps.h"

#include <cfloat>
#include <cmath>

namespace {

// The measuring period of a rate as the sensor keeps it: whole microseconds
// and a 16-bit fraction.
struct ZKbusRefreshTime {
    // Reaches up to 4294967295 microseconds, a little under 72 minutes.
    uint32 whole;
    // Counts in steps of 1/65536 microsecond, so 32768 stands for half a microsecond.
    uint16 fraction;
};

// Splits the period of a rate into its two fields. 3000 Hz is 333.333 microseconds, which gives
// whole 333 and fraction 21845 (0.3333 * 65536, cut off). A rate of 0 or less counts as an
// endlessly long period and ends at the largest value.
ZKbusRefreshTime ZKbusPeriodOf(double rateHz)
{
    const double period = rateHz > 0.0 ? 1000000.0 / rateHz : DBL_MAX;
    if (period <= 0.0) {
        return {0, 0};
    }
    // The limit comes before the cast because converting a double beyond the uint32 range is
    // undefined.
    if (period > 4294967295.0) {
        return {4294967295u, 65535};
    }
    const uint32 whole = uint32(period);
    // The fraction is cut off, not rounded, so it stays below 65536 and never has to carry into
    // the whole part.
    return {whole, uint16((period - double(whole)) * 65536.0)};
}

// The way back from ZKbusPeriodOf, exact only to the resolution of the fraction: 333 and 21845
// give about 3000.00005 Hz. A period of 0 yields DBL_MAX instead of a division by zero.
double ZKbusRateOf(uint32 whole, uint16 fraction)
{
    const double period = double(whole) + double(fraction) / 65536.0;
    return period > 0.0 ? 1000000.0 / period : DBL_MAX;
}

// Names of the averaging and trigger flags of Get_ElecFixParams, by bit.
const char* const kZKbusFilterFlags[] = {"SA_MovingAverage",         "SA_ArithmeticAverage", "SA_Median",
                                         "SA_DynamicNoiseRejection", "SA_FIRFilter",         "SA_KalmanFilter"};
// The position in the table is the bit number: SA_GateEdgeRising at position 4 belongs to bit
// 0x10. The loop in GetElecFixParams runs over both tables with one index from 0 to 5, so they
// must keep the same six places.
const char* const kZKbusTriggerFlags[] = {"SA_TriggerEdgeRising", "SA_TriggerEdgeFalling", "SA_TriggerLevelHigh",
                                          "SA_TriggerLevelLow",   "SA_GateEdgeRising",     "SA_GateEdgeFalling"};

}  // namespace

// Converts an index as the driver keeps it into the single bit used in the block: 1 gives 0x01, 3
// gives 0x04, 6 gives 0x20, and 0 stays 0.
uint32 ZKbus::IndexToBit(int32 index)
{
    if (index == 0) {
        return 0;
    }
    // An index outside 0 to 6 gives 0xFFFF, which equals none of the single bits, so a comparison
    // with a regular sensor value fails.
    return index >= 1 && index <= 6 ? uint32(1) << (index - 1) : 0xFFFF;
}

// ---------------------------------------------------------------------------
// Blocks from the store or the sensor.

FunctionBlock* ZKbus::FunctionBlockOf(ParamExchange& params, double* specialTimeout)
{
    // The store is asked first, and only a missing block costs a telegram. CP_UseCachedParameter
    // plays no part here, so code that needs the present state of the sensor has to call
    // ReadFunctionBlock itself.
    FunctionBlock* block = FindBlockOf<FunctionBlock>(Block::FunctionIdx, Block::DefaultPage);
    return block ? block : ReadFunctionBlock(params, specialTimeout);
}

// Same order as FunctionBlockOf. The result is null if the store has no block and the read
// delivers none, so callers have to check it.
ElecLiveBlock* ZKbus::ElecLiveBlockOf(ParamExchange& params, double* specialTimeout)
{
    ElecLiveBlock* block = FindBlockOf<ElecLiveBlock>(Block::ElecLiveIdx, Block::DefaultPage);
    return block ? block : ReadElecLiveBlock(params, specialTimeout);
}

// ProcessFunctionCodes gets its waiting times here. When the block is not stored yet, that means
// one more read in the middle of handling an answer.
ElecFixBlock* ZKbus::ElecFixBlockOf(ParamExchange& params, double* specialTimeout)
{
    ElecFixBlock* block = FindBlockOf<ElecFixBlock>(Block::ElecFixIdx, Block::DefaultPage);
    return block ? block : ReadElecFixBlock(params, specialTimeout);
}

namespace {

// A block from the store when the caller allows it (CP_UseCachedParameter,
// default true), else read.
template <class T, class ReadFn>
T* ZKbusQueryBlock(ZKbus& bus, ParamExchange& params, uint8 index, ReadFn read, ERR_CODE& error)
{
    // A null result comes with the code to return in error, and the callers pass it on unchanged.
    // On success error is not touched, so callers set it to 0 beforehand.
    const bool useCached = params.ExtractParameterBool("CP_UseCachedParameter", true, bus.m_SensorErrorMsg);
    if (bus.m_SensorErrorMsg.HasError()) {
        error = bus.ShowSensorError(__FILE__, __LINE__,
                                    "paramExchange.ExtractParameterBool "
                                    "(\"CP_UseCachedParameter\", true, m_SensorErrorMsg)");
        return nullptr;
    }
    // If the caller refuses cached data, the store is not searched at all and the block is read
    // even though one is there.
    T* block = useCached ? bus.FindBlockOf<T>(index, Block::DefaultPage) : nullptr;
    if (!block) {
        // The read function is a lambda of the caller and works with that caller's params and
        // specialTimeout.
        block = read();
    }
    if (!block) {
        // A read can return null with or without a sensor error. The second case gets
        // ERR_WRONG_PARAMETER, so that the caller does not return a success code without a block.
        error = bus.m_SensorErrorMsg.HasError()
                    ? bus.ShowSensorError(__FILE__, __LINE__, "Read block (paramExchange, specialTimeout)")
                    : bus.m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, "ZKbus::ReadBlock", "");
    }
    return block;
}

}  // namespace

// ---------------------------------------------------------------------------
// Identification.

ERR_CODE ZKbus::GetControllerInfo(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::GetControllerInfo";
    // Keeps the error of the manage block while the bootloader block is tried.
    ErrorMsg manageError;
    // A sensor known to be in its bootloader is not asked for the manage block again; control goes
    // straight to the bootloader block.
    if (!m_IsInBootloader) {
        // Read from the sensor on each call and not taken from the store, because the answer also
        // shows whether the main program is running.
        if (ManageBlock* manage = ReadManageBlock(params, specialTimeout)) {
            params.SetParameter("SA_ArticleNumber", manage->ArticleNumber(), true);
            params.SetParameter("SA_BoardArticleNumber", manage->BoardArticleNumber(), true);
            params.SetParameter("SA_ControllerName", manage->ControllerName(), true);
            params.SetParameter("SA_SerialNumber", manage->SerialNumber(), true);
            params.SetParameter("SA_Option", manage->Option(), true);
            params.SetParameter("SA_Softwareversion", manage->SoftwareVersion(), true);
            // The caller gets the decoded fields only; the whole answer is taken out of the
            // exchange.
            params.RemoveParameter("SA_CompleteAnswer");
            return VerifyNoSensorError();
        }
        // The error is set aside before the second read, so that a successful bootloader answer is
        // not reported as a failure.
        manageError.Move(m_SensorErrorMsg);
        // The flag lasts beyond this call. ExecFunctionCommand clears it after a reset into the
        // main program or the firmware; until then the manage block is skipped here.
        m_IsInBootloader = true;
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "manageBlock cannot be read, set m_IsInBootloader= true");
    }
    BootloaderBlock* boot = ReadBootloaderBlock(params, Block::BootloaderIdx, specialTimeout);
    if (!boot) {
        // If both reads fail, the caller sees the error of the first one, the manage block, and
        // the bootloader's error is dropped.
        if (manageError.HasError()) {
            m_SensorErrorMsg.Clear();
            m_SensorErrorMsg.Move(manageError);
        }
        // Reached with the bootloader's own error when the manage block was not tried. A missing
        // block without any error becomes ERR_NOT_FOUND.
        return m_SensorErrorMsg.HasError() ? m_SensorErrorMsg.GetErrorCode()
                                           : m_SensorErrorMsg.SetError(ERR_NOT_FOUND, kLocation, "");
    }
    params.SetParameter("SA_ArticleNumber", boot->ArticleNumber(), true);
    params.SetParameter("SA_SerialNumber", boot->SerialNumber(), true);
    params.SetParameter("SA_Option", boot->Option(), true);
    // The version goes under a different name than in the main program. GetFirmwareVersion
    // recognises the bootloader case by the presence of this parameter.
    params.SetParameter("SA_Bootloaderversion", boot->SoftwareVersion(), true);
    params.RemoveParameter("SA_CompleteAnswer");
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::GetFirmwareVersion(ParamExchange& params, double* specialTimeout)
{
    // The controller data goes into an exchange of its own, so params gets only the names chosen
    // below, or the error details if the query fails.
    ParamExchange local{XJStringA("Get_ControllerInfo")};
    const ERR_CODE r = GetControllerInfo(local, specialTimeout);
    if (r != 0) {
        params.CopyParameters(local, true);
        return r;
    }
    const XJStringA empty;
    // Returns a reference, either into local or to the empty string above; both live until the end
    // of the method. A name that is missing or not a string reads as empty, which spares the
    // callers a null check.
    auto text = [&local, &empty](const char* name) -> const XJStringA& {
        const ParamExchange::Entry* e = local.FindParameter(name, ParamExchange::STRING);
        return e ? e->m_StringValue : empty;
    };
    // Refers into local, so local must not be changed while this is still used further down.
    const XJStringA& software = text("SA_Softwareversion");
    if (!software.IsEmpty()) {
        params.SetParameter("SA_Softwareversion", software, true);
        params.SetParameter("CA_FirmwareVersion", software, true);
    }
    // GetControllerInfo sets this name only on its bootloader path, where SA_Softwareversion is
    // not set. CA_FirmwareVersion is therefore filled in both cases.
    if (local.FindParameter("SA_Bootloaderversion")) {
        // The bootloader's version wins.
        params.SetParameter("SA_Bootloaderversion", text("SA_Bootloaderversion"), true);
        params.SetParameter("CA_FirmwareVersion", text("SA_Bootloaderversion"), true);
    }
    if (!text("SA_ControllerName").IsEmpty()) {
        params.SetParameter("SA_Sensor", text("SA_ControllerName"), true);
    }
    // Article number, serial number and option are set even when empty, since both kinds of
    // controller answer supply them. The controller name and board article number come from the
    // manage block only and are left out when empty.
    params.SetParameter("SA_ArticleNumber", text("SA_ArticleNumber"), true);
    if (!text("SA_BoardArticleNumber").IsEmpty()) {
        params.SetParameter("SA_BoardArticleNumber", text("SA_BoardArticleNumber"), true);
    }
    params.SetParameter("SA_SerialNumber", text("SA_SerialNumber"), true);
    params.SetParameter("SA_Option", text("SA_Option"), true);
    // The text has the same six lines whichever block answered; a value that was not delivered
    // leaves its label in place.
    XJStringA description;
    description.Format("Controller name:         \t%s\r\n", text("SA_ControllerName").c_str());
    description.FormatAppend("Firmware version :       \tV%s\r\n", software.c_str());
    description.FormatAppend("Article number:          \t%s\r\n", text("SA_ArticleNumber").c_str());
    description.FormatAppend("Board article number:    \t%s\r\n", text("SA_BoardArticleNumber").c_str());
    description.FormatAppend("Serial number:           \t%s\r\n", text("SA_SerialNumber").c_str());
    description.FormatAppend("Option:                  \t%s", text("SA_Option").c_str());
    params.SetParameter("CA_VersionDescription", description, true);
    // A software version of 1.23 becomes FW1.23.
    params.SetParameter("CA_ShortVersion", XJStringA::FormatS("FW%s", software.c_str()), true);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::GetSensorInfo(ParamExchange& params, uint8 sensorIdx, uint8 pageNo, ReadMode mode,
                              double* specialTimeout)
{
    // Channel 0 is the block SensorIdx itself and the other channels follow directly after it.
    const uint8 index = uint8(Block::SensorIdx + sensorIdx);
    SensorBlock* block = FindBlockOf<SensorBlock>(index, pageNo);
    // Always replaces a stored block with a new read, IfNotAvailable reads only if the store has
    // none, and the remaining mode never starts a read.
    if (mode == ReadMode::Always || (mode == ReadMode::IfNotAvailable && !block)) {
        block = ReadSensorBlock(params, index, pageNo, specialTimeout);
        ZKBUS_STEP(0, "ReadSensorBlock (paramExchange, sensorIndex, pageNo, specialTimeout)");
    }
    if (!block) {
        // Only from the store, and nothing there: no answer, no error.
        return VerifyNoSensorError();
    }
    params.SetParameter("SA_ArticleNumber", block->ArticleNumber(), true);
    params.SetParameter("SA_SensorName", block->SensorName(), true);
    params.SetParameter("SA_SerialNumber", block->SerialNumber(), true);
    params.SetParameter("SA_Range", double(block->RealRange()), true);
    params.SetParameter("SA_Offset", double(block->RealOffset()), true);
    params.SetParameter("SA_Unit", XJStringA(Block::UnitText(block->Unit())), true);
    // GetChannelInfos takes the end of its page loop from this value.
    params.SetParameter("SA_MaxPages", int32_t(block->PageNoMax()), true);
    return VerifyNoSensorError();
}

// Reads channel, page and the cache choice from the exchange. Without CP_UseCachedParameter a
// stored block is good enough; false forces a read. The mode that only looks into the store cannot
// be reached from here.
ERR_CODE ZKbus::GetSensorInfo(ParamExchange& params, double* specialTimeout)
{
    const int32 chan = params.ExtractParameter("SP_Chan", 0, Block::SensorCnt - 1, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_Chan\", 0, Block::SensorCnt - 1, m_SensorErrorMsg)");
    const int32 page = params.ExtractParameter("SP_PageNo", Block::MinPage, Block::MaxPage, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_PageNo\", Block::MinPage, Block::MaxPage, "
                           "m_SensorErrorMsg)");
    const bool useCached = params.ExtractParameterBool("CP_UseCachedParameter", true, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterBool (\"CP_UseCachedParameter\", true, m_SensorErrorMsg)");
    return GetSensorInfo(params, uint8(chan), uint8(page), useCached ? ReadMode::IfNotAvailable : ReadMode::Always,
                         specialTimeout);
}

ERR_CODE ZKbus::GetSensorInfoCommand(ParamExchange& params, double* specialTimeout)
{
    return GetSensorInfo(params, specialTimeout);
}

ERR_CODE ZKbus::GetChannelInfo(ParamExchange& params, double* specialTimeout)
{
    // The qualified name binds the call to this class's version, even if a derived class overrides
    // GetSensorInfo.
    return ZKbus::GetSensorInfo(params, specialTimeout);
}

// Lists the pages of all sensor blocks the sensor has, as numbered parameters. The number runs on
// across the channels: channel 0 with two pages and channel 2 with one give SA_SensorIndex1=0,
// SA_SensorIndex2=0 and SA_SensorIndex3=2.
ERR_CODE ZKbus::GetChannelInfos(ParamExchange& params, double* specialTimeout)
{
    // The number is cast to ReadMode below, so this range has to match the values of that enum.
    const int32 read = params.ExtractParameter("SP_Read", 0, 2, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_Read\", 0, 2, m_SensorErrorMsg)");
    // 0, the default, asks for all pages of a channel; any other number restricts the list to that
    // one page.
    const int32 pageNo = params.ExtractParameterInt("SP_PageNo", 0, 0, 255, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterInt (\"SP_PageNo\", 0, 0, 255, m_SensorErrorMsg)");
    int32 n = 0;
    for (int32 sensor = 0; sensor < Block::SensorCnt; ++sensor) {
        const ERR_CODE listed = CheckBlockSupported(params, uint8(Block::SensorIdx + sensor), specialTimeout);
        // ERR_NOT_FOUND without a sensor error only means that the sensor has no such block, so
        // the channel is skipped. Any other result ends the list.
        if (listed == ERR_NOT_FOUND && !m_SensorErrorMsg.HasError()) {
            continue;
        }
        if (listed != 0) {
            return listed;
        }
        // Stays 0 until a page has answered, so a channel whose first page yields nothing is left
        // after that page.
        int32 pageCount = 0;
        for (int32 page = pageNo != 0 ? pageNo : 1;; ++page) {
            ParamExchange local;
            const ERR_CODE r = GetSensorInfo(local, uint8(sensor), uint8(page), ReadMode(read), specialTimeout);
            // The details of a failed page reach the caller in any case, but only a held sensor
            // error ends the whole command.
            if (r != 0) {
                params.CopyParameters(local, true);
                if (m_SensorErrorMsg.HasError()) {
                    return m_SensorErrorMsg.GetErrorCode();
                }
            }
            // A read may have left a function code in local. Its wait has to be over before the
            // next page is requested.
            ZKBUS_STEP(ProcessFunctionCodes(local, specialTimeout), "ProcessFunctionCodes (localParamExchange, "
                                                                    "specialTimeout)");
            // An empty exchange is what GetSensorInfo leaves when only the store was allowed and
            // it had no block. Such a page gets no entry and uses up no number.
            if (local.GetParameterCount() > 0) {
                ++n;
                params.SetParameter(XJStringA::FormatS("SA_SensorIndex%d", int(n)).c_str(), int32_t(sensor), true);
                params.SetParameter(XJStringA::FormatS("SA_SensorPage%d", int(n)).c_str(), int32_t(page), true);
                for (const char* name : {"SA_ArticleNumber", "SA_SensorName", "SA_SerialNumber", "SA_Unit"}) {
                    const XJStringA& value = local.ExtractParameter(name, m_SensorErrorMsg);
                    SHOW_SENSOR_ERROR_TEXT("localParamExchange.ExtractParameter (name, m_SensorErrorMsg)");
                    params.SetParameter(XJStringA::FormatS("%s%d", name, int(n)).c_str(), value, true);
                }
                for (const char* name : {"SA_Range", "SA_Offset"}) {
                    double value = 0.0;
                    local.ExtractParameter(name, value, m_SensorErrorMsg, true);
                    SHOW_SENSOR_ERROR_TEXT("localParamExchange.ExtractParameter (name, value, m_SensorErrorMsg, true)");
                    params.SetParameter(XJStringA::FormatS("%s%d", name, int(n)).c_str(), value, true);
                }
                // Each page that answers renews the count, so the loop follows what the sensor
                // itself reports.
                pageCount = local.ExtractParameterInt("SA_MaxPages", m_SensorErrorMsg);
                SHOW_SENSOR_ERROR_TEXT("localParamExchange.ExtractParameterInt (\"SA_MaxPages\", m_SensorErrorMsg)");
            }
            // With a page count of 3 the loop covers pages 1, 2 and 3 and stops there, because 3 +
            // 1 > 3. A page asked for by number ends it after one round.
            if (pageNo != 0 || page + 1 > pageCount) {
                break;
            }
        }
    }
    params.SetParameter("SA_ChannelCount", int32_t(n), true);
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Electrical settings.

ERR_CODE ZKbus::GetBaudrate(ParamExchange& params, double* specialTimeout)
{
    ERR_CODE error = 0;
    // The lambda passes this call's params and budget to the read, so a read that becomes
    // necessary counts against the same specialTimeout.
    ElecLiveBlock* live = ZKbusQueryBlock<ElecLiveBlock>(
        *this, params, Block::ElecLiveIdx, [&] { return ReadElecLiveBlock(params, specialTimeout); }, error);
    if (!live) {
        return error;
    }
    params.SetParameter("SA_SensorBaudrate", int32_t(live->Baudrate()), true);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::GetSampleTime(ParamExchange& params, double* specialTimeout)
{
    ERR_CODE error = 0;
    ElecLiveBlock* live = ZKbusQueryBlock<ElecLiveBlock>(
        *this, params, Block::ElecLiveIdx, [&] { return ReadElecLiveBlock(params, specialTimeout); }, error);
    if (!live) {
        return error;
    }
    // The comparison is made on the two period fields, not on the rate in Hz. Converting the
    // sensor's fields to a rate loses a little, and 3000 Hz against 3000.00005 Hz would look like
    // a change although both mean 333 and 21845.
    const ZKbusRefreshTime held = ZKbusPeriodOf(m_Samplerate.load());
    const uint32 whole = live->MeasValueRefreshTime();
    const uint16 fraction = live->MeasValueRefreshTimePrecision();
    if (whole != held.whole || fraction != held.fraction) {
        m_Samplerate.store(ZKbusRateOf(whole, fraction));
        m_SettingsChanged.store(true);
    }
    // At a period of 1000 microseconds and an average over 4 values, the 1000 Hz become 250 Hz. On
    // the next call 250 Hz gives 4000 microseconds, which differs from the block, so 1000 Hz is
    // stored again before dividing. The division therefore does not pile up. A filter value of 0
    // is left out to avoid dividing by zero.
    if (live->FilterProperties() == 2 && live->FilterValue() != 0) {
        // An arithmetic average over n values gives one value per n periods.
        m_Samplerate.store(m_Samplerate.load() / double(live->FilterValue()));
    }
    params.SetParameter("SA_Measrate", m_Samplerate.load(), true);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::GetFilterType(ParamExchange& params, double* specialTimeout)
{
    ERR_CODE error = 0;
    ElecLiveBlock* live = ZKbusQueryBlock<ElecLiveBlock>(
        *this, params, Block::ElecLiveIdx, [&] { return ReadElecLiveBlock(params, specialTimeout); }, error);
    if (!live) {
        return error;
    }
    // The block keeps the filter as a bit and the member as an index, so the value is converted
    // before the two are compared.
    const int32 type = BitToIndex(live->FilterProperties());
    const int32 number = int32(live->FilterValue());
    // m_SettingsChanged is only ever set here, not cleared; equal values leave it alone.
    if (type != m_AvrType || number != m_AvrNbr) {
        m_AvrType = type;
        m_AvrNbr = number;
        m_SettingsChanged.store(true);
    }
    params.SetParameter("SA_AveragingType", int32_t(m_AvrType), true);
    params.SetParameter("SA_AveragingValue", int32_t(m_AvrNbr), true);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::GetTrigger(ParamExchange& params, double* specialTimeout)
{
    ERR_CODE error = 0;
    ElecLiveBlock* live = ZKbusQueryBlock<ElecLiveBlock>(
        *this, params, Block::ElecLiveIdx, [&] { return ReadElecLiveBlock(params, specialTimeout); }, error);
    if (!live) {
        return error;
    }
    // Here the member is converted to a bit and not the block to an index. A held mode outside 0
    // to 6 becomes 0xFFFF, so a regular value from the sensor replaces it.
    if (live->TrgProperties() != IndexToBit(m_TriggerMode)) {
        m_TriggerMode = BitToIndex(live->TrgProperties());
        m_SettingsChanged.store(true);
    }
    params.SetParameter("SA_TrgMode", int32_t(m_TriggerMode), true);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::GetElecFixParams(ParamExchange& params, double* specialTimeout)
{
    ERR_CODE error = 0;
    ElecFixBlock* fix = ZKbusQueryBlock<ElecFixBlock>(
        *this, params, Block::ElecFixIdx, [&] { return ReadElecFixBlock(params, specialTimeout); }, error);
    if (!fix) {
        return error;
    }
    params.SetParameter("SA_BlockVersion", int32_t(fix->BlockVersion()), true);
    // The mask keeps a byte above 0x7F positive where char is signed: 0xF0 is given as 240 and not
    // as -16.
    params.SetParameter("SA_Fill1", int32_t(fix->GetFixData(1, 1).GetAt(0) & 0xFF), true);
    params.SetParameter("SA_PossibleTrgProperties", int32_t(fix->TrgProperties()), true);
    params.SetParameter("SA_MinimumRefreshTime", int32_t(fix->MinimumRefreshTime()), true);
    params.SetParameter("SA_HardDelayTime", int32_t(fix->HardDelayTime()), true);
    params.SetParameter("SA_PossibleFilterProperties", int32_t(fix->FilterProperties()), true);
    // For an older block these names are absent rather than 0, so a reader can tell "not reported"
    // from a real zero.
    if (fix->BlockVersion() >= 4) {
        params.SetParameter("SA_Fill2", int32_t(fix->Fill2()), true);
        params.SetParameter("SA_MaxResponseTimeRead", double(fix->MaxResponseTimeRead()), true);
        params.SetParameter("SA_MaxResponseTimeWrite", double(fix->MaxResponseTimeWrite()), true);
        params.SetParameter("SA_MaxDownTime", double(fix->MaxDownTime()), true);
        params.SetParameter("SA_MaxBusyTime", double(fix->MaxBusyTime()), true);
    }
    // The twelve flags are set for every block version, each as 0 or 1.
    for (int32 i = 0; i < 6; ++i) {
        const uint32 bit = uint32(1) << i;
        params.SetParameter(kZKbusFilterFlags[i], int32_t(fix->IsFilterTypeSupported(bit) ? 1 : 0), true);
        params.SetParameter(kZKbusTriggerFlags[i], int32_t((fix->TrgProperties() & bit) != 0 ? 1 : 0), true);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::GetFunctionParams(ParamExchange& params, double* specialTimeout)
{
    ERR_CODE error = 0;
    FunctionBlock* function = ZKbusQueryBlock<FunctionBlock>(
        *this, params, Block::FunctionIdx, [&] { return ReadFunctionBlock(params, specialTimeout); }, error);
    if (!function) {
        return error;
    }
    // The version decides how far the other fields count. They are fetched for every version, but
    // the possible commands and functions are used only behind the version checks below.
    const int32 v = function->BlockVersion();
    const uint32 a = function->ActualFunctions();
    const uint32 c = function->PossibleCommands();
    const uint32 f = function->PossibleFunctions();
    params.SetParameter("SA_BlockVersion", int32_t(v), true);
    params.SetParameter("SA_Commands", int32_t(function->CommandByte()), true);
    params.SetParameter("SA_Functions", int32_t(a), true);
    if (v >= 2) {
        params.SetParameter("SA_PossibleCommands", int32_t(c), true);
        params.SetParameter("SA_PossibleFunctions", int32_t(f), true);
    }
    struct Flag {
        const char* name;
        bool value;
    };
    // Up to version 1 the block does not say what is possible, so main and bootloader reset, flash
    // lock and busy flag are assumed to be there. Firmware and baud-rate reset need version 2,
    // continuous sending version 3. Version 2 with possible commands 0x05 gives main and firmware
    // reset 1, bootloader and baud-rate reset 0.
    const Flag flags[] = {
        {"SA_LockFlash_EEPROM", (a & 0x01) != 0},
        {"SA_MicroControllerBusy", (a & 0x02) != 0},
        {"SA_ContinuousSendActive", (a & 0x04) != 0},
        {"SA_ContSendAnswerReceived", (a & 0x08) != 0},
        {"SA_ResetMainPossible", v <= 1 || (c & 0x01) != 0},
        {"SA_ResetBootloaderPossible", v <= 1 || (c & 0x02) != 0},
        {"SA_ResetFirmwarePossible", v >= 2 && (c & 0x04) != 0},
        {"SA_ResetBaudratePossible", v >= 2 && (c & 0x08) != 0},
        {"SA_LockFlash_EEPROMPossible", v <= 1 || (f & 0x01) != 0},
        {"SA_MicroControllerBusyPossible", v <= 1 || (f & 0x02) != 0},
        {"SA_ContinuousSendAvail", v >= 3 && (f & 0x04) != 0},
        {"SA_ContSendAnswerRequested", v >= 3 && (f & 0x08) != 0},
    };
    // All names are written whatever the version, so "not possible" shows as 0 and not as a
    // missing parameter.
    for (const Flag& flag : flags) {
        params.SetParameter(flag.name, int32_t(flag.value ? 1 : 0), true);
    }
    if (v >= 3) {
        params.SetParameter("SA_Fill", int32_t(function->GetFixData(5, 1).GetAt(0) & 0xFF), true);
        params.SetParameter("SA_ContinuousSending", int32_t(function->ContinuousSending()), true);
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::GetContinuousMode(ParamExchange& params, double* specialTimeout)
{
    // While continuous sending runs, the held state is reported as it is, and the function block
    // is neither looked up nor read.
    if (m_Continuous.state.load() != ContinuousRunning) {
        ERR_CODE error = 0;
        FunctionBlock* function = ZKbusQueryBlock<FunctionBlock>(
            *this, params, Block::FunctionIdx, [&] { return ReadFunctionBlock(params, specialTimeout); }, error);
        if (!function) {
            return error;
        }
        const bool v3 = function->BlockVersion() >= 3;
        const bool avail = v3 && (function->PossibleFunctions() & 0x04) != 0;
        const bool requested = v3 && (function->PossibleFunctions() & 0x08) != 0;
        // Bit 0x04 says that continuous sending is available, bit 0x08 that it wants an
        // acknowledgement. 0x04 gives idle without and 0x0C idle with acknowledgement, 0x00 means
        // not supported. 0x08 alone contradicts itself and gives the unknown state.
        if (requested && !avail) {
            m_Continuous.state.store(ContinuousUnknown);
            m_Continuous.acknowledge.store(false);
        } else {
            m_Continuous.state.store(avail ? ContinuousIdle : ContinuousNotSupported);
            m_Continuous.acknowledge.store(requested);
        }
    }
    params.SetParameter("SA_ContinuousSendMode", int32_t(m_Continuous.state.load()), true);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::GetDiagnosticInfo(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::GetDiagnosticInfo";
    if (!m_DiagnosticSupported) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Sensor does not support DiagnosticInfo");
    }
    // This reads all pages first; the text is then put together from the store alone. No read
    // happens during the loop below, which keeps using the pointer to the first page.
    ZKBUS_STEP(ReadDiagnosticBlockAllPages(params, specialTimeout),
               "ReadDiagnosticBlockAllPages (paramExchange, specialTimeout)");
    const DiagnosticBlock* first = FindBlockOf<DiagnosticBlock>(Block::DiagnosticIdx, Block::DefaultPage);
    if (!first) {
        return m_SensorErrorMsg.SetError(ERR_NOT_FOUND, kLocation,
                                         "Diagnostic block 0x13, default page cannot be read");
    }
    XJStringA text = first->DiagnosticData();
    // The default page is already in the text, so counting starts at 2. With a page maximum of 1
    // the loop does not run.
    for (int32 page = 2; page <= first->PageNoMax(); ++page) {
        const DiagnosticBlock* block = FindBlockOf<DiagnosticBlock>(Block::DiagnosticIdx, uint8(page));
        // A gap fails the whole command, so the caller never takes a text with a missing middle
        // part for a complete one.
        if (!block) {
            return m_SensorErrorMsg.SetError(
                ERR_NOT_FOUND, kLocation,
                XJStringA::FormatS("Diagnostic block 0x13, Page %d cannot be read", int(page)));
        }
        text += block->DiagnosticData();
    }
    params.SetParameter("SA_DiagnosticInfo", text, true);
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::GetUserLevel(ParamExchange& params, double* specialTimeout)
{
    // Checked before the block is queried, so that a sensor without user levels gives a clear "not
    // supported" instead of a failed read.
    const ERR_CODE listed = CheckBlockSupported(params, Block::UserLevelIdx, specialTimeout);
    if (listed == ERR_NOT_FOUND && !m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "ZKbus::GetUserLevel",
                                         "Sensor does not support authentification");
    }
    // A real failure while checking, as opposed to a block that does not exist, goes to the caller
    // unchanged.
    if (listed != 0) {
        return listed;
    }
    ERR_CODE error = 0;
    UserLevelBlock* level = ZKbusQueryBlock<UserLevelBlock>(
        *this, params, Block::UserLevelIdx, [&] { return ReadUserLevelBlock(params, specialTimeout); }, error);
    if (!level) {
        return error;
    }
    params.SetParameter("SA_UserLevel", int32_t(level->ActiveUserLevel()), true);
    // Kept in a local so that pointer and length come from the same buffer and stay valid while
    // the string is built from them.
    const XJBinaryBuffer name = level->ActiveUserLevelNameField();
    params.SetParameter("SA_ActiveUserLevelName", XJStringA(name.c_str(), name.GetLength()), true);
    params.SetParameter("SA_PasswordChangeable", int32_t(level->PasswordChangeable()), true);
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Measurement requests.

ERR_CODE ZKbus::GetMeasure(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::GetMeasure";
    // These stay in force when the parameters are not given. All three at 0 give no sleep at all.
    double minSleep = 0.0;
    double maxSleep = 0.0;
    double before = 0.0;
    params.ExtractParameter("CP_MinSleepTime", minSleep, 0.0, 4294967295.0, m_SensorErrorMsg, false);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"CP_MinSleepTime\", ...)");
    // The lower limit is the minimum just read, so the maximum cannot lie below it. The next call
    // uses the maximum as its own upper limit in the same way; the three must be read in this
    // order.
    params.ExtractParameter("CP_MaxSleepTime", maxSleep, minSleep, 4294967295.0, m_SensorErrorMsg, false);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"CP_MaxSleepTime\", ...)");
    params.ExtractParameter("CP_SleepBeforeSensorCommand", before, -1.0, maxSleep, m_SensorErrorMsg, false);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"CP_SleepBeforeSensorCommand\", ...)");
    // A negative value asks for a wait worked out from the measurement.
    if (before < 0.0) {
        // Half a block's frames after the previous request, less 20 ms.
        const bool active = m_ValueConfBlock && m_ValueReadSupported;
        const double frames = active ? double(m_ValueConfBlock->ValuesPerArray()) : 0.0;
        const double rate = m_Samplerate.load();
        const double period = rate > 0.0 ? 1000.0 / rate : 0.0;
        // 100 frames at 1000 Hz last 100 ms; half of that less 20 gives 30 ms. Without an active
        // value configuration, or with a rate of 0, the result is -20 and the minimum below takes
        // over.
        before = frames * 0.5 * period - 20.0;
    }
    // The time since the previous request has already passed and counts: of 30 ms, 18 remain after
    // 12 ms.
    double wait = before - (GetSystemTimeMs(true) - m_LastMeasureTime);
    // The maximum is cut off so that it is never exceeded, the minimum is rounded. A minimum of 0
    // turns a negative wait into trunc(0.5) = 0, which means no sleep.
    if (wait > maxSleep) {
        wait = std::trunc(maxSleep);
    } else if (wait < minSleep) {
        wait = std::trunc(minSleep + 0.5);
    }
    if (wait > 0.0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Sleep %d ms because of CP_SleepBeforeSensorCommand",
                         int(wait));
        SleepMs(int(std::lround(wait)));
    }
    // Taken after the sleep but before the read, so the duration of the read counts as part of the
    // next wait.
    m_LastMeasureTime = GetSystemTimeMs(true);
    ZKBUS_STEP(ReadMeasBlock(params, specialTimeout), "ReadMeasBlock (paramExchange, specialTimeout)");
    return VerifyNoSensorError();
}

ERR_CODE ZKbus::GetAlternateMeasure(ParamExchange& params, double* specialTimeout)
{
    // Gives 0x81 to 0x8F, as the step text shows. ReadMeasBlock relies on this range when it
    // derives the index of the matching configuration block.
    const int32 index = params.ExtractParameter("SP_AlternateBlockIdx", Block::ValueReadAltIdx,
                                                Block::ValueReadAltIdx + Block::ValueReadAltCnt - 1, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_AlternateBlockIdx\", 0x81, 0x8F, m_SensorErrorMsg)");
    const ERR_CODE listed = CheckBlockSupported(params, uint8(index), specialTimeout);
    // The sensor answered but does not list this block. That is reported as an unsupported
    // function, not as a failed read.
    if (listed == ERR_NOT_FOUND && !m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, "ZKbus::GetAlternateMeasure",
                                         "Specified block (by SP_AlternateBlockIdx) is not available");
    }
    if (listed != 0) {
        return listed;
    }
    XJStringA text;
    ZKBUS_STEP(ReadMeasBlock(params, uint8(index), text, specialTimeout),
               "ReadMeasBlock (paramExchange, alternateBlockIdx, text, specialTimeout)");
    params.SetParameter("SA_AlternateMeasure", text, true);
    return VerifyNoSensorError();
}

// Reads one alternate measurement block, sorts its bytes into the matching records of m_MeasValues
// and writes one text line per record. The records are changed in place, so they hold the values
// of this block afterwards.
ERR_CODE ZKbus::ReadMeasBlock(ParamExchange& errorOut, uint8 alternateIdx, XJStringA& text, double* specialTimeout)
{
    static const char* const kLocation = "ZKbus::ReadMeasBlock";
    // Cleared first, so a call that fails early does not leave the text of a previous one.
    text.Empty();
    // Alternate read blocks and their configuration blocks lie as far apart as ValueReadIdx and
    // ValueConfIdx, so subtracting that distance gives the configuration index.
    const uint8 configIdx = uint8(alternateIdx - (Block::ValueReadIdx - Block::ValueConfIdx));
    ValueConfBlock* vc = FindBlockOf<ValueConfBlock>(configIdx, Block::DefaultPage);
    if (!vc) {
        vc = ReadValueConfBlock(errorOut, configIdx, Block::DefaultPage, specialTimeout);
        ZKBUS_STEP(0, "ReadValueConfBlock (errorOut, valueConfIdx, Block::DefaultPage, specialTimeout)");
    }
    if (!vc) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "");
    }
    XJBinaryBuffer data;
    ZKBUS_STEP(ReadVarBlockData(errorOut, alternateIdx, 255, 0, Block::DefaultPage, data, specialTimeout),
               "ReadVarBlockData (errorOut, alternateIdx, Telegram::VarLength, 0, Block::DefaultPage, data, "
               "specialTimeout)");
    const uint8* bytes = reinterpret_cast<const uint8*>(data.c_str());
    const int32 length = data.GetLength();
    const int32 frames = vc->FrameCount(bytes, length);
    // The copies below take their offsets from the configuration without further checks, so data
    // that does not fit it has to be turned away here.
    if (!vc->IsValidMeasBlockLength(length, frames)) {
        return m_SensorErrorMsg.SetError(ERR_WARNING, kLocation, "Invalid measure block length");
    }
    auto line = [&text](const ConfigParameter& record) {
        text += record.DescriptionLine(32);
        text += "\t";
        text += record.FormatValue();
        text += "\r\n";
    };
    // The pointer leads into m_MeasValues itself. The list must not grow or shrink while a caller
    // still holds it.
    auto findRecord = [this](uint16 id) -> ConfigParameter* {
        for (ConfigParameter& record : m_MeasValues) {
            if (record.ParameterID == id) {
                return &record;
            }
        }
        return nullptr;
    };
    const int32 header = vc->HeaderLength();
    const int32 arraySize = vc->BytesPerArray();
    for (int32 i = 0; i < vc->EntryCount(); ++i) {
        // Configurations before version 3 name no page, and page 1 is assumed.
        const uint8 page = vc->BlockVersion() >= 3 ? vc->SensorPage(i) : 1;
        // The ID has the block number in its upper byte and the page in its lower one: block 16,
        // page 2 gives 16 * 256 + 2 = 4098. A value without a record is left out of the text.
        ConfigParameter* record = findRecord(uint16(vc->SensorBlockNumber(i) * 256 + page));
        if (!record) {
            continue;
        }
        record->SetTypeAndLimits(vc->DataFormat(i), XJStringA::FormatS("%d", int(vc->RawMin(i))),
                                 XJStringA::FormatS("%d", int(vc->RawMax(i))), frames);
        int32 before = 0;
        // Returns the size of the value and sets before to its distance from the start of an
        // array.
        const int32 size = vc->ValueSize(i, &before);
        // Values are appended below, so bytes from an earlier call have to go first.
        record->Value.clear();
        // The alternate blocks go array by array.
        for (int32 k = 0; k < frames; ++k) {
            // With a header of 4 bytes, arrays of 6 and 2 bytes before the value, frames 0, 1 and
            // 2 are found at 6, 12 and 18.
            const int32 at = header + k * arraySize + before;
            record->Value.insert(record->Value.end(), bytes + at, bytes + at + size);
        }
        line(*record);
    }
    if (vc->StateByteCnt() != 0) {
        // State bytes without a record in m_MeasValues are passed over without an error, like a
        // value without one.
        if (ConfigParameter* state = findRecord(uint16(kStateOutputIndex))) {
            state->Min = "0";
            state->Max = "255";
            state->Datatype = 0;
            state->NoOfBytes = vc->StateByteCnt();
            vc->ReadState(bytes, length, &state->Value);
            line(*state);
        }
    }
    if (vc->CounterValueType() != 0) {
        if (ConfigParameter* counter = findRecord(uint16(kCounterOutputIndex))) {
            struct CounterType {
                uint8 width;
                uint8 type;
                const char* max;
            };
            // Connects the width of the counter in bytes with its data type and largest value.
            static const CounterType kTypes[] = {{1, 0, "255"}, {2, 2, "65535"}, {4, 4, "4294967295"}};
            counter->Min = "0";
            // Set before the search, so a width that is not in the table leaves the record without
            // a type and without a maximum instead of with those of an earlier call.
            counter->Datatype = ConfigParameter::kNoType;
            counter->Max = "";
            for (const CounterType& t : kTypes) {
                if (t.width == vc->CounterValueType()) {
                    counter->Datatype = t.type;
                    counter->Max = t.max;
                }
            }
            counter->NoOfBytes = Block::DataTypeSize(counter->Datatype);
            // The counter follows directly after the state bytes: with 2 state bytes and a width
            // of 4 it occupies bytes 2 to 5.
            const int32 at = vc->StateByteCnt();
            counter->Value.assign(bytes + at, bytes + at + vc->CounterValueType());
            line(*counter);
        }
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Descriptions for the sensor core.

ERR_CODE ZKbus::GetTransmittedDataInfo(ParamExchange& params)
{
    const ValueConfBlock* vc = m_ValueConfBlock;
    // Without a value configuration no values are described, but the frame size and the base class
    // part below still follow.
    if (vc) {
        int32 n = 0;
        for (int32 i = 0; i < vc->EntryCount(); ++i) {
            const uint8 page = vc->BlockVersion() >= 3 ? vc->SensorPage(i) : 1;
            const SensorBlock* sensor = FindBlockOf<SensorBlock>(vc->SensorBlockNumber(i), page);
            // Only the store is searched here; this method has no timeout and reads nothing. The
            // sensor blocks must have been loaded before, or the description stops with this code.
            if (!sensor) {
                return ERR_WRONG_PARAMETER;
            }
            // Values are numbered from 1. State and counter continue this numbering below.
            n = i + 1;
            const int32 channel = vc->SensorBlockNumber(i) - Block::SensorIdx;
            XJStringA info;
            if (!sensor->SerialNumber().IsEmpty()) {
                info.FormatAppend("SerialNumber=%s\r\n", sensor->SerialNumber().c_str());
            }
            if (!sensor->ArticleNumber().IsEmpty()) {
                info.FormatAppend("ArticleNumber=%s\r\n", sensor->ArticleNumber().c_str());
            }
            // The offset is the scaled value at the lower raw limit, and offset plus range the one
            // at the upper limit: range 10 and offset 5 describe 5 to 15.
            const double scaledMin = double(sensor->RealOffset());
            const double scaledMax = double(sensor->RealRange()) + double(sensor->RealOffset());
            const XJStringA name = sensor->SensorName();
            // A sensor without a name is called by its channel, counted from 1: channel 0 becomes
            // Channel1.
            if (name.IsEmpty()) {
                AddTransmittedValueInfo(params, n, channel, 1, "Channel%d", int32(channel + 1), "",
                                        Block::UnitText(sensor->Unit()), info.c_str(), double(vc->RawMin(i)),
                                        double(vc->RawMax(i)), -0.05, scaledMin, scaledMax);
            } else {
                AddTransmittedValueInfo(params, n, channel, 1, name.c_str(), "", "", Block::UnitText(sensor->Unit()),
                                        info.c_str(), double(vc->RawMin(i)), double(vc->RawMax(i)), -0.05, scaledMin,
                                        scaledMax);
            }
        }
        if (vc->StateByteCnt() != 0) {
            // The largest number the bytes can hold: 255 for one, 65535 for two. More than four
            // bytes are treated as four, which gives 4294967295.
            const double top = std::ldexp(1.0, 8 * std::min<int>(vc->StateByteCnt(), 4)) - 1.0;
            AddTransmittedValueInfo(params, ++n, kStateOutputIndex, 0, "State", 65535, "", "", "", 0.0, top, 0.0, 0.0,
                                    top);
        }
        if (vc->CounterValueType() != 0) {
            const double top = std::ldexp(1.0, 8 * std::min<int>(vc->CounterValueType(), 4)) - 1.0;
            AddTransmittedValueInfo(params, ++n, kCounterOutputIndex, 0, "Counter", 65535, "", "", "", 0.0, top, 0.0,
                                    0.0, top);
        }
    }
    // A negative frame size is reported as 0.
    params.SetParameter("IA_ValuesPerFrame", int32_t(std::max(ValsPerFrameInRingBuffer(), int32(0))), true);
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE ZKbus::AskStationAndController(const char* location, ParamExchange& params, double* specialTimeout)
{
    // Finds the station first and asks for its controller data second. The order matters, because
    // the first answer updates m_SensorAddress and the second command should already go out with
    // that address.
    ParamExchange status{XJStringA("FDL_Status")};
    status.SetParameter("SP_SensorAddress", int32_t(m_SensorAddress), true);
    ZKBUS_STEP(CallSensorCmd(location, params, status, specialTimeout),
               "CallSensorCmd (__CLASS_FUNC__, paramExchange, localParamExchange, specialTimeout)");
    // The station that answered names its own address.
    m_SensorAddress = uint8(status.ExtractParameterInt("SA_SensorAddress", m_SensorErrorMsg));
    ZKBUS_STEP(0, "localParamExchange.ExtractParameterInt (\"SA_SensorAddress\", m_SensorErrorMsg)");
    // A sensor in its bootloader answers from its bootloader block.
    ZKBUS_STEP(CallSensorCmdWithParams(location, params, "Get_ControllerInfo", specialTimeout),
               "CallSensorCmd (__CLASS_FUNC__, paramExchange, \"Get_ControllerInfo\", specialTimeout)");
    return ERR_NOERROR;
}

ERR_CODE ZKbus::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS485"), false);
    params.SetParameter("CA_SupportedInterfaceRS485", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", 1000.0, false);
    return ZKSensor::GetSensorProperties(params);
}

int32 ZKbus::ValueOutputIndex(int32 valueIndex)
{
    const ValueConfBlock* vc = m_ValueConfBlock;
    // 0 is returned for an invalid index too, and it is also the output index of the first value,
    // so the result alone does not show a failure.
    if (!vc || valueIndex < 0 || valueIndex >= ValsPerFrameInRingBuffer()) {
        return 0;
    }
    // With three configured values, index 3 is the state and 4 the counter. Without state bytes
    // index 3 is already the counter.
    const int32 extra = valueIndex - vc->EntryCount();
    if (extra < 0) {
        return valueIndex;
    }
    // State first when present; the counter is 33 with or without state bytes.
    if (vc->StateByteCnt() != 0) {
        return extra == 0 ? kStateOutputIndex : kCounterOutputIndex;
    }
    return kCounterOutputIndex;
}

// Tells whether a frame can be handled as a plain row of 32-bit words. One value of another format
// is enough for a no.
bool ZKbus::FramesOfWords32()
{
    // Every value a 32-bit integer: ExtractRawValue reads each, state and
    // counter as well, as its little-endian word.
    const ValueDecodeTable* table = CurrentDecode();
    // A table without entries has to be refused here, or it could pass the loop below without a
    // single value being checked.
    if (!table || !m_ValueReadSupported || table->entries <= 0) {
        return false;
    }
    for (const ValueDecode& d : table->values) {
        // ScaleRawValue reads format 4 as unsigned and takes format 5 as signed; both fill one
        // word.
        if (d.format != 4 && d.format != 5) {
            return false;
        }
    }
    return true;
}

// Describes the scaling of a value as a plan of fixed steps that gives the same result as
// ScaleRawValue with a decode table. False means that there is no such plan for this value, and
// plan is left unchanged.
bool ZKbus::PlanValueScale(int32 valueIndex, ValueScalePlan& plan)
{
    using P = ValueScalePlan;
    const ValueDecodeTable* table = CurrentDecode();
    // inRing counts configured values plus state and counter, entries only the configured ones, so
    // an index between the two belongs to state or counter.
    if (!table || !m_ValueConfBlock || valueIndex < 0 || valueIndex >= table->inRing) {
        return false;
    }
    if (valueIndex >= table->entries) {
        // State and counter: their companion is the raw value as unsigned.
        plan = P::Scaled(1.0, 1.0).Unsigned();
        return true;
    }
    const ValueDecode& d = table->values[size_t(valueIndex)];
    // Kind 0 passes the raw value on, 1 multiplies by a factor, 2 maps the raw range to the
    // sensor's range, and 3 takes a value that is already decoded. The numbers must agree with the
    // switch in ScaleRawValue.
    switch (d.kind) {
    case 0:
        plan = P::Scaled(1.0, 1.0);
        return true;
    case 1:
        plan = P::Scaled(d.factor, 1.0);
        return true;
    case 2:
        // factor * (raw - min) / span + offset, in that order.
        plan = P::Offset(d.factor, d.span, d.offset, 1.0);
        plan.addBefore = true;
        plan.before = -double(d.min);
        return true;
    case 3:
        // The unsigned value can be formed again from the 32 raw bits. Other formats of this kind
        // need the companion value, which a plan over raw values does not have.
        if (d.format == 4) {
            plan = P::Scaled(1.0, 1.0).Unsigned();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Turns the raw value of a frame into its physical value. The decode table is used if there is
// one; otherwise the same rules are applied from the configuration and sensor blocks. companion
// holds the decoded value for formats that rawValue cannot carry. An invalid index gives 0.0.
double ZKbus::ScaleRawValue(int32 rawValue, int32 valueIndex, double companion)
{
    const ValueConfBlock* vc = m_ValueConfBlock;
    if (!vc || valueIndex < 0) {
        return 0.0;
    }
    if (const ValueDecodeTable* table = CurrentDecode()) {
        if (valueIndex >= table->inRing) {
            return 0.0;
        }
        // State, counter and uint32 values: the unsigned raw value is their
        // companion, so word frames (no companion) scale them alike.
        if (valueIndex >= table->entries) {
            // The cast brings back the upper half of the range: a raw value of -1 becomes
            // 4294967295.
            return double(uint32(rawValue));
        }
        const ValueDecode& d = table->values[size_t(valueIndex)];
        switch (d.kind) {
        case 1:
            return double(rawValue) * d.factor;
        case 2:
            // With factor 10, min 1000, span 4000 and offset 2, a raw value of 3000 gives 10 *
            // 2000 / 4000 + 2 = 7.
            return d.factor * (double(rawValue) - double(d.min)) / d.span + d.offset;
        case 3:
            // Format 4 is worked out from the raw bits and so does not depend on the companion;
            // the other formats of this kind do.
            return d.format == 4 ? double(uint32(rawValue)) : companion;
        case 4:
            return 0.0;
        default:
            return double(rawValue);
        }
    }
    // From here on there is no decode table, and the limits come from the value configuration.
    if (valueIndex >= ValsPerFrameInRingBuffer()) {
        return 0.0;
    }
    // State and counter come after the configured values and are already decoded in the companion.
    if (valueIndex >= vc->EntryCount()) {
        return companion;
    }
    switch (vc->DataFormat(valueIndex)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5: {
        // The factor is the number of decimal places: 1234 with a factor of 3 gives 1.234. Such a
        // value needs no sensor block.
        if (vc->IsFixedPoint(valueIndex)) {
            return double(rawValue) * std::pow(10.0, -double(vc->FixedPointFactor(valueIndex)));
        }
        const int32 min = vc->RawMin(valueIndex);
        const int32 max = vc->RawMax(valueIndex);
        // Equal limits would mean a division by zero below, so the raw value is returned unscaled.
        if (min == max) {
            return double(rawValue);
        }
        const uint8 page = vc->BlockVersion() >= 3 ? vc->SensorPage(valueIndex) : 1;
        const SensorBlock* sensor = FindBlockOf<SensorBlock>(vc->SensorBlockNumber(valueIndex), page);
        // Without the sensor block neither range nor offset is known, and the value reads as 0.0.
        if (!sensor) {
            return 0.0;
        }
        // Both limits become double before they are subtracted. As int32, a span from -2147483648
        // to 2147483647 would overflow.
        return double(sensor->RealRange()) * (double(rawValue) - double(min)) / (double(max) - double(min)) +
               double(sensor->RealOffset());
    }
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
        // The decoded value: unsigned 32 bits, the 64-bit types and the floats.
        return companion;
    default:
        return double(rawValue);
    }
}
