// Pieces the sidebar tests share: an acquisition stream double that forwards
// queued blocks every 30 ms from its timer (as the real handler polls), a
// settings folder of the test's own, and renders of a sidebar checked for
// texts that leave their widgets.
#pragma once

#include "DAQ/sensordaqhandler.h"
#include "DAQ/xjdatabuffer.h"
#include "General/ManagedSensorInstance.h"

#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace sidebartest {

// Counts the calls a sidebar makes and changes state as a sensor would.
class TestOutputStream : public SignalOutputStream {
public:
    explicit TestOutputStream(ManagedSensorInstance* owner = nullptr) : SignalOutputStream(owner)
    {
        m_timer.setInterval(30);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this]() { forwardNext(); });
        QObject::connect(
            this, &SensorService::addServiceNivoraCmdToPipeline, this,
            [this](QVariantMap parameters, QString command) { queuePipelineCommand(command, parameters); });
    }

    int startDAQ(int automaticMode) override
    {
        startModes.append(automaticMode);
        if (refuseStart)
            return -1;
        emit daqStarted();
        setState(Running);
        m_timer.start();
        return 0;
    }
    void stopDAQ() override
    {
        ++stopCalls;
        emit daqStopped();
        m_timer.stop();
        setState(Stopped);
    }
    int startService() override { return 0; }
    void stopService() override
    {
        ++serviceStops;
        if (state() == Running)
            stopDAQ();
    }
    void setDisplayUnit(int unit, bool) override { m_displayUnit = unit; }
    // The sensor stopped answering, as the real stream reports it.
    void loseConnection(const QString& errorText)
    {
        m_connectionLost = true;
        emit connectionLost(errorText);
    }
    void setIntermediateChannelsMode(int mode, int count = 0) override
    {
        intermediateMode = mode;
        intermediateCount = count;
    }

    // A new description, handed to the sinks and announced.
    void describe(const ChannelInfos& infos)
    {
        setChannelInfos(infos);
        emit channelInfosChanged(infos);
    }
    // Forwarded by the next timer tick (every 30 ms while running).
    void queueBlock(const XJDataBuffer& block) { m_blocks.push_back(block); }
    void forwardNext()
    {
        if (m_blocks.empty())
            return;
        const XJDataBuffer block = m_blocks.front();
        m_blocks.pop_front();
        forwardBuffer(block);
        emit samplesAvailable();
    }
    bool hasQueuedBlocks() const { return !m_blocks.empty(); }
    int queuedBlockCount() const { return int(m_blocks.size()); }

    // Pipeline commands as the worker takes them; with pipelineAnswers set
    // each is answered on the next turn of the event loop, as the worker would.
    void queuePipelineCommand(const QString& command, const QVariantMap& parameters)
    {
        pipeline.append(qMakePair(command, parameters));
        if (!pipelineAnswers)
            return;
        const QVariantMap answer = pipelineAnswers(command, parameters);
        QTimer::singleShot(0, this, [this, command, answer]() { emit forwardServiceNivoraCmdAnswer(command, answer); });
    }
    QList<QPair<QString, QVariantMap>> pipeline;
    // An answer of the worker, as it forwards one.
    void answer(const QString& command, const QVariantMap& parameters)
    {
        emit forwardServiceNivoraCmdAnswer(command, parameters);
    }
    std::function<QVariantMap(const QString& command, const QVariantMap& parameters)> pipelineAnswers;

    QList<int> startModes;
    int stopCalls = 0;
    int serviceStops = 0;
    int intermediateMode = -1;
    int intermediateCount = -1;
    bool refuseStart = false;

private:
    QTimer m_timer;
    std::deque<XJDataBuffer> m_blocks;
};

