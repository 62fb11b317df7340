// The measurement data of SensorInstance: the description of the stream and
// the transfer of waiting values with the state words split into outputs.
#include "NivoraQt/SensorInstance.h"

#include "NivoraQt/DriverText.h"
#include "NivoraQt/SensorInfo.h"

#include "Nivora.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace NivoraQt {

namespace {

// Builds one channel's description from the flat answer map, whose keys end in the channel number
// i, counted from 1. A key missing from the answer gives an empty text or 0, not an error, so the
// caller has to ask for channels that exist.
SignalDescription describedChannel(const QVariantMap& answers, int i)
{
    const auto text = [&](const char* name) { return answers.value(QString::fromLatin1(name).arg(i)).toString(); };
    const auto number = [&](const char* name) { return answers.value(QString::fromLatin1(name).arg(i)).toDouble(); };
    SignalDescription d;
    d.index = answers.value(QStringLiteral("IA_Index%1").arg(i)).toInt();
    d.rawName = text("IA_Raw_Name%1");
    d.scaledName = text("IA_Scaled_Name%1");
    // The suffix and the word "additional " are dropped from the shown name alone. Code that has
    // to match the driver's own spelling therefore reads IA_Scaled_Name from the answers again, as
    // transmittedDataInfo does.
    d.scaledName.remove(QLatin1String(" (scaled)"));
    d.scaledName.remove(QLatin1String("additional "), Qt::CaseInsensitive);
    d.rawRangeMin = number("IA_Raw_RangeMin%1");
    d.rawRangeMax = number("IA_Raw_RangeMax%1");
    d.scaledRangeMin = number("IA_Scaled_RangeMin%1");
    d.scaledRangeMax = number("IA_Scaled_RangeMax%1");
    d.viewRange = number("IA_ViewRange%1");
    d.rawUnit = text("IA_Raw_Unit%1");
    d.scaledUnit = text("IA_Scaled_Unit%1");
    d.rawDatarate = number("IA_Raw_Datarate%1");
    d.scaledDatarate = number("IA_Scaled_Datarate%1");
    // A plain value is the default; transmittedDataInfo overwrites the kind in the copies it makes
    // for state values and for split fields.
    d.kind = SignalDescription::kValue;
    d.majorSignal = answers.value(QStringLiteral("IA_MajorSignal%1").arg(i)).toInt();
    d.additionalInfo = text("IA_AdditionalInfo%1");
    return d;
}

// The sensor (0-based) a group channel belongs to by its "#n_" prefix; -1
// when the name carries no number of a described sensor.
int groupChannelSensor(const QString& scaledName, int sensors)
{
    if (!scaledName.startsWith(QLatin1Char('#')))
        return -1;
    // The underscore must leave room for a digit after the '#': "#12_Distance" has it at position
    // 3 and gives sensor 11, while "#_Distance" and a name without an underscore are turned away.
    const int underscore = scaledName.indexOf(QLatin1Char('_'));
    if (underscore < 2)
        return -1;
    bool ok = false;
    const int number = scaledName.mid(1, underscore - 1).toInt(&ok);
    if (!ok || number < 1 || number > sensors)
        return -1;
    return number - 1;
}

// Two bus sensors name their switching channels in their own way.
void renameBusSensorChannel(int type, int i, const QString& answerName, SignalDescription& d)
{
    // The tests run on the name as answered, in upper case, because d.scaledName has already been
    // shortened and is changed again below.
    const QString upper = answerName.toUpper();
    const auto cutAtBracket = [](QString& name) {
        const int bracket = name.indexOf(QLatin1Char('('));
        if (bracket >= 0)
            name.truncate(bracket);
    };
    if (type == 30043) {
        // OFF is asked before SWITCH, so a name that carries both words gets the unit OFF.
        if (upper.contains(QLatin1String("OFF")))
            d.scaledUnit = QStringLiteral("OFF");
        else if (upper.contains(QLatin1String("SWITCH")))
            d.scaledUnit = QStringLiteral("SWITCH");
        if (i == 1)
            d.scaledName = QStringLiteral("Signal1 Low-pass filter");
        else if (i == 2)
            d.scaledName = QStringLiteral("Signal2 TwinWEAVE");
        cutAtBracket(d.scaledName);
    } else if (type == 40043) {
        if (upper.contains(QLatin1String("OFF"))) {
            d.scaledUnit = QStringLiteral("OFF");
        } else if (upper.contains(QLatin1String("SWITCH"))) {
            d.scaledName.replace(QLatin1String("Switch"), QLatin1String("Acceleration"));
            d.scaledUnit = QStringLiteral("SWITCH");
        }
        cutAtBracket(d.scaledName);
        // This follows the cut at the bracket, so an "Off" that stood only inside the brackets
        // does not turn the whole name into OFF.
        if (d.scaledName.contains(QLatin1String("Off")))
            d.scaledName = QStringLiteral("OFF");
    }
}

// A few doubles: sizes known to the compiler become plain moves, not calls.
inline void copyDoubles(double* dst, const double* src, int count)
{
    // The count must not be negative, since the default case would turn it into a huge size.
    // expandFrame relies on m_expansionFits for that.
    switch (count) {
    case 0:
        break;
    case 1:
        std::memcpy(dst, src, 1 * sizeof(double));
        break;
    case 2:
        std::memcpy(dst, src, 2 * sizeof(double));
        break;
    case 3:
        std::memcpy(dst, src, 3 * sizeof(double));
        break;
    case 4:
        std::memcpy(dst, src, 4 * sizeof(double));
        break;
    case 5:
        std::memcpy(dst, src, 5 * sizeof(double));
        break;
    case 6:
        std::memcpy(dst, src, 6 * sizeof(double));
        break;
    case 7:
        std::memcpy(dst, src, 7 * sizeof(double));
        break;
    case 8:
        std::memcpy(dst, src, 8 * sizeof(double));
        break;
    default:
        std::memcpy(dst, src, size_t(count) * sizeof(double));
        break;
    }
}

// Gives the shift that brings a masked field down to bit 0: 0x0C gives 2. A mask of 0 gives 0
// instead of looping forever.
int trailingZeroBits(uint mask)
{
    int n = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++n;
    }
    return n;
}

}  // namespace

