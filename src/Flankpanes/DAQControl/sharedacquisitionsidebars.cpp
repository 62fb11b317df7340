// The acquisition sidebars the manager holds for every measurement page:
// made and wired here, beside them, so the manager itself knows no sidebar.
#include "General/SharedWidgetManager.h"

#include "General/ManagedSensorInstance.h"

#include "DAQ/sensordaqhandler.h"
#include "Flankpanes/CSVControl/csvcontrol.h"
#include "Flankpanes/DAQControl/daqcontrol.h"
#include "Flankpanes/SignalProcessingControl/signalprocessingcontrol.h"

// The stream is looked up just when the sidebar is made; later calls return the same object
// whatever instance they pass. A null instance gives a sidebar with a null stream. The use is
// recorded on each call, for a new and a held sidebar alike.
DAQControl* SharedWidgetManager::daqControl(QObject* page, ManagedSensorInstance* instance)
{
    if (!m_daqControl) {
        SignalOutputStream* stream = instance ? instance->getService<SignalOutputStream>() : nullptr;
        m_daqControl = new DAQControl(stream, instance, nullptr);
        addWidget(m_daqControl);
    }
    recordUse(page, m_daqControl, nullptr);
    return m_daqControl;
}

SignalProcessingControl* SharedWidgetManager::signalProcessingControl(QObject* page, ManagedSensorInstance* instance,
                                                                      SignalOutputStream* stream)
{
    if (!m_signalProcessingControl) {
        // Keep this ahead of the constructor, which takes m_settingsName and m_serialText from the
        // manager.
        updateSettingsIdentity(instance);
        m_signalProcessingControl = new SignalProcessingControl(stream, m_settingsName, m_serialText, nullptr);
        addWidget(m_signalProcessingControl);
        connectRecordingAndProcessing(instance);
    }
    recordUse(page, m_signalProcessingControl, nullptr);
    return m_signalProcessingControl;
}

// Makes no sidebar and records no use, so the caller must be ready for null.
SignalProcessingControl* SharedWidgetManager::heldSignalProcessingControl() const
{
    return m_signalProcessingControl;
}

// Both makers call this, since either sidebar may come first: with one missing it returns at once,
// and the maker of the second does the wiring.
void SharedWidgetManager::connectRecordingAndProcessing(ManagedSensorInstance* instance)
{
    SignalProcessingControl* processing = m_signalProcessingControl;
    CSVControl* recording = m_csvControl;
    if (!processing || !recording)
        return;
    // The signals below report later changes, so the settings in force now are handed over
    // directly; the header further down is treated the same way.
    recording->setMasteringSettings(processing->activeMasteringSettings());
    // The recording sidebar is the context: the handlers end with either
    // sidebar, and a recording sidebar made anew is wired anew.
    connect(processing, &SignalProcessingControl::applyMasterParameters, recording,
            [recording](const QVector<SignalMasteringFilter::MasteringSettings>& settings) {
                recording->setMasteringSettings(settings);
            });
    connect(processing, &SignalProcessingControl::resetMasterParameters, recording,
            [recording]() { recording->clearMasteringSettings(); });
    if (SignalOutputStream* stream = instance ? instance->getService<SignalOutputStream>() : nullptr) {
        // The stream can outlive the processing sidebar, and the context covers just the recording
        // one, so the lambda needs a pointer that turns null.
        QPointer<SignalProcessingControl> guarded(processing);
        connect(stream, &SignalOutputStream::channelInfosChanged, recording, [recording, guarded]() {
            if (!guarded)
                return;
            recording->clearMasteringSettings();
            recording->setMasteringSettings(guarded->activeMasteringSettings());
        });
    }
    // The one link from recording to processing; the others here end at the recording sidebar.
    connect(recording, &CSVControl::writingToFile, processing, &SignalProcessingControl::setFilterDisabled);
    recording->setSignalProcessingHeader(processing->signalProcessingHeader());
    connect(processing, &SignalProcessingControl::signalProcessingHeaderChanged, recording,
            &CSVControl::setSignalProcessingHeader);
}

// Source, buffer and mutex count just for the call that makes the sidebar.
CSVControl* SharedWidgetManager::csvControl(QObject* page, ManagedSensorInstance* instance, SignalSampleSource* source,
                                            XJDataBuffer* buffer, QMutex* bufferMutex)
{
    if (!m_csvControl) {
        m_csvControl = new CSVControl(source, instance, buffer, bufferMutex, nullptr);
        addWidget(m_csvControl);
        connectRecordingAndProcessing(instance);
    }
    recordUse(page, m_csvControl, nullptr);
    return m_csvControl;
}

bool SharedWidgetManager::startSharedAcquisition()
{
    // The first acquisition sidebar of any name; no use is recorded.
    for (const QPointer<QWidget>& shared : m_sharedWidgets) {
        // An entry whose widget is gone gives null and is passed over. True means that a sidebar
        // was found, not that the acquisition started.
        if (auto* daq = qobject_cast<DAQControl*>(shared.data())) {
            daq->startOrStopDAQ(true);
            return true;
        }
    }
    return false;
}
