/*
 * Talks to a multi-channel colour controller by sending named commands through the sensor wrapper,
 * and turns the records it fills into text summaries. A reader builds a map from answer names to
 * typed pointers into the caller's record, so the wrapper stores each answer straight in its field
 * and nothing is copied afterwards. Full readers go through readAll, which logs a failure, and
 * readers of one channel go through readQuiet, which does not. No state is kept between calls: the
 * caller owns the records and has to size the channel list and set channelCount before a reader
 * for all channels can deliver anything. The summaries do this in order, reading the channel count
 * first and formatting last.
 */
#include "Dialogs/BKT/bkthelper.h"

#include "NivoraQt/SensorInstance.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

// Failures are logged under this category, so logging rules can filter them by its name.
Q_LOGGING_CATEGORY(lcBKTHelper, "Sorvex.BKTHelper")

namespace {

// Preset for the error text and the complete answer, so a log line still says something when the
// wrapper fills in neither.
const QString kNoAnswer = QStringLiteral("no answer");

// The result is the key under which an answer or parameter is looked up, so the zero padding
// matters: "SA_Color2_%1" with channel 5 gives "SA_Color2_05". The pattern needs exactly one %1.
QString channelName(const char* pattern, int channel)
{
    return QString::fromLatin1(pattern).arg(channel, 2, 10, QLatin1Char('0'));
}

// One answer per channel of the kind the field pointer picks out.
template <typename T>
void addChannelAnswers(QVariantMap& answers, BKTMeasureParameters& parameters, const char* pattern,
                       T BKTChannelSettings::*field)
{
    // The map holds raw pointers into the channel list, so the list must not be resized,
    // reassigned or copied and then changed until the command has returned. The non-const
    // operator[] detaches a shared list on first use, and the later elements then come from the
    // same buffer. With a channelCount of -1 or an empty list the loop adds nothing.
    for (int i = 0; i < BKTHelper::channelsToRead(parameters); ++i)
        answers.insert(channelName(pattern, i + 1), QVariant::fromValue<T*>(&(parameters.channels[i].*field)));
}

// The full form of a reader: error text and complete answer preset to
// "no answer", answers read whatever the command returned, result checked.
// After a failed command the wrapper would report how reading its answers
// went, which hides the failure; so the command's own code is the result
// and its answers are read afterwards for what they tell.
int readAll(NivoraQt::SensorInstance* sensor, const QString& command, const QVariantMap& parameters,
            QVariantMap answers, QString* errorOut = nullptr)
{
    // Starts as "no answer" and is what the log and errorOut report if the wrapper leaves it
    // alone.
    QString errorText = kNoAnswer;
    // Lives only as long as this call, which is enough because its pointer goes into the local
    // copy of the answers map. That is also why the map is taken by value: the caller's map does
    // not gain a dangling pointer.
    QString completeAnswer = kNoAnswer;
    answers.insert(QStringLiteral("SA_CompleteAnswer"), QVariant::fromValue<QString*>(&completeAnswer));
    // AnswerOnSuccess keeps the wrapper from reading answers after a failed command, so result is
    // the code of the command itself.
    const int result =
        sensor->sendCommandWithParameters(command, parameters, answers, &errorText, NivoraQt::AnswerOnSuccess);
    // The return value is dropped and nullptr is passed for the error text, so this second read
    // changes neither result nor the text that explains the failure. Fields in the record may
    // still be updated by it, even though the reader then returns an error.
    if (result != 0)
        sensor->readAnswerParameters(answers, nullptr, true);
    // Logs only for a result other than 0.
    BKTHelper::checkCommandResult(result, command, errorText);
    // Written after success as well, so callers should decide by the returned code and not by
    // whether the text is empty.
    if (errorOut)
        *errorOut = errorText;
    return result;
}

// The quiet form: answers only after success, nothing checked.
int readQuiet(NivoraQt::SensorInstance* sensor, const QString& command, int channel, const QVariantMap& answers)
{
    // The command is sent even when answers is empty; the caller then gets the result code but no
    // value.
    return sensor->sendCommandWithParameters(command, {{QStringLiteral("SP_Channel"), channel}}, answers, nullptr,
                                             NivoraQt::AnswerOnSuccess);
}

// One channel's answer (index from 0), or none when the list lacks it.
template <typename T>
QVariantMap channelAnswer(BKTMeasureParameters& parameters, const char* pattern, int index,
                          T BKTChannelSettings::*field)
{
    // Stays empty for an index outside the list, which keeps operator[] below from reaching past
    // the end. Callers need no range check of their own before they merge or pass on the result.
    QVariantMap answers;
    if (index >= 0 && index < parameters.channels.size())
        answers.insert(channelName(pattern, index + 1), QVariant::fromValue<T*>(&(parameters.channels[index].*field)));
    return answers;
}

// Common path of the per-channel writers. It hands back the wrapper's result and error text
// without logging, so a caller that ignores the code will not notice a failed write.
int setChannelValues(NivoraQt::SensorInstance* sensor, const QString& command, int channel, const QVariantMap& values,
                     QString* errorText = nullptr)
{
    QVariantMap parameters = values;
    // Inserted last, so the channel argument wins over an SP_Channel that values might already
    // hold.
    parameters.insert(QStringLiteral("SP_Channel"), channel);
    return sensor->sendCommandSetParameters(command, parameters, errorText);
}

// Channel 0 addresses all channels in one command, which saves a round trip per channel.
QVariantMap allChannels()
{
    return {{QStringLiteral("SP_Channel"), 0}};
}

// Plain text uses fixed notation, where precision counts decimals; HTML uses 'g', where it counts
// significant digits. So 1.5 with precision 9 becomes "1.500000000" in plain text, and with
// precision 6 it becomes "1.5" in HTML. Both are padded on the left to width; a longer number is
// not cut but pushes the rest of the line to the right.
QString number(double value, int width, bool plain, int precision)
{
    return QStringLiteral("%1").arg(value, width, plain ? 'f' : 'g', precision);
}

// Expects lines that end in CR LF. For HTML the callers must already have replaced the padding
// spaces in their lines, because the tags added here contain spaces that have to stay ordinary
// ones.
QString finishSummary(QString summary, bool plain)
{
    if (plain)
        return summary;
    summary.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    return QStringLiteral("<body style=\" font-family:'Lucida Console'; font-size:8.25pt; font-weight:400; "
                          "font-style:normal;\"><p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; "
                          "margin-right:0px; -qt-block-indent:0; text-indent:0px;\"><span style=\" "
                          "font-size:7.5pt;\">") +
           summary + QStringLiteral("</span></p></body></html>");
}

}  // namespace