// Changes the wish alone. The output counts and the expansion plan keep their state until
// transmittedDataInfo runs for an acquisition, so call this before it.
void SensorInstance::setSplitStatesIntoBits(bool split)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_stateDescription.splitStatesIntoBits = split;
}

// Asks the driver for its channels and turns them into one record per output. With forAcquisition
// it also rewrites m_stateDescription and the expansion plan that transferData uses; without it
// the state channels are reported as plain values and neither is touched.
ErrorCode SensorInstance::transmittedDataInfo(TransmittedDataInfo* info, QString* errorText, bool forAcquisition)
{
    // The acquisition's description changes the expansion that transfers
    // apply, so it is built in one piece under the lock.
    std::unique_lock<std::recursive_mutex> lock(m_mutex, std::defer_lock);
    if (forAcquisition)
        lock.lock();
    // Reset first, so that a caller whose request fails finds defaults and not the description of
    // an earlier call.
    if (info)
        *info = TransmittedDataInfo();
    QVariantMap answers;
    ErrorCode result = sendCommandGetParameters(QStringLiteral("Get_TransmittedDataInfo"), QVariantMap(), &answers,
                                                errorText, AnswerOnSuccess);
    if (result != kNoError)
        return result;

    StateDescription& sd = m_stateDescription;
    const double dataRate = answers.value(QStringLiteral("IA_Datarate")).toDouble();
    const int values = answers.value(QStringLiteral("IA_ValuesPerFrame")).toInt();
    int maxValues = answers.value(QStringLiteral("IA_MaxValuesPerFrame")).toInt();
    // Three frame sizes grow from the driver's count: withArrays adds the extra bytes of state
    // blocks, output adds the split fields as well, and values stays what the driver delivers.
    int withArrays = values;
    int output = values;
    const int sensors = sd.sensorCount();

    QVector<int> arraySizes;
    if (forAcquisition) {
        // The old positions are cleared and expansion is switched off before anything below can
        // fail, so an early return leaves transfers passing the driver's values through
        // unexpanded.
        for (int k = 0; k < sensors; ++k) {
            sd.sensorFirstValue[k] = -1;
            sd.stateSignalIndex[k] = -1;
            sd.stateSignalFirst[k] = -1;
            sd.stateSignalCount[k] = 0;
        }
        sd.expandValues = false;
        // The size of a sensor's binary state block is known only by reading one, so a block is
        // fetched here to learn how many outputs the state signal takes.
        if (m_hasSubSensors) {
            QVector<QByteArray> blocks;
            QString localText;
            for (int attempt = 0; attempt < 2; ++attempt) {
                blocks.clear();
                arraySizes.clear();
                result = readBinaryStates(&blocks, &arraySizes, &localText);
                // One repeat is allowed, for a sensor answer error or for this one warning. Any
                // other result, or a second failure, leaves the loop and is returned below unless
                // it is kNoError.
                const bool retry =
                    result == kSensorAnswerError ||
                    (result == kWarning &&
                     localText.contains(QLatin1String(
                         "-26 (ERR_WARNING): ZKbus::ProcessDataExchBlock, Invalid measure block length")));
                if (attempt == 0 && retry) {
                    LogToFile(m_handle, 32, toDriverText(logSourceText()).constData(), "%s",
                              "Get_Measure within SensorInstance::transmittedDataInfo has failed. Trying a second "
                              "time.");
                    continue;
                }
                break;
            }
            if (errorText)
                *errorText = localText;
            if (result != kNoError)
                return result;
        } else if (m_sensorType == kMultiSensor) {
            arraySizes = QVector<int>(m_sensorInformations.size(), 1);
        } else {
            arraySizes = {1};
        }
    }

    // In a group the name's prefix decides which sensor a channel belongs to; otherwise all
    // channels belong to sensor 0, or to none when no sensor is described.
    const bool group = baseType(m_sensorType) == kMultiSensor;
    QVector<SignalDescription> records;
    records.reserve(values);
    QVector<SignalDescription> described;
    described.reserve(values);
    int extra = 0;
    for (int i = 1; i <= values; ++i) {
        SignalDescription d = describedChannel(answers, i);
        const QString answerName = answers.value(QStringLiteral("IA_Scaled_Name%1").arg(i)).toString();
        int k = group ? groupChannelSensor(answerName, sensors) : (sensors > 0 ? 0 : -1);
        // The position counts the bytes inserted so far but not the split fields. With a 3-byte
        // state block in channel 1, extra is 2 and channel 2 lies at 2 + 2 - 1 = 3, behind bytes 0
        // to 2.
        if (forAcquisition && k >= 0 && sd.sensorFirstValue[k] == -1)
            sd.sensorFirstValue[k] = extra + i - 1;
        renameBusSensorChannel(m_sensorType, i, answerName, d);
        // This list keeps one entry per driver channel, whereas records may gain several entries
        // for one channel.
        described.append(d);
        if (!forAcquisition || k < 0) {
            records.append(d);
            continue;
        }
        // The state signal names are compared without the group prefix, so "#2_State" is looked up
        // as "State" in the names of sensor 1.
        QString bareName = answerName;
        if (bareName.startsWith(QStringLiteral("#%1_").arg(k + 1)))
            bareName.remove(0, QStringLiteral("#%1_").arg(k + 1).size());
        if (bareName.isEmpty() || !sd.stateSignalNames[k].contains(bareName)) {
            records.append(d);
            continue;
        }

        // The state signal: its value (or the bytes of its binary state
        // block) and, split, one output per field of the state word.
        sd.expandValues = true;
        sd.stateSignalCount[k] = 0;
        // A block of no byte still leaves the state value in the frame.
        const int n = std::max(1, arraySizes.value(k, 1));
        // Two positions are kept for the same signal: the index in the driver's frame, which
        // insertArrays searches for, and the first place in the frame with arrays, which the plan
        // uses. For channel 4 behind an earlier 3-byte block they are 3 and 5.
        sd.stateSignalIndex[k] = i - 1;
        sd.stateSignalFirst[k] = extra + i - 1;
        for (int j = 0; j < n; ++j) {
            SignalDescription state = d;
            state.rawName = state.scaledName = n == 1 ? d.scaledName : d.scaledName + QStringLiteral(" %1").arg(j + 1);
            state.rawRangeMin = state.scaledRangeMin = 0.0;
            state.rawRangeMax = state.scaledRangeMax = 255.0;
            state.kind = SignalDescription::kStateValue;
            records.append(state);
            ++sd.stateSignalCount[k];
            // The first byte takes the place of the state value, which the driver's count already
            // contains; only the further bytes enlarge the frame.
            if (j > 0) {
                ++withArrays;
                ++output;
                ++maxValues;
            }
        }
        if (sd.splitStatesIntoBits) {
            // The map is walked in ascending order of the masks, here and in buildExpansionPlan.
            // Both must keep the same order, or the records would name the wrong fields.
            const QMap<uint, QString>& names = sd.stateBitNames[k];
            for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
                SignalDescription bit = d;
                bit.rawName = bit.scaledName = d.scaledName + QStringLiteral(": ") + it.value();
                bit.rawRangeMin = bit.scaledRangeMin = 0.0;
                // A field's value is an index into its list of names, so four names give the range
                // 0 to 3.
                bit.rawRangeMax = bit.scaledRangeMax = double(sd.valueNameTables[k].value(it.key()).size()) - 1.0;
                // The mask itself serves as the kind of a split output, and it is also the key
                // under which valueNames finds the texts.
                bit.kind = int(it.key());
                records.append(bit);
                ++output;
                ++maxValues;
            }
        }
        // Channels behind this one move back by the bytes added, not by the split fields, because
        // first positions refer to the frame before splitting.
        extra += n - 1;
    }

    if (forAcquisition) {
        sd.valuesPerFrame = values;
        m_lossValuesPerFrame.store(values);
        sd.valuesPerFrameWithArrays = withArrays;
        sd.outputValuesPerFrame = output;
        sd.maxValuesPerFrame = maxValues;
        // Must come after the counts are stored, since the plan is checked against them.
        buildExpansionPlan();
    }

    if (m_hasVideoSignals)
        refreshActiveVideoSignals();
    collectActiveVideoSignals(m_activeVideoSignals);

    if (info) {
        info->dataRate = dataRate;
        info->valuesPerFrame = output;
        info->maxValuesPerFrame = maxValues;
        info->activeVideoSignalCount = m_activeVideoSignals.size();
        info->signalDescriptions = records;
        info->driverDescriptions = described;
        info->videoSignals = m_activeVideoSignals;
    }
    return kNoError;
}