// A managed connection (over the fake driver) whose acquisition stream is
// the double above.
class TestManagedInstance : public ManagedSensorInstance {
public:
    explicit TestManagedInstance(int sensorType = 20, const QVariantMap& extra = {})
        : ManagedSensorInstance(info(sensorType, extra), new NivoraQt::SensorInstance(sensorType), 0)
    {
        stream = new TestOutputStream(this);
        registerService<SignalOutputStream>(stream);
    }
    static NivoraQt::SensorInfo info(int sensorType, const QVariantMap& extra)
    {
        QVariantMap parameters{{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyS3"}};
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            parameters.insert(it.key(), it.value());
        return NivoraQt::SensorInfo(parameters, sensorType);
    }
    TestOutputStream* stream = nullptr;
};

// The program's settings go to a folder of the test's own while it lives. A second
// folder made while one lives hands the settings back to the first when it goes, so
// what the first one's pages save at their end does not make the removed one again.
class ScopedSettingsFolder {
public:
    ScopedSettingsFolder()
    {
        usePath(m_dir.path());
        QSettings().clear();
        folders().push_back(m_dir.path());
    }
    ~ScopedSettingsFolder()
    {
        QSettings().clear();
        folders().removeAll(m_dir.path());
        if (!folders().isEmpty())
            usePath(folders().last());
    }
    ScopedSettingsFolder(const ScopedSettingsFolder&) = delete;
    ScopedSettingsFolder& operator=(const ScopedSettingsFolder&) = delete;
    QString path() const { return m_dir.path(); }

private:
    static void usePath(const QString& path)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
    }
    static QStringList& folders()
    {
        static QStringList living;
        return living;
    }
    QTemporaryDir m_dir;
};

// Every visible label, button and combo box of root shows its text inside
// its own rectangle.
inline void expectTextsInside(QWidget* root)
{
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (!w->isVisibleTo(root))
            continue;
        const QFontMetrics fm = w->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty())
                continue;
            if (label->wordWrap()) {
                // A wrapped text needs its lines' height.
                EXPECT_LE(label->heightForWidth(label->width()), label->height())
                    << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\"";
                continue;
            }
            EXPECT_LE(fm.horizontalAdvance(label->text()), label->contentsRect().width())
                << label->objectName().toStdString() << " \"" << label->text().toStdString() << "\"";
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty())
                continue;
            const int extra = qobject_cast<QCheckBox*>(w) ? 20 : 8;
            EXPECT_LE(fm.horizontalAdvance(button->text()) + extra, button->width())
                << button->objectName().toStdString() << " \"" << button->text().toStdString() << "\"";
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            EXPECT_LE(fm.horizontalAdvance(combo->currentText()) + 20, combo->width())
                << combo->objectName().toStdString() << " \"" << combo->currentText().toStdString() << "\"";
        }
        // Nothing reaches past the right edge of the sidebar.
        const QRect inRoot(w->mapTo(root, QPoint(0, 0)), w->size());
        EXPECT_LE(inRoot.right(), root->width()) << w->objectName().toStdString();
    }
}

// Runs the layout requests a shown widget posts until no child moves any
// more (a bounded number of passes): one pass of events left some combo
// boxes at their first, narrower size in some runs, so pictures differed.
inline void settleLayout(QWidget* root)
{
    const auto geometries = [root]() {
        QVector<QRect> all;
        for (const QWidget* child : root->findChildren<QWidget*>())
            all.append(child->geometry());
        return all;
    };
    QVector<QRect> before = geometries();
    for (int pass = 0; pass < 20; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QVector<QRect> after = geometries();
        if (after == before && pass > 0)
            return;
        before = after;
    }
}

// Lays the sidebar out at its size, writes <name>.png into the artifact
// folder and returns the image.
inline QImage renderSidebar(QWidget* sidebar, const QString& name)
{
    sidebar->adjustSize();
    sidebar->show();
    settleLayout(sidebar);
    const QImage image = sidebar->grab().toImage();
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/%1.png").arg(name));
    return image;
}

// Number of pixels that differ clearly from the colour at (1, 1).
inline int inkPixels(const QImage& image, const QRect& area)
{
    const QRgb background = image.pixel(area.topLeft());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAbs(qGray(image.pixel(x, y)) - qGray(background)) > 40)
                ++count;
    return count;
}

}  // namespace sidebartest
