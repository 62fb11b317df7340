// The values of the rangefinders' answers, read through the models'
// tables: echo answers, parameter-list lines, autostart keywords and the
// error numbers of the measurement lines.
#include "Base/DriverUtil.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorVeltranePRK.h"

#include <cctype>
#include <cstring>
#include <iterator>

namespace {

// Base of the values that stand for errors: ErrorValue adds a row's shown number to it, so shown 3
// becomes -9999999997. A double holds whole numbers of this size exactly.
constexpr double kNoValue = -10000000000.0;

// Compares without regard to case. The text in a may be shorter than n, since its terminator ends
// the loop with false before anything behind it is read. The word in b has no such check, so
// callers make sure that it has n characters.
bool SameLetters(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (!a[i] || std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The order of the values in a row is the order in which they are read from the line. Kind 'd' is
// read as a double, 'a' goes to InterpretAutostart and the rest are read as integers. A row
// without values accepts its line and stores nothing.
const SensorVeltranePRK::ParameterLine kLdmModuleLines[] = {
    {"reset parameter", {}},
    {"[MF]", {{'i', "SA_MeasFrequency"}}},
    {"[SA]", {{'i', "SA_Average"}}},
    {"[SF]", {{'d', "SA_ScaleFactor"}}},
    {"[OF]", {{'d', "SA_Offset"}}},
    {"[SE]", {{'i', "SA_ErrorMode"}}},
    {"[Q1]", {{'d', "SA_Q1Start"}, {'d', "SA_Q1Width"}, {'d', "SA_Q1Hysteresis"}, {'i', "SA_Q1Negation"}}},
    {"[Q2]", {{'d', "SA_Q2Start"}, {'d', "SA_Q2Width"}, {'d', "SA_Q2Hysteresis"}, {'i', "SA_Q2Negation"}}},
    {"[QA]", {{'d', "SA_RangeBegin"}, {'d', "SA_RangeEnd"}}},
    {"[BR]", {{'i', "SA_SensorBaudrate"}}},
    {"[SD]", {{'i', "SA_OutputFormat", "("}, {'i', "SA_OutputContent", "("}}},
    {"[TE]", {{'i', "SA_TerminationChar", "("}}},
    {"[AS]", {{'a', "SA_AutostartCommand"}}},
};
const SensorVeltranePRK::Rows<SensorVeltranePRK::ParameterLine> SensorVeltranePRK::kModuleLines = kLdmModuleLines;

// One row serves both directions of a command, so either its set or its get index finds it. The
// result points into the table and is null when no row fits.
const SensorVeltranePRK::EchoAnswer* SensorVeltranePRK::FindEchoAnswer(const EchoAnswer* rows, int32 count, SCmd_t idx)
{
    for (int32 i = 0; i < count; ++i) {
        if (rows[i].set == idx || rows[i].get == idx) {
            return &rows[i];
        }
    }
    return nullptr;
}

// Reads the values in table order from one moving cursor, so each value starts where the one
// before it ended. The first entry without a name ends the list, while a row such as [Q1] fills
// all four places. After a failure nothing is undone here.
bool SensorVeltranePRK::ReadValues(const char*& cursor, ParamExchange& params, const AnswerValue (&values)[4],
                                   const char* location)
{
    for (const AnswerValue& value : values) {
        if (!value.name) {
            break;
        }
        if (value.skipBefore) {
            SkipToken(cursor, value.skipBefore);
        }
        const bool read = value.kind == 'd' ? ReadDoubleValue(cursor, params, value.name, location)
                                            : ReadIntValue(cursor, params, value.name, location);
        if (!read) {
            return false;
        }
    }
    return true;
}

// The buffer belongs to the caller, which goes on reading through the cursor after this call. The
// cursor stays null unless CheckValidAnswer sets it.
ERR_CODE SensorVeltranePRK::CheckedAnswer(ParamExchange& params, XJBinaryBuffer& answer, const char*& cursor)
{
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    cursor = nullptr;
    SCmd_t checkedIdx = 0;
    return CheckValidAnswer(answer, params, &checkedIdx, &cursor);
}

ERR_CODE SensorVeltranePRK::InterpretEchoAnswer(ParamExchange& params, const EchoAnswer& row, const char* location)
{
    XJBinaryBuffer answer;
    const char* cursor = nullptr;
    const ERR_CODE checked = CheckedAnswer(params, answer, cursor);
    if (checked != 0) {
        return checked;
    }
    // ReadValues reports only success or failure; the error code is taken from m_SensorErrorMsg.
    if (!ReadValues(cursor, params, row.values, location)) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    return VerifyNoSensorError();
}

// Stores the index of the keyword in the model's table, or -1 when none fits or the cursor is
// null. Null entries are skipped but still count, so the index is the row's place in the table.
ERR_CODE SensorVeltranePRK::InterpretAutostart(const char*& cursor, ParamExchange& paramsOut)
{
    int32 found = -1;
    if (cursor) {
        // The three-letter keywords first: "ID?" is "ID" and more.
        int32 taken = 0;
        for (int32 index = 0; index < m_Model.autostart.count && found < 0; ++index) {
            const char* word = m_Model.autostart.rows[index];
            if (word && std::strlen(word) == 3 && SameLetters(cursor, word, 3)) {
                found = index;
                taken = 3;
            }
        }
        for (int32 index = 0; index < m_Model.autostart.count && found < 0; ++index) {
            const char* word = m_Model.autostart.rows[index];
            if (word && std::strlen(word) == 2 && SameLetters(cursor, word, 2)) {
                found = index;
            }
        }
        // Two characters are passed even when no keyword was found. With fewer left, only those
        // are taken, so the cursor stops at the terminator and not behind it.
        if (taken == 0) {
            const size_t left = std::strlen(cursor);
            taken = left >= 2 ? 2 : int32(left);
        }
        cursor += taken;
    }
    paramsOut.SetParameter("SA_AutostartCommand", int32_t(found), true);
    return VerifyNoSensorError();
}

ERR_CODE SensorVeltranePRK::InterpretGetAllParameters(const char*& cursor, int32 length, ParamExchange& paramsOut)
{
    const XJStringA location = XJStringA::FormatS("%s::InterpretGetAllParameters", m_Model.className);
    const XJBinaryBuffer text(cursor, length > 0 ? length : 0);
    const char* line = nullptr;
    XJStringA key;
    XJStringA value;
    while (GetNextLine(text, line)) {
        if (!SplitKeyValue(line, key, value, "..")) {
            continue;
        }
        // Key and value may be joined by more dots than the separator has: a value left as
        // "....2000" becomes "2000" here.
        int skip = 0;
        while (skip < value.GetLength() && value.GetAt(skip) == '.') {
            ++skip;
        }
        const XJStringA part = value.Mid(skip);
        const char* v = part.c_str();
        const Rows<ParameterLine>& own = m_Model.lines;
        const int32 count = own.count + (m_Model.sharedLines ? m_Model.sharedLines->count : 0);
        for (int32 i = 0; i < count; ++i) {
            // The model's own rows come before the shared ones and the first match ends the
            // search, so an own row takes precedence over a shared row with the same mnemonic.
            const ParameterLine& row = i < own.count ? own.rows[i] : m_Model.sharedLines->rows[i - own.count];
            if (key.Find(row.mnemonic) < 0) {
                continue;
            }
            // A row's reader runs first and gets the whole value. If it returns false, the table
            // values of the row are not read; if it returns true or there is no reader, ReadValues
            // follows.
            if (row.values[0].kind == 'a') {
                SHOW_SENSOR_ERROR(InterpretAutostart(v, paramsOut));
            } else if ((!row.reader || row.reader(part, paramsOut)) &&
                       !ReadValues(v, paramsOut, row.values, location.c_str())) {
                return m_SensorErrorMsg.GetErrorCode();
            }
            break;
        }
    }
    // The whole list counts as used, however many of its lines were known.
    cursor += length;
    return VerifyNoSensorError();
}

// A model without an error table leaves the work to the base class. Otherwise the raw number is
// looked up, and shown 5 gives -9999999995; a raw number missing from the table gives plain
// kNoValue.
double SensorVeltranePRK::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    if (m_Model.errorNumbers.count == 0) {
        return ZKSensor::ErrorValue(rawValue, valueIndex, mode);
    }
    for (int32 i = 0; i < m_Model.errorNumbers.count; ++i) {
        if (m_Model.errorNumbers.rows[i].raw == rawValue) {
            return kNoValue + double(m_Model.errorNumbers.rows[i].shown);
        }
    }
    return kNoValue;
}

ERR_CODE SensorVeltranePRK::ErrorValueText(ParamExchange& params)
{
    if (m_Model.errorNumbers.count > 0) {
        XJStringA text;
        for (int32 i = 0; i < m_Model.errorNumbers.count; ++i) {
            const ErrorNumber& e = m_Model.errorNumbers.rows[i];
            // Shown 3 with raw 5 makes a line that starts with "3: DE05: ". The shown number comes
            // first because it is the part that ErrorValue puts into the measured value.
            text += XJStringA::FormatS("%d: DE%02d: %s\r\n", int(e.shown), int(e.raw), e.text);
        }
        params.SetParameter("SA_SensorErrorValueText", text, true);
    }
    return ZKSensor::ErrorValueText(params);
}