// Prepares the splitting once per description, so that transfers need not walk the maps for each
// frame. A step says where a sensor's state lies, which masks belong to it and, where possible,
// where its lookup table starts.
void SensorInstance::buildExpansionPlan()
{
    const StateDescription& sd = m_stateDescription;
    m_expansionPlan.clear();
    m_expansionMasks.clear();
    m_expansionShifts.clear();
    m_expansionTable.clear();
    // A width of 1 is the neutral value: insertArrays then copies the driver's value unchanged.
    m_expansionWidths = QVector<int>(sd.sensorCount(), 1);
    for (int k = 0; k < sd.sensorCount(); ++k) {
        if (sd.stateSignalIndex[k] < 0)
            continue;
        m_expansionWidths[k] = std::max(1, sd.stateSignalCount[k]);
        // The step starts without masks and without a table; a table start of -1 makes expandFrame
        // mask the word itself.
        ExpansionStep step{sd.stateSignalFirst[k], m_expansionWidths[k], m_expansionMasks.size(), 0, -1, 0};
        uint all = 0;
        if (sd.splitStatesIntoBits) {
            for (auto it = sd.stateBitNames[k].constBegin(); it != sd.stateBitNames[k].constEnd(); ++it) {
                m_expansionMasks.append(it.key());
                m_expansionShifts.append(trailingZeroBits(it.key()));
                all |= it.key();
                ++step.maskCount;
            }
        }
        const int low = trailingZeroBits(all);
        // A table is built when all fields lie within eight neighbouring bits. Masks 0x10 and 0x60
        // join to 0x70, which shifted by 4 is 7, so they fit; 0x001 and 0x100 join to 0x101 and do
        // not.
        if (step.maskCount > 0 && (all >> low) < 256u) {
            step.tableFrom = m_expansionTable.size();
            step.tableShift = low;
            // The table has 256 rows with one entry per mask. For masks 0x10 and 0x60, row 5
            // stands for the word 0x50 and holds 1 and 2.
            for (uint bits = 0; bits < 256u; ++bits) {
                const uint word = bits << low;
                for (int i = 0; i < step.maskCount; ++i) {
                    const int m = step.maskFrom + i;
                    m_expansionTable.append(double(int32_t((word & m_expansionMasks[m]) >> m_expansionShifts[m])));
                }
            }
        }
        m_expansionPlan.append(step);
    }
    // Steps were added in sensor order, which need not be channel order. expandFrame moves through
    // the frame once from front to back and needs them sorted by position.
    std::sort(m_expansionPlan.begin(), m_expansionPlan.end(),
              [](const ExpansionStep& a, const ExpansionStep& b) { return a.first < b.first; });
    // The steps must tile the frame as the description counted it; a plan
    // that does not is never applied.
    int end = 0;
    int outputs = sd.valuesPerFrameWithArrays;
    bool fits = true;
    for (const ExpansionStep& step : m_expansionPlan) {
        // A step may neither overlap the one before it nor reach past the frame, otherwise
        // expandFrame would copy a negative number of values or read beyond its source.
        fits = fits && step.first >= end && step.first + step.count <= sd.valuesPerFrameWithArrays;
        end = step.first + step.count;
        outputs += step.maskCount;
    }
    // The output total must agree too, because transferData sizes the destination by
    // outputValuesPerFrame. If the check fails, transferData does not split and expandStateBits
    // writes nothing.
    m_expansionFits = fits && outputs == sd.outputValuesPerFrame;
}

