// State descriptions, state texts and error-value texts: what the fields of
// a sensor's state word mean, and the texts of its error values.
#include "NivoraQt/SensorInstance.h"

#include "NivoraQt/SensorInfo.h"

#include <QStringList>

#include <vector>

namespace NivoraQt {

void StateDescription::clear()
{
    stateBitMasks.clear();
    stateBitNames.clear();
    valueNameTables.clear();
    stateSignalNames.clear();
    stateBitCount.clear();
    sensorFirstValue.clear();
    stateSignalIndex.clear();
    stateSignalFirst.clear();
    stateSignalCount.clear();
    maxValuesPerFrame = 0;
    valuesPerFrame = 0;
    valuesPerFrameWithArrays = 0;
    outputValuesPerFrame = 0;
    expandValues = false;
}

void StateDescription::addSensor(const QMap<uint, QString>& bitNames, const QHash<uint, QStringList>& valueTexts,
                                 const QString& stateSignalName)
{
    stateBitNames.append(bitNames);
    valueNameTables.append(valueTexts);
    stateSignalNames.append(stateSignalName);
    stateBitCount.append(bitNames.size());
    stateBitMasks.append(bitNames.keys());
    sensorFirstValue.append(-1);
    stateSignalIndex.append(-1);
    stateSignalFirst.append(-1);
    stateSignalCount.append(0);
}

StateDescription& StateDescription::operator+=(const StateDescription& other)
{
    stateBitMasks += other.stateBitMasks;
    stateBitNames += other.stateBitNames;
    valueNameTables += other.valueNameTables;
    stateSignalNames += other.stateSignalNames;
    stateBitCount += other.stateBitCount;
    sensorFirstValue += other.sensorFirstValue;
    stateSignalIndex += other.stateSignalIndex;
    stateSignalFirst += other.stateSignalFirst;
    stateSignalCount += other.stateSignalCount;
    maxValuesPerFrame += other.maxValuesPerFrame;
    valuesPerFrame += other.valuesPerFrame;
    valuesPerFrameWithArrays += other.valuesPerFrameWithArrays;
    outputValuesPerFrame = other.outputValuesPerFrame;
    return *this;
}

namespace {

// Every built-in field has the texts of its values 0 and 1.
struct BuiltInField {
    uint mask;
    const char* name;
    const char* off;
    const char* on;
};

struct BuiltInDescription {
    std::vector<int> types;
    std::vector<BuiltInField> fields;
};

// The types whose state words the program knows itself.
const std::vector<BuiltInDescription>& builtInStateDescriptions()
{
    static const std::vector<BuiltInDescription> descriptions = {
        {{30043, 40043, 30034, 20034}, {{1, "The enquiries are not made in time", "", "active"}}},
        {{90043, 390043, 490043, 590043, 690043, 50034, 60034, 70034, 80034},
         {{1, "Measurement data overflow during internal communication", "", "active"},
          {2, "Reboot of sensor controller", "", "active"},
          {4, "Switching output 1", "low", "high"},
          {8, "Rest position detected", "", "active"},
          {16, "General error", "", "active"},
          {32, "Drift in data detected", "", "active"},
          {64, "Switching output 2", "low", "high"}}},
        {{100043, 1100043, 2100043, 3100043},
         {{16, "Overflow, Temp > Maximum Temp", "", "active"},
          {32, "Underflow, Temp < Minimum Temp", "", "active"},
          {64, "Global, Alarm active!", "", "active"},
          {128,
           "Global, General error (broken cable, supply voltage < Output_V_Max, ...), extended error message in the "
           "DIAGNOSE block",
           "", "active"}}},
        {{200043},
         {{1, "Measuring signal outside of measuring range!", "", "active"},
          {2, "Broken cable, no sensor available!", "", "active"},
          {4, "Sensor temperature outside of the factory specified limits (0°C ... 150°C)!", "", "active"},
          {8, "Electronic temperature outside of the factory specified limits (-25°C ... 125°C)!", "", "active"},
          {16,
           "Sensor temperature outside of the user defined limits TeWarnThresLo ... TeWarnThresHi (Default -40°C ... "
           "200°C)!",
           "", "active"},
          {32,
           "Electronic temperature outside of the user defined limits TeWarnThresLo ... TeWarnThresHi (Default -25°C "
           "... 125°C)!",
           "", "active"},
          {64, "State of switching output NOT OK (limit value is violated)!", "", "active"},
          {128, "State of switching output NOT OK (e.g. switching output overloaded or overtemperature)!", "",
           "active"}}},
    };
    return descriptions;
}

const BuiltInDescription* builtInStateDescription(int type)
{
    for (const BuiltInDescription& description : builtInStateDescriptions()) {
        for (int known : description.types) {
            if (known == type)
                return &description;
        }
    }
    return nullptr;
}

}  // namespace

StateDescription SensorInstance::readStateDescriptions()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_stateDescription.clear();
    m_stateTextCache.clear();
    const int type = m_sensorType;
    if (type == kMultiSensor) {
        const int count = openParameters().value(QStringLiteral("IP_SensorCount"), 0).toInt();
        for (int k = 1; k <= count; ++k) {
            int member = 0;
            if (sendCommandGetInt(QStringLiteral("Get_DrvSetting"), QStringLiteral("IA_SensorType#%1").arg(k), &member,
                                  nullptr) != kNoError ||
                member == kMultiSensor || member == 0)
                continue;
            if (member == 43 || member == 34) {
                // The model behind a bus port is named in the member's information.
                const int refined = sensorTypeFromParameters(m_sensorInformations.value(k - 1));
                if (refined != 0)
                    member = refined;
            }
            SensorInstance temporary(member, 0);
            m_stateDescription += temporary.readStateDescriptions();
        }
    } else if (isProtocolFileType(type)) {
        for (int k = 1; k <= m_sensorInformations.size(); ++k) {
            const QVariantMap& map = m_sensorInformations.at(k - 1);
            const int member = map.contains(QStringLiteral("IP_SensorType"))
                                   ? map.value(QStringLiteral("IP_SensorType")).toInt()
                                   : map.value(QStringLiteral("IP_SensorType#%1").arg(k), 0).toInt();
            if (member == 0 || isProtocolFileType(member))
                continue;
            SensorInstance temporary(member, 0);
            m_stateDescription += temporary.readStateDescriptions();
        }
    } else if (const BuiltInDescription* builtIn = builtInStateDescription(type)) {
        QMap<uint, QString> names;
        QHash<uint, QStringList> values;
        for (const BuiltInField& field : builtIn->fields) {
            names.insert(field.mask, QString::fromUtf8(field.name));
            values.insert(field.mask, {QString::fromUtf8(field.off), QString::fromUtf8(field.on)});
        }
        m_stateDescription.addSensor(names, values, QStringLiteral("State"));
    } else {
        readStateDescriptionFromSensor();
    }
    return m_stateDescription;
}