// Bounds every loop over the channels of a record, so a controller that reports more channels than
// the list holds cannot cause access past its end. A count of 28 with a list of 8 gives 8; a count
// of -1 after a failed read gives 0.
int BKTHelper::channelsToRead(const BKTMeasureParameters& parameters)
{
    return std::max(0, std::min(parameters.channelCount, int(parameters.channels.size())));
}

// Needs channelCount to be set beforehand. With an unknown count the command is still sent, but no
// channel value is requested from its answer.
int BKTHelper::getAveraging(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters)
{
    QVariantMap answers;
    addChannelAnswers(answers, parameters, "SA_Averaging%1", &BKTChannelSettings::averaging);
    return readAll(sensor, QStringLiteral("Get_Averaging"), allChannels(), answers);
}

int BKTHelper::getGain(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters)
{
    QVariantMap answers;
    addChannelAnswers(answers, parameters, "SA_Gain%1", &BKTChannelSettings::gain);
    return readAll(sensor, QStringLiteral("Get_Gain"), allChannels(), answers);
}

int BKTHelper::getIntegrationTime(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters)
{
    QVariantMap answers;
    addChannelAnswers(answers, parameters, "SA_IntegrationTime%1", &BKTChannelSettings::integrationTime);
    return readAll(sensor, QStringLiteral("Get_IntegrationTime"), allChannels(), answers);
}