ErrorCode SensorInstance::dataAvail(int* available, QString* errorText)
{
    // The lock spans the command name, the driver call and the recording of its result, so another
    // thread that takes it cannot mix its own command in between.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_lastCommand = QStringLiteral("Data_Avail");
    const ErrorCode result = DataAvail(m_handle, available);
    recordResult(result, errorText);
    return result;
}

// Fetches the waiting values and brings them into the layout told by transmittedDataInfo. State
// blocks are read first, then the values, then block bytes are inserted and state words split. The
// result may be a warning or an error although values are delivered, so callers should look at
// both.
ErrorCode SensorInstance::transferData(QVector<double>* values, double* timeStamp, QString* errorText,
                                       DataLoss* lossBefore)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    QVector<QByteArray>& blocks = m_binaryStates;
    // The vector is a member and outlives the call; it is emptied so that blocks of the previous
    // transfer cannot slip into this one.
    blocks.resize(0);
    if (m_hasSubSensors) {
        const ErrorCode read = readBinaryStates(&blocks, nullptr, errorText);
        if (read != kNoError && read != kWarning)
            return read;
    }
    int available = 0;
    m_lastCommand = QStringLiteral("Data_Avail");
    ErrorCode result = DataAvail(m_handle, &available);
    // A lost link comes with the count of the values still waiting: they
    // are taken first, and the call that finds none left reports the loss.
    const bool lostWithValues = result == kHWCommunication && available > 0;
    if (lostWithValues)
        discardPendingError();
    else
        recordResult(result, errorText);
    // A new frame layout told with values of it waiting: the transfer's
    // own success must not hide it, or the caller reads them into the old
    // channels (or, described before the first frame, into none).
    const bool outputChanged = result == kWarning && lastDriverCondition() == DriverCondition::OutputChanged;
    // The text is saved because errorText is passed to recordResult again after the transfer.
    const QString outputChangedText = outputChanged && errorText ? *errorText : QString();
    // The loss noted so far is added to the caller's and cleared under one lock, so it is told
    // once. This happens before the check for values, so a call that delivers none still tells it;
    // with a null lossBefore it stays waiting.
    if (lossBefore) {
        std::lock_guard<std::mutex> lossLock(m_dataLossLock);
        *lossBefore += m_toldLoss;
        m_toldLoss = DataLoss();
    }
    // A card's or adapter's overflow comes with the values that did arrive:
    // they are the sensor's, and the loss is told in front of them. Only a
    // group out of step waits for its realignment.
    const bool overflowWithValues =
        result == kOverflow && available > 0 && lastDriverCondition() != DriverCondition::GroupOutOfSync;
    // A kOverflow with nothing waiting ends here with that result and no values, while the same
    // overflow with 12 values waiting goes on to the transfer.
    if (available < 1 || (result != kNoError && result != kWarning && !lostWithValues && !overflowWithValues)) {
        values->resize(0);
        return result;
    }

    const StateDescription& sd = m_stateDescription;
    const bool expand = sd.expandValues && sd.valuesPerFrame >= 1;
    const bool split = expand && sd.splitStatesIntoBits && m_expansionFits;
    // Frames whose state words are only split are read into the scratch
    // buffer and expanded from there into the caller's.
    const bool direct = split && sd.valuesPerFrameWithArrays == sd.valuesPerFrame;
    QVector<double>& target = direct ? m_expandedValues : *values;
    // The scratch buffer only ever grows, which spares resizing from call to call, whereas the
    // caller's vector is set to the exact count.
    if (!direct || target.size() < available)
        target.resize(available);
    // Raw values only feed the driver's data log.
    int* raw = nullptr;
    if (m_loggingEnabled) {
        if (m_rawValues.size() < available)
            m_rawValues.resize(available);
        raw = m_rawValues.data();
    }
    int read = 0;
    result = TransferDataTS(m_handle, raw, target.data(), available, &read, timeStamp);
    // The device's overflow is found as its new values are fetched, which
    // this transfer took: the loss lies in front of them.
    m_overflowLossTarget = lossBefore;
    recordResult(result, errorText);
    // The pointer belongs to the caller and must not be kept beyond this one recordResult.
    m_overflowLossTarget = nullptr;
    // An error of the transfer itself goes first; the saved warning replaces nothing but a plain
    // success.
    if (outputChanged && result == kNoError) {
        result = kWarning;
        keepDriverCondition(DriverCondition::OutputChanged);
        if (errorText)
            *errorText = outputChangedText;
    }
    // The driver's count is held between 0 and the size of the buffer, since all sizes below are
    // computed from it.
    read = std::max(0, std::min(read, available));
    if (!expand) {
        values->resize(read);
        return result;
    }

    // Whole frames alone are expanded: with 4 values per frame, 10 values read give 2 frames.
    const int frames = read / sd.valuesPerFrame;
    if (direct) {
        values->resize(sd.outputValuesPerFrame * frames);
        expandStateBits(m_expandedValues.constData(), sd.valuesPerFrame * frames, values->data());
        return result;
    }
    // For a driver frame of 3 values with a 2-byte state block and 3 split fields, the widths are
    // 3, 4 and 7; 15 values read become 20 in the scratch buffer and 35 in the caller's vector.
    const int width = sd.valuesPerFrameWithArrays;
    if (m_expandedValues.size() < width * frames)
        m_expandedValues.resize(width * frames);
    // The caller's vector is still the source here, so it must not be resized before this step is
    // done.
    insertArrays(values->constData(), read, m_expandedValues.data(), blocks, sd.valuesPerFrame, sd.stateSignalIndex,
                 m_expansionWidths);
    if (!split) {
        values->resize(width * frames);
        std::copy(m_expandedValues.constData(), m_expandedValues.constData() + width * frames, values->data());
    } else {
        values->resize(sd.outputValuesPerFrame * frames);
        expandStateBits(m_expandedValues.constData(), width * frames, values->data());
    }
    return result;
}