void SensorInstance::readStateDescriptionFromSensor()
{
    QString signalName;
    QString description;
    sendCommandWithParameters(QStringLiteral("Get_SensorStateDescription"), QVariantMap(),
                              {{QStringLiteral("SA_StateSignalName"), QVariant::fromValue(&signalName)},
                               {QStringLiteral("SA_SensorStateDescription"), QVariant::fromValue(&description)}},
                              nullptr, AnswerOnSuccess);
    // Over a serial link these models report their fields in the upper half.
    const int type = m_sensorType;
    const QString interface =
        openParameters().value(QStringLiteral("IP_Interface"), QStringLiteral("TCP/IP")).toString();
    const bool upperHalf = interface != QLatin1String("TCP/IP") &&
                           (type == 26 || type == 30 || type == 35 || type == 37 || type == 39 || type == 44);
    QMap<uint, QString> names;
    QHash<uint, QStringList> values;
    const QStringList lines = description.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char(':'));
        if (parts.size() < 3)
            continue;
        bool ok = false;
        uint mask = parts.at(0).trimmed().toUInt(&ok, 16);
        // A field without bits would have no value.
        if (!ok || mask == 0)
            continue;
        if (upperHalf) {
            if (mask < 0x10000)
                continue;
            mask >>= 16;
        }
        const QString name = parts.at(1).simplified();
        if (name == QLatin1String("Reserved"))
            continue;
        names.insert(mask, name);
        values.insert(mask, parts.at(2).split(QLatin1Char('|')));
    }
    m_stateDescription.addSensor(names, values, signalName);
}