// Each channel contributes three answers, all collected in one map and read with a single command,
// so the three offsets of a channel come from the same answer.
int BKTHelper::getDarkCorrOffset(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters)
{
    QVariantMap answers;
    addChannelAnswers(answers, parameters, "SA_DarkCorrOffset1_%1", &BKTChannelSettings::darkCorrOffset1);
    addChannelAnswers(answers, parameters, "SA_DarkCorrOffset2_%1", &BKTChannelSettings::darkCorrOffset2);
    addChannelAnswers(answers, parameters, "SA_DarkCorrOffset3_%1", &BKTChannelSettings::darkCorrOffset3);
    return readAll(sensor, QStringLiteral("Get_DarkCorrOffset"), allChannels(), answers);
}

int BKTHelper::getWhiteCorrFactor(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters)
{
    QVariantMap answers;
    addChannelAnswers(answers, parameters, "SA_WhiteCorrFactor1_%1", &BKTChannelSettings::whiteCorrFactor1);
    addChannelAnswers(answers, parameters, "SA_WhiteCorrFactor2_%1", &BKTChannelSettings::whiteCorrFactor2);
    addChannelAnswers(answers, parameters, "SA_WhiteCorrFactor3_%1", &BKTChannelSettings::whiteCorrFactor3);
    return readAll(sensor, QStringLiteral("Get_WhiteCorrFactor"), allChannels(), answers);
}

int BKTHelper::getStatus(NivoraQt::SensorInstance* sensor, int channel, BKTMeasureParameters& parameters)
{
    QVariantMap answers;
    // Three cases: 0 asks for every channel, a number within the list for that channel alone, and
    // anything else sends the command without a place for a status, so the record keeps its old
    // one.
    if (channel == 0) {
        addChannelAnswers(answers, parameters, "SA_Status%1", &BKTChannelSettings::status);
    } else if (channel >= 1 && channel <= parameters.channels.size()) {
        answers.insert(channelName("SA_Status%1", channel),
                       QVariant::fromValue<int*>(&parameters.channels[channel - 1].status));
    }
    return readAll(sensor, QStringLiteral("Get_Status"), {{QStringLiteral("SP_Channel"), channel}}, answers);
}

// Takes the settings of one channel rather than the whole record, so no list bounds are checked
// here; the caller picks the element that belongs to channel. The channel has to count from 1,
// since it also forms the answer names.
int BKTHelper::getChannelMeasure(NivoraQt::SensorInstance* sensor, int channel, BKTChannelSettings& settings)
{
    const QVariantMap answers{
        {channelName("SA_Color1_%1", channel), QVariant::fromValue<double*>(&settings.color1)},
        {channelName("SA_Color2_%1", channel), QVariant::fromValue<double*>(&settings.color2)},
        {channelName("SA_Color3_%1", channel), QVariant::fromValue<double*>(&settings.color3)},
        {channelName("SA_Temperature%1", channel), QVariant::fromValue<double*>(&settings.temperature)},
        {channelName("SA_Wavelength%1", channel), QVariant::fromValue<double*>(&settings.wavelength)},
        {channelName("SA_Timestamp%1", channel), QVariant::fromValue<double*>(&settings.timestamp)},
    };
    return readAll(sensor, QStringLiteral("Get_Measure"), {{QStringLiteral("SP_Channel"), channel}}, answers);
}

// Fetches the same values as getChannelMeasure, but for all channels in one command.
int BKTHelper::getMeasure(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters)
{
    QVariantMap answers;
    addChannelAnswers(answers, parameters, "SA_Color1_%1", &BKTChannelSettings::color1);
    addChannelAnswers(answers, parameters, "SA_Color2_%1", &BKTChannelSettings::color2);
    addChannelAnswers(answers, parameters, "SA_Color3_%1", &BKTChannelSettings::color3);
    addChannelAnswers(answers, parameters, "SA_Temperature%1", &BKTChannelSettings::temperature);
    addChannelAnswers(answers, parameters, "SA_Wavelength%1", &BKTChannelSettings::wavelength);
    addChannelAnswers(answers, parameters, "SA_Timestamp%1", &BKTChannelSettings::timestamp);
    return readAll(sensor, QStringLiteral("Get_Measure"), allChannels(), answers);
}