// Copies whole frames and widens each state signal to the bytes of its block. The destination must
// hold the widened frames and must not be the source, since the output runs ahead of the input.
void SensorInstance::insertArrays(const double* source, int count, double* destination,
                                  const QVector<QByteArray>& blocks, int valuesPerFrame, const QVector<int>& positions,
                                  const QVector<int>& widths)
{
    if (!source || !destination || valuesPerFrame < 1 || count / valuesPerFrame < 1)
        return;
    const int frames = count / valuesPerFrame;
    const int sensors = positions.size();
    int extra = 0;
    for (int k = 0; k < sensors; ++k) {
        // Sensors without a state signal have position -1 and add nothing; the resulting width has
        // to equal the valuesPerFrameWithArrays by which transferData sized the buffer.
        if (positions[k] >= 0 && positions[k] < valuesPerFrame)
            extra += std::max(1, widths.value(k, 1)) - 1;
    }
    const int width = valuesPerFrame + extra;
    for (int f = 0; f < frames; ++f) {
        const double* src = source + f * valuesPerFrame;
        double* dst = destination + f * width;
        for (int j = 0; j < valuesPerFrame; ++j) {
            int sensor = -1;
            for (int k = 0; k < sensors; ++k) {
                if (positions[k] == j) {
                    sensor = k;
                    break;
                }
            }
            // With a width of 1 the driver's state value is kept, even if a block was read for
            // that sensor.
            const int w = sensor >= 0 ? std::max(1, widths.value(sensor, 1)) : 1;
            if (w == 1) {
                *dst++ = src[j];
                continue;
            }
            // The block's bytes stand in for the state value; a block that did
            // not come this time leaves zeros, so the frame keeps its layout.
            const QByteArray& block = sensor < blocks.size() ? blocks.at(sensor) : QByteArray();
            // The width from the description decides, not the block: for width 4, a block of the
            // bytes 1 and 2 gives 1, 2, 0, 0, and surplus bytes are left out. The unsigned cast
            // keeps 0xFF at 255 and not -1.
            for (int b = 0; b < w; ++b)
                *dst++ = b < block.size() ? double(static_cast<unsigned char>(block.at(b))) : 0.0;
        }
    }
}

