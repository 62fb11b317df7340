// BKTHelper: stateless routines that send one command each to the BKT
// multi-channel colour controller (type 61, up to 28 channels) through the
// sensor wrapper and keep its answers in the records below, plus the two
// summaries built from them (channel parameters, measured values) as plain
// text with CR LF line ends or as HTML for a rich-text view.
//
// Per-channel names carry the channel number in two digits ("SA_Gain07");
// values of which a channel has three put their number before an underscore
// ("SA_DarkCorrOffset2_07"). Channel n is element n - 1 of a list.
//
// Threads: any thread; each command runs under the wrapper's lock, none is
// held between two commands.
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QVector>

namespace NivoraQt {
class SensorInstance;
}

struct BKTChannelSettings {
    QString statusText;
    int status = -1;  // 0 error, 1 autogain, 2 overflow, 3 configure, 4 measure
    double color1 = 0.0;
    double color2 = 0.0;
    double color3 = 0.0;
    double temperature = 0.0;  // K
    double wavelength = 0.0;   // nm
    double timestamp = 0.0;    // ms
    int integrationTime = 0;
    int gain = 0;
    int averaging = 0;
    double whiteCorrFactor1 = 0.0;
    double whiteCorrFactor2 = 0.0;
    double whiteCorrFactor3 = 0.0;
    double darkCorrOffset1 = 0.0;
    double darkCorrOffset2 = 0.0;
    double darkCorrOffset3 = 0.0;
    bool outputEnabled = false;
    int autogainState = -1;
};

struct BKTMeasureParameters {
    int colorSpace = 0;  // 0 XYZ, 1 xyY, 2 Luv, 3 uvL, 4 RGB
    double sampleRate = 0.0;
    QString colorSpaceName;
    int channelCount = -1;  // -1: not read
    // Sized by whoever creates the record; the routines never resize it.
    QVector<BKTChannelSettings> channels;
};

struct BKTOutputSelection {
    QVector<int> outputChannels;  // element n - 1: channel n is output (not 0)
    int outputWavelength = 0;
    int outputTemperature = 0;
    int outputTimestamp = 0;
};

class BKTHelper {
public:
    BKTHelper() = delete;

    // The most channels a controller has; callers size their lists so.
    static constexpr int kMaxChannels = 28;
    // The channels of a record a reader for all channels answers: its
    // count, never beyond its list, 0 when unknown.
    static int channelsToRead(const BKTMeasureParameters& parameters);

    // Readers for all channels (answers for elements 0 to channelCount - 1).
    // These full readers return the command's own code when it failed (its
    // answers are still read, for what they tell) and log the failure.
    static int getAveraging(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters);
    static int getGain(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters);
    static int getIntegrationTime(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters);
    static int getDarkCorrOffset(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters);
    static int getWhiteCorrFactor(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters);
    // channel 0: every channel's status; n: channel n's only.
    static int getStatus(NivoraQt::SensorInstance* sensor, int channel, BKTMeasureParameters& parameters);
    // The measured values of one channel (from 1) into the record.
    static int getChannelMeasure(NivoraQt::SensorInstance* sensor, int channel, BKTChannelSettings& settings);

    static int getMeasure(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters);
    // One flag per element of outputChannels, the three switches; then the
    // flags of the first channelCount channels go to their outputEnabled.
    static int getOutput(NivoraQt::SensorInstance* sensor, BKTOutputSelection& output,
                         BKTMeasureParameters& parameters);
    // Quiet readers of one channel: answers only after success, no log.
    // index counts from 0; channel (white factors) from 1, 0 for all.
    static int getChannelAveraging(NivoraQt::SensorInstance* sensor, int index, BKTMeasureParameters& parameters);
    static int getChannelGain(NivoraQt::SensorInstance* sensor, int index, BKTMeasureParameters& parameters);
    static int getChannelIntegrationTime(NivoraQt::SensorInstance* sensor, int index, BKTMeasureParameters& parameters);
    static int getChannelWhiteCorrFactor(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters,
                                         int channel);

    // -1 (-1.0) when the command fails.
    static int getChannelCount(NivoraQt::SensorInstance* sensor);
    static int getColorSpace(NivoraQt::SensorInstance* sensor);
    static double getSamplerate(NivoraQt::SensorInstance* sensor);

    // Writers: channel 0 means all channels; the result code is what they
    // report (and the driver's text in errorText, where given).
    static int setAveraging(NivoraQt::SensorInstance* sensor, int channel, int value, QString* errorText = nullptr);
    static int setGain(NivoraQt::SensorInstance* sensor, int channel, int value, QString* errorText = nullptr);
    static int setIntegrationTime(NivoraQt::SensorInstance* sensor, int channel, int value,
                                  QString* errorText = nullptr);
    static int setDarkCorrOffset(NivoraQt::SensorInstance* sensor, double offset1, double offset2, double offset3,
                                 int channel);
    static int setWhiteCorrFactor(NivoraQt::SensorInstance* sensor, double factor1, double factor2, double factor3,
                                  int channel);
    static int resetWhiteCorrFactor(NivoraQt::SensorInstance* sensor, int channel);
    static int setColorSpace(NivoraQt::SensorInstance* sensor, int colorSpace, QString* errorText = nullptr);
    static int setSamplerate(NivoraQt::SensorInstance* sensor, double rate, QString* errorText = nullptr);
    static int darkCorrection(NivoraQt::SensorInstance* sensor, int channel);
    static int whiteCorrection(NivoraQt::SensorInstance* sensor, int channel);
    static int autoGain(NivoraQt::SensorInstance* sensor, int channel);
    // Makes outputChannels exactly kMaxChannels long (missing ones 0) and
    // writes it with the three switches; the command's own code.
    static int setOutput(NivoraQt::SensorInstance* sensor, BKTOutputSelection& output, QString* errorText = nullptr);

    // A command whose only answer is the controller's complete answer, read
    // for the log; the command's own code, its driver text in errorText.
    static int runCommand(NivoraQt::SensorInstance* sensor, const QString& command, const QVariantMap& parameters,
                          QString* errorText = nullptr);

    // Forms "Command '%1' failed: %2" for a result other than 0 and logs it.
    static void checkCommandResult(int result, const QString& command, const QString& errorText);

    static QString statusName(int status);
    static QString colorSpaceName(int colorSpace);

    // Read the controller (the records keep the answers) and summarise:
    // plain text when plain is true, HTML otherwise.
    static QString channelParametersText(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters,
                                         bool plain);
    static QString measuredValuesText(NivoraQt::SensorInstance* sensor, BKTMeasureParameters& parameters,
                                      BKTOutputSelection& output, bool plain);
};