int BKTHelper::getOutput(NivoraQt::SensorInstance* sensor, BKTOutputSelection& output, BKTMeasureParameters& parameters)
{
    // The flags requested follow the length of outputChannels, not channelCount. With an empty
    // list only the three switches are read, so the caller sizes the list first.
    QVariantMap answers;
    for (int i = 0; i < output.outputChannels.size(); ++i)
        answers.insert(channelName("SA_OutputCh%1", i + 1), QVariant::fromValue<int*>(&output.outputChannels[i]));
    answers.insert(QStringLiteral("SA_OutputTemperature"), QVariant::fromValue<int*>(&output.outputTemperature));
    answers.insert(QStringLiteral("SA_OutputWavelength"), QVariant::fromValue<int*>(&output.outputWavelength));
    answers.insert(QStringLiteral("SA_OutputTimestamp"), QVariant::fromValue<int*>(&output.outputTimestamp));
    const int result = readAll(sensor, QStringLiteral("Get_Output"), {}, answers);
    // Runs whatever the result was, so after a failure outputEnabled mirrors what outputChannels
    // holds at that point. The smaller of the two lengths applies: 8 channels and 28 flags copy 8.
    const int count = std::min(BKTHelper::channelsToRead(parameters), int(output.outputChannels.size()));
    for (int i = 0; i < count; ++i)
        parameters.channels[i].outputEnabled = output.outputChannels.at(i) != 0;
    return result;
}

// The index counts from 0 for the list while the controller counts from 1, hence index + 1 in the
// command; channelAnswer makes the same shift for the answer name.
int BKTHelper::getChannelAveraging(NivoraQt::SensorInstance* sensor, int index, BKTMeasureParameters& parameters)
{
    return readQuiet(sensor, QStringLiteral("Get_Averaging"), index + 1,
                     channelAnswer(parameters, "SA_Averaging%1", index, &BKTChannelSettings::averaging));
}

int BKTHelper::getChannelGain(NivoraQt::SensorInstance* sensor, int index, BKTMeasureParameters& parameters)
{
    return readQuiet(sensor, QStringLiteral("Get_Gain"), index + 1,
                     channelAnswer(parameters, "SA_Gain%1", index, &BKTChannelSettings::gain));
}

int BKTHelper::getChannelIntegrationTime(NivoraQt::SensorInstance* sensor, int index, BKTMeasureParameters& parameters)
{
    return readQuiet(sensor, QStringLiteral("Get_IntegrationTime"), index + 1,
                     channelAnswer(parameters, "SA_IntegrationTime%1", index, &BKTChannelSettings::integrationTime));
}

int BKTHelper::getChannelWhiteCorrFactor(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters,
                                         int channel)
{
    QVariantMap answers;
    if (channel == 0) {
        addChannelAnswers(answers, parameters, "SA_WhiteCorrFactor1_%1", &BKTChannelSettings::whiteCorrFactor1);
        addChannelAnswers(answers, parameters, "SA_WhiteCorrFactor2_%1", &BKTChannelSettings::whiteCorrFactor2);
        addChannelAnswers(answers, parameters, "SA_WhiteCorrFactor3_%1", &BKTChannelSettings::whiteCorrFactor3);
    } else {
        // The three maps are merged into one, so a single command fills all three factors. For a
        // channel beyond the list the maps are empty and merging them adds nothing.
        const int index = channel - 1;
        answers.insert(
            channelAnswer(parameters, "SA_WhiteCorrFactor1_%1", index, &BKTChannelSettings::whiteCorrFactor1));
        answers.insert(
            channelAnswer(parameters, "SA_WhiteCorrFactor2_%1", index, &BKTChannelSettings::whiteCorrFactor2));
        answers.insert(
            channelAnswer(parameters, "SA_WhiteCorrFactor3_%1", index, &BKTChannelSettings::whiteCorrFactor3));
    }
    return readQuiet(sensor, QStringLiteral("Get_WhiteCorrFactor"), channel, answers);
}

// Failure returns the constant and not the variable, so a value that was partly read never reaches
// the caller. A rate that stays untouched after success also comes out as -1.0.
double BKTHelper::getSamplerate(NivoraQt::SensorInstance* sensor)
{
    double rate = -1.0;
    if (sensor->sendCommandGetDouble(QStringLiteral("Get_Samplerate"), QStringLiteral("SA_Measrate"), &rate) != 0)
        return -1.0;
    return rate;
}