// The pieces of the expansion plan one frame needs, read once per call.
struct SensorInstance::FramePlan {
    // These pointers lead into the member vectors and become invalid when buildExpansionPlan fills
    // them anew, so a plan is fetched for one call and not kept.
    const ExpansionStep* steps;
    int stepCount;
    const uint* masks;
    const int* shifts;
    const double* table;
    // The width of the source frame, with arrays but without the split fields.
    int width;
};

SensorInstance::FramePlan SensorInstance::framePlan() const
{
    return {m_expansionPlan.constData(),   m_expansionPlan.size(),       m_expansionMasks.constData(),
            m_expansionShifts.constData(), m_expansionTable.constData(), m_stateDescription.valuesPerFrameWithArrays};
}

// Copies one frame and puts the split fields directly behind their state value. With masks 1 and 6
// on the second value, 7, 5, 9 becomes 7, 5, 1, 2, 9. Source and destination must not overlap, as
// __restrict promises the compiler.
__attribute__((always_inline)) inline void
SensorInstance::expandFrame(const FramePlan& plan, const double* __restrict src, double* __restrict dst)
{
    int p = 0;
    for (int s = 0; s < plan.stepCount; ++s) {
        const ExpansionStep& step = plan.steps[s];
        // The copied run includes the state's own values, so they stay in the output ahead of
        // their fields.
        const int last = step.first + step.count;
        copyDoubles(dst, src + p, last - p);
        dst += last - p;
        p = last;
        if (step.maskCount == 0)
            continue;
        // The state word: the state value, or its block's bytes, first byte lowest.
        double word = src[step.first];
        if (step.count > 1) {
            uint32_t bytes = 0;
            // At most four bytes form the word, taken from the highest down: the bytes 0x34, 0x12
            // give 0x1234. A word built this way is never negative, so the error branch below
            // concerns single state values.
            for (int b = std::min(step.count, 4) - 1; b >= 0; --b)
                bytes = (bytes << 8) | (uint32_t(src[step.first + b]) & 0xFFu);
            word = double(bytes);
        }
        if (word < 0.0) {
            // An error value stands in for every field.
            dst = std::fill_n(dst, step.maskCount, word);
        } else if (step.tableFrom >= 0) {
            const uint32_t w = uint32_t(int64_t(word));
            // The mask with 0xFF keeps the row inside the table even if the word has higher bits
            // set; those belong to no field. With a shift of 4 and two masks, 0x50 selects row 5,
            // which starts 10 entries into the step's table.
            const double* row =
                plan.table + step.tableFrom + size_t((w >> step.tableShift) & 0xFFu) * size_t(step.maskCount);
            copyDoubles(dst, row, step.maskCount);
            dst += step.maskCount;
        } else {
            const uint32_t w = uint32_t(int64_t(word));
            const uint* m = plan.masks + step.maskFrom;
            const int* shift = plan.shifts + step.maskFrom;
            for (int i = 0; i < step.maskCount; ++i)
                dst[i] = double(int32_t((w & m[i]) >> shift[i]));
            dst += step.maskCount;
        }
    }
    // The rest behind the last state signal; without any step this is the entire frame.
    copyDoubles(dst, src + p, plan.width - p);
}