void SensorInstance::stateText(int sensorIndex, uint stateWord, QString* text)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (sensorIndex == -1) {
        m_stateTextCache.clear();
        return;
    }
    if (sensorIndex < 0 || !text)
        return;
    while (m_stateTextCache.size() <= sensorIndex)
        m_stateTextCache.append(QHash<uint, QString>());
    if (sensorIndex >= m_stateDescription.sensorCount())
        return;
    QHash<uint, QString>& cache = m_stateTextCache[sensorIndex];
    const auto cached = cache.constFind(stateWord);
    if (cached != cache.constEnd()) {
        *text = cached.value();
        return;
    }
    QString result;
    const QMap<uint, QString>& names = m_stateDescription.stateBitNames.at(sensorIndex);
    const QHash<uint, QStringList>& tables = m_stateDescription.valueNameTables.at(sensorIndex);
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        uint mask = it.key();
        int shift = 0;
        while (mask != 0 && (mask & 1u) == 0) {
            mask >>= 1;
            ++shift;
        }
        const int value = int((stateWord & it.key()) >> shift);
        const QStringList values = tables.value(it.key());
        const QString valueText = value < values.size() ? values.at(value) : QString();
        if (valueText.isEmpty())
            continue;
        if (!result.isEmpty())
            result += QStringLiteral("\r\n");
        result += it.value();
        if (valueText != QLatin1String("active"))
            result += QStringLiteral(": ") + valueText;
    }
    if (result.isEmpty())
        result = QStringLiteral("OK");
    cache.insert(stateWord, result);
    *text = result;
}

QList<uint> SensorInstance::sensorStateBitMasks(int sensorIndex) const
{
    if (sensorIndex < 0 || sensorIndex >= m_stateDescription.stateBitMasks.size())
        return QList<uint>();
    return m_stateDescription.stateBitMasks.at(sensorIndex);
}

const QHash<int, QString>& SensorInstance::readErrorValueTexts()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_errorValueTexts.clear();
    const int type = m_sensorType;
    if (type == kMultiSensor) {
        const int count = openParameters().value(QStringLiteral("IP_SensorCount")).toInt();
        for (int k = 1; k <= count; ++k) {
            int member = 0;
            if (sendCommandGetInt(QStringLiteral("Get_DrvSetting"), QStringLiteral("IA_SensorType#%1").arg(k), &member,
                                  nullptr) != kNoError ||
                member == kMultiSensor || member == 0)
                continue;
            SensorInstance temporary(member, 0);
            m_errorValueTexts.append(temporary.readErrorValueTexts());
        }
    } else if (isProtocolFileType(type)) {
        for (int k = 1; k <= m_sensorInformations.size(); ++k) {
            const QVariantMap& map = m_sensorInformations.at(k - 1);
            const QVariant given = map.value(QStringLiteral("IP_SensorType"));
            const int member =
                given.isValid() ? given.toInt() : map.value(QStringLiteral("IP_SensorType#%1").arg(k)).toInt();
            if (member == kMultiSensor || member == 0 || isProtocolFileType(member))
                continue;
            SensorInstance temporary(member, 0);
            m_errorValueTexts.append(temporary.readErrorValueTexts());
        }
    } else {
        // The two-channel controllers describe each channel's values too.
        const bool channels = type == 38 || type == 68;
        QString texts[3];
        QVariantMap answers{{QStringLiteral("SA_SensorErrorValueText"), QVariant::fromValue(&texts[0])}};
        if (channels) {
            answers.insert(QStringLiteral("SA_SensorErrorValueText_Ch1"), QVariant::fromValue(&texts[1]));
            answers.insert(QStringLiteral("SA_SensorErrorValueText_Ch2"), QVariant::fromValue(&texts[2]));
        }
        sendCommandWithParameters(QStringLiteral("Get_SensorErrorValueText"), QVariantMap(), answers, nullptr,
                                  AnswerOnSuccess);
        QHash<int, QString> table;
        for (const QString& text : texts) {
            for (const QString& line : text.split(QStringLiteral("\r\n"))) {
                const int colon = line.indexOf(QStringLiteral(": "));
                if (colon < 1)
                    continue;
                table.insert(line.left(colon).toInt(), line.mid(colon + 2));
            }
        }
        m_errorValueTexts.append(table);
    }
    if (m_errorValueTexts.isEmpty())
        m_errorValueTexts.append(QHash<int, QString>());
    return m_errorValueTexts.first();
}

}  // namespace NivoraQt