// The value is passed on as given; no range is checked here or in setChannelValues.
int BKTHelper::setAveraging(NivoraQt::SensorInstance* sensor, int channel, int value, QString* errorText)
{
    return setChannelValues(sensor, QStringLiteral("Set_Averaging"), channel, {{QStringLiteral("SP_Averaging"), value}},
                            errorText);
}

int BKTHelper::setGain(NivoraQt::SensorInstance* sensor, int channel, int value, QString* errorText)
{
    return setChannelValues(sensor, QStringLiteral("Set_Gain"), channel, {{QStringLiteral("SP_Gain"), value}},
                            errorText);
}

int BKTHelper::setIntegrationTime(NivoraQt::SensorInstance* sensor, int channel, int value, QString* errorText)
{
    return setChannelValues(sensor, QStringLiteral("Set_IntegrationTime"), channel,
                            {{QStringLiteral("SP_IntegrationTime"), value}}, errorText);
}

// All three offsets go out in one command, so a single one cannot be changed alone: read the
// others first and pass them back.
int BKTHelper::setDarkCorrOffset(NivoraQt::SensorInstance* sensor, double offset1, double offset2, double offset3,
                                 int channel)
{
    return setChannelValues(sensor, QStringLiteral("Set_DarkCorrOffset"), channel,
                            {{QStringLiteral("SP_DarkCorrOffset1"), offset1},
                             {QStringLiteral("SP_DarkCorrOffset2"), offset2},
                             {QStringLiteral("SP_DarkCorrOffset3"), offset3}});
}

int BKTHelper::setWhiteCorrFactor(NivoraQt::SensorInstance* sensor, double factor1, double factor2, double factor3,
                                  int channel)
{
    return setChannelValues(sensor, QStringLiteral("Set_WhiteCorrFactor"), channel,
                            {{QStringLiteral("SP_WhiteCorrFactor1"), factor1},
                             {QStringLiteral("SP_WhiteCorrFactor2"), factor2},
                             {QStringLiteral("SP_WhiteCorrFactor3"), factor3}});
}

// There is no separate reset command; this is an ordinary write of 1.0 to all three factors, and
// channel 0 resets every channel.
int BKTHelper::resetWhiteCorrFactor(NivoraQt::SensorInstance* sensor, int channel)
{
    return setWhiteCorrFactor(sensor, 1.0, 1.0, 1.0, channel);
}

int BKTHelper::setColorSpace(NivoraQt::SensorInstance* sensor, int colorSpace, QString* errorText)
{
    return sensor->sendCommandInt(QStringLiteral("Set_ColorSpace"), QStringLiteral("SP_ColorSpace"), colorSpace,
                                  errorText);
}

int BKTHelper::setSamplerate(NivoraQt::SensorInstance* sensor, double rate, QString* errorText)
{
    return sensor->sendCommandDouble(QStringLiteral("Set_Samplerate"), QStringLiteral("SP_Measrate"), rate, errorText);
}

int BKTHelper::darkCorrection(NivoraQt::SensorInstance* sensor, int channel)
{
    return sensor->sendCommandInt(QStringLiteral("DarkCorr"), QStringLiteral("SP_Channel"), channel);
}

int BKTHelper::whiteCorrection(NivoraQt::SensorInstance* sensor, int channel)
{
    return sensor->sendCommandInt(QStringLiteral("WhiteCorr"), QStringLiteral("SP_Channel"), channel);
}

int BKTHelper::autoGain(NivoraQt::SensorInstance* sensor, int channel)
{
    return sensor->sendCommandInt(QStringLiteral("AutoGain"), QStringLiteral("SP_Channel"), channel);
}

int BKTHelper::setOutput(NivoraQt::SensorInstance* sensor, BKTOutputSelection& output, QString* errorText)
{
    // Changes the caller's list. Missing entries become 0 and surplus ones are dropped, which
    // makes at(i) valid in the loop below. A list that measuredValuesText cut to 8 channels
    // therefore grows back to 28 here, with channels 9 to 28 switched off.
    output.outputChannels.resize(kMaxChannels);
    QVariantMap parameters;
    for (int i = 0; i < kMaxChannels; ++i)
        parameters.insert(channelName("SP_OutputCh%1", i + 1), output.outputChannels.at(i));
    parameters.insert(QStringLiteral("SP_OutputTemperature"), output.outputTemperature);
    parameters.insert(QStringLiteral("SP_OutputWavelength"), output.outputWavelength);
    parameters.insert(QStringLiteral("SP_OutputTimestamp"), output.outputTimestamp);
    // Uses the full form instead of the plain setter call, so a failed write is logged as well as
    // returned.
    return runCommand(sensor, QStringLiteral("Set_Output"), parameters, errorText);
}