// Splits whole frames; the destination needs outputValuesPerFrame places for each of them. Values
// behind the last whole frame are ignored.
void SensorInstance::expandStateBits(const double* source, int sourceCount, double* destination) const
{
    const int width = m_stateDescription.valuesPerFrameWithArrays;
    const int outputWidth = m_stateDescription.outputValuesPerFrame;
    if (!source || !destination || width < 1 || !m_expansionFits)
        return;
    const int frames = sourceCount / width;
    const FramePlan plan = framePlan();
    for (int f = 0; f < frames; ++f)
        expandFrame(plan, source + f * width, destination + f * outputWidth);
}

// Error values lie at or below -1e10, and the distance from there is the code: -10000000005 gives
// -5. An unknown code falls back to the text under 0, or to an empty text if there is none. For
// ordinary values or a sensor index out of range, text stays as the caller left it.
void SensorInstance::errorValueText(int sensorIndex, double value, QString* text) const
{
    if (!text || value > -1e10 || sensorIndex < 0 || sensorIndex >= m_errorValueTexts.size())
        return;
    const int code = int(std::trunc(value + 1e10));
    const QHash<int, QString>& table = m_errorValueTexts.at(sensorIndex);
    const auto it = table.constFind(code);
    *text = it != table.constEnd() ? it.value() : table.value(0);
}

// bitKey is the mask of a split field, as found in its description's kind. An unknown mask gives
// an empty list, while a sensor index out of range leaves names untouched.
void SensorInstance::valueNames(int sensorIndex, int bitKey, QStringList* names) const
{
    if (!names || sensorIndex < 0 || sensorIndex >= m_stateDescription.sensorCount())
        return;
    *names = m_stateDescription.valueNameTables.at(sensorIndex).value(uint(bitKey));
}

}  // namespace NivoraQt
