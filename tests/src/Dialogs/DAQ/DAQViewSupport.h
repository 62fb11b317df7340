// Shared helpers of the measurement view tests: a fake sensor with value
// names and error texts, descriptions and filled buffers, settings in a
// temporary folder and PNG artefacts.
#pragma once

#include "DAQ/xjdatabuffer.h"

#include "General/ManagedSensorInstance.h"

#include "FakeNivora.h"

#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QDir>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace DAQViewTest {

// The number also names the settings group: the settings test reads and writes under
// SensorType_49.
constexpr int kSensorType = 49;

// Builds an opened fake sensor. The replies are registered before openSensor() and
// readStateDescriptions() run, so whatever those two ask already has its answer.
inline std::unique_ptr<ManagedSensorInstance> makeSensor(int type = kSensorType)
{
    FakeNivora::reset();
    FakeNivora::onCommand("Get_SensorErrorValueText", [](FakeNivora::Instance& in) {
        // A sample of -1e10 - 3 carries code -3, for which the tests expect the text "No peak".
        in.setText("SA_SensorErrorValueText", "0: Unknown sensor error value\r\n-3: No peak\r\n-4: Too close\r\n");
        return 0;
    });
    FakeNivora::onCommand("Get_SensorStateDescription", [](FakeNivora::Instance& in) {
        in.setText("SA_StateSignalName", "State");
        // Code 2 has a lamp name with a known colour, code 4 has none. The lamp test needs both
        // kinds.
        in.setText("SA_SensorStateDescription", "2:Lamp:off|green\r\n4:Power:off|on\r\n");
        return 0;
    });
    const NivoraQt::SensorInfo info({{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyS1"}}, type);
    auto managed = std::make_unique<ManagedSensorInstance>(info, new NivoraQt::SensorInstance(type, 0), 0);
    managed->sensorInstance()->openSensor(info.interfaceParameters());
    managed->sensorInstance()->readStateDescriptions();
    return managed;
}

// Holds bare pointers, so the strings behind name and unit must live until makeInfos() has copied
// them into QStrings.
struct ChannelRow {
    const char* name;
    const char* unit;
    bool major;
    int signalCode;
};

inline ChannelInfos makeInfos(const QVector<ChannelRow>& rows, double rate = 1000.0)
{
    // Channels numbered from 1, as sensors number them.
    ChannelInfos infos(0, rate, QStringLiteral("Sensor"));
    // Channels are appended first because the setters below address them by zero-based index,
    // while the channel numbers start at 1.
    for (int i = 0; i < rows.size(); ++i)
        infos.appendChannel(i + 1);
    for (int i = 0; i < rows.size(); ++i) {
        infos.setChannelName(i, QString::fromUtf8(rows[i].name));
        infos.setOriginalUnitText(i, QString::fromUtf8(rows[i].unit));
        infos.setChannelUnitText(i, QString::fromUtf8(rows[i].unit));
        infos.setMajorSignal(i, rows[i].major);
        infos.setSignalCode(i, rows[i].signalCode);
    }
    return infos;
}

// count samples from start on, one per ms; value(channel, i).
template <class F>
void fillBuffer(XJDataBuffer& buffer, double start, int count, F value)
{
    // The count comes from the buffer, so its ChannelInfos must be set before it is filled.
    const int channels = buffer.channelCount();
    // One sample is reused; the inner loop overwrites each of its values before it is appended.
    SignalSample sample(channels, 0);
    for (int i = 0; i < count; ++i) {
        sample.timestamp = start + i;
        for (int c = 0; c < channels; ++c)
            sample.values[c] = value(c, i);
        buffer.appendSample(sample);
    }
}

// Settings of one test in a folder of their own.
class SettingsFolder {
public:
    SettingsFolder()
    {
        // Both formats are redirected, so a QSettings of either kind stays out of the user's real
        // settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QSettings().clear();
    }

private:
    // Deletes the folder when the test's object goes.
    QTemporaryDir m_dir;
};

inline QString artifactPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    return QStringLiteral(SORVEX_ARTIFACT_DIR) + QLatin1Char('/') + name;
}

inline QImage saveRender(QWidget* widget, const QString& name)
{
    const QImage image = widget->grab().toImage();
    image.save(artifactPath(name));
    return image;
}

}  // namespace DAQViewTest