int BKTHelper::runCommand(NivoraQt::SensorInstance* sensor, const QString& command, const QVariantMap& parameters,
                          QString* errorText)
{
    // The empty map still gains the complete answer inside readAll, so every command sent this way
    // has one answer to read.
    return readAll(sensor, command, parameters, {}, errorText);
}

// The -1 returned on failure can be stored in channelCount directly: channelsToRead turns it into
// 0, and the loops over channels then do nothing.
int BKTHelper::getChannelCount(NivoraQt::SensorInstance* sensor)
{
    int count = -1;
    if (sensor->sendCommandGetInt(QStringLiteral("Get_ChannelCount"), QStringLiteral("SA_ChannelCount"), &count) != 0)
        return -1;
    return count;
}

int BKTHelper::getColorSpace(NivoraQt::SensorInstance* sensor)
{
    int code = -1;
    if (sensor->sendCommandGetInt(QStringLiteral("Get_ColorSpace"), QStringLiteral("SA_ColorSpace"), &code) != 0)
        return -1;
    return code;
}

void BKTHelper::checkCommandResult(int result, const QString& command, const QString& errorText)
{
    if (result == 0)
        return;
    // Both texts are filled in by one arg call, so a "%1" inside the driver's error text is not
    // taken for a placeholder. noquote keeps Qt from adding quotation marks and escapes around the
    // message.
    qCWarning(lcBKTHelper).noquote() << QStringLiteral("Command '%1' failed: %2").arg(command, errorText);
}

QString BKTHelper::statusName(int status)
{
    // The position in the array is the status code, so the order must stay: 2 gives "Overflow".
    // The upper bound follows the array's size, and the record's initial status of -1 gives "n/a".
    static const char* const kNames[] = {"Error", "Autogain", "Overflow", "Configure", "Measure"};
    if (status < 0 || status >= int(sizeof(kNames) / sizeof(kNames[0])))
        return QStringLiteral("n/a");
    return QString::fromLatin1(kNames[status]);
}

// Takes the result of getColorSpace unchecked, because its failure code of -1 falls outside the
// array and yields "n/a".
QString BKTHelper::colorSpaceName(int colorSpace)
{
    static const char* const kNames[] = {"XYZ", "xyY", "Luv", "uvL", "RGB"};
    if (colorSpace < 0 || colorSpace >= int(sizeof(kNames) / sizeof(kNames[0])))
        return QStringLiteral("n/a");
    return QString::fromLatin1(kNames[colorSpace]);
}

QString BKTHelper::channelParametersText(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters, bool plain)
{
    // Has to come first: the five readers below and the loop take their range from channelCount.
    // Their result codes are ignored, so after a failed read, which is logged, the summary can
    // show values the record held before.
    parameters.channelCount = getChannelCount(sensor);
    getDarkCorrOffset(sensor, parameters);
    getWhiteCorrFactor(sensor, parameters);
    getGain(sensor, parameters);
    getIntegrationTime(sensor, parameters);
    getAveraging(sensor, parameters);

    // In plain text 16 places hold 9 decimals, the point and 6 places for sign and whole digits,
    // as in -12345.123456789. HTML needs less, since 'g' with 6 digits is shorter.
    const int width = plain ? 16 : 13;
    const int precision = plain ? 9 : 6;
    QString summary;
    for (int n = 1; n <= BKTHelper::channelsToRead(parameters); ++n) {
        const BKTChannelSettings& c = parameters.channels.at(n - 1);
        QString line = QStringLiteral("%1: ").arg(n, 2, 10, QLatin1Char('0'));
        line += QStringLiteral("White_Corr: %1, %2, %3, ")
                    .arg(number(c.whiteCorrFactor1, width, plain, precision),
                         number(c.whiteCorrFactor2, width, plain, precision),
                         number(c.whiteCorrFactor3, width, plain, precision));
        line += QStringLiteral("G: %1, I: %2, Avg: %3 ").arg(c.gain, 2).arg(c.integrationTime, 2).arg(c.averaging, 6);
        line += QStringLiteral("Dark: %1, %2, %3 ")
                    .arg(number(c.darkCorrOffset1, width, plain, precision),
                         number(c.darkCorrOffset2, width, plain, precision),
                         number(c.darkCorrOffset3, width, plain, precision));
        // HTML collapses runs of spaces, which would destroy the padded columns. This has to
        // happen per line, before finishSummary adds its tags.
        if (!plain)
            line.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
        summary += line + QStringLiteral("\r\n");
    }
    return finishSummary(summary, plain);
}

QString BKTHelper::measuredValuesText(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters,
                                      BKTOutputSelection& output, bool plain)
{
    // Read before anything else, as count and the status reader depend on it.
    parameters.channelCount = getChannelCount(sensor);
    parameters.colorSpaceName = colorSpaceName(getColorSpace(sensor));
    const int count = BKTHelper::channelsToRead(parameters);
    // One command per channel, so the values of different channels can come from different
    // moments; the time differences shown at the end of each line make this visible.
    for (int n = 1; n <= count; ++n)
        getChannelMeasure(sensor, n, parameters.channels[n - 1]);
    // Starts at 0.0, which is also the result when there are no channels.
    double newest = 0.0;
    for (int i = 0; i < count; ++i)
        newest = std::max(newest, parameters.channels.at(i).timestamp);
    // Must precede the loop below, which turns the fresh codes into texts. A channel for which no
    // status was ever stored shows "n/a".
    getStatus(sensor, 0, parameters);
    for (int i = 0; i < count; ++i)
        parameters.channels[i].statusText = statusName(parameters.channels.at(i).status);

    QString summary = QStringLiteral("COLORSPACE: %1\r\n").arg(parameters.colorSpaceName);
    // With no channel, or an unknown count, the collected heading is discarded and a bare message
    // is returned, without HTML markup even when plain is false.
    if (parameters.channelCount < 1)
        return QStringLiteral("Error: invalif cahnnel count");
    // Gives each channel shown a flag, so at(i) below stays in range: count is never larger than
    // channelCount. New entries are 0. The controller is not asked for its output selection here;
    // call getOutput beforehand if the marks should reflect it.
    output.outputChannels.resize(parameters.channelCount);

    const int width = plain ? 14 : 11;
    const int precision = plain ? 9 : 6;
    for (int n = 1; n <= count; ++n) {
        const int i = n - 1;
        const BKTChannelSettings& c = parameters.channels.at(i);
        QString line = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        // The marks for selected and unselected channels appear only in the HTML form; plain text
        // leaves them out.
        if (!plain)
            line += output.outputChannels.at(i) != 0 ? QStringLiteral("+ ") : QStringLiteral("- ");
        line += QStringLiteral(" %1, ").arg(c.statusText, 10);
        line += QStringLiteral("Vals: %1, %2, %3, ")
                    .arg(number(c.color1, width, plain, precision), number(c.color2, width, plain, precision),
                         number(c.color3, width, plain, precision));
        // Temperature and wavelength are cut to whole numbers, not rounded: 1234.9 K shows as
        // 1234. The timestamps are converted from ms to s, first as such and then relative to the
        // newest channel. With timestamps of 5000 and 4750 ms the second channel shows 4.75 s and
        // -0.25 s, and the newest one shows 0.
        line += QStringLiteral("%1 K, %2 nm, %3 s %4 s ")
                    .arg(int(std::trunc(c.temperature)), 5)
                    .arg(int(std::trunc(c.wavelength)), 4)
                    .arg(number(c.timestamp / 1000.0, precision, plain, 3),
                         number((c.timestamp - newest) / 1000.0, 10, plain, precision));
        // Keeps the column padding visible in HTML, as in channelParametersText.
        if (!plain)
            line.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
        summary += line + QStringLiteral("\r\n");
    }
    return finishSummary(summary, plain);
}
