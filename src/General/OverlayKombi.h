// OverlayKombi: the one overlay manager of the main window. Pages, sidebars
// and workers never show an overlay themselves; they send a request with
// their key and an additional info, and the manager decides what is shown:
// it owns one overlay of each kind, shows the highest-priority request over
// its page (a page off screen collects its requests until it is shown),
// drops a request of lower priority than the one displayed, and broadcasts
// the user's answer with the requester's key. GUI thread only.
//
// The enumerations are used program-wide (requests travel through the signal
// hub, also queued from the acquisition thread).
#pragma once

#include "General/OverlayWidget.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <utility>

class OverlayKombi : public QObject {
    Q_OBJECT

public:
    // Bit values: a hide request may name several.
    enum OverlayType {
        InfoWarningActionType = 1,
        LoadingType = 2,
        MultiSelectType = 4,
        AllTypes = 7,
    };
    Q_ENUM(OverlayType)

    // A greater value wins.
    enum OverlayPriority {
        NoPriority = 0,
        LowPriority = 1,
        MediumPriority = 2,
        HighPriority = 3,
        CriticalPriority = 4,
    };
    Q_ENUM(OverlayPriority)

    // Registers both enumerations for queued connections (also under the
    // typedef name "OverlayPriority"); any thread, any number of times.
    static void registerMetaTypes();

    // The record of one request; equal when type, key and additional info are.
    struct OverlayRequest {
        int type = InfoWarningActionType;
        int priority = NoPriority;
        QString key;
        QPointer<QWidget> parent;
        bool withAnimation = false;
        QString infoText;
        QString additionalInfo;
        QVector<std::pair<QString, int>> options;
        QString acceptText;
        QString cancelText;

        bool operator==(const OverlayRequest& other) const
        {
            return type == other.type && key == other.key && additionalInfo == other.additionalInfo;
        }
    };

    // Creates the overlays of the mask (OverlayType bits) on parent.
    OverlayKombi(QWidget* parent, int overlayTypes);
    ~OverlayKombi() override;

    // Displays the highest-priority waiting request whose page is visible
    // or about to be shown.
    void showNextOverlay();
    // Fades every overlay out, forgets every request and moves the overlays
    // to the main window (before pages that may hold them are deleted).
    void clearOverlays();
    void retranslate();

    InfoWarningActionOverlay* informationOverlay() const { return m_informationOverlay; }
    LoadingOverlay* loadingOverlay() const { return m_loadingOverlay; }
    MultiSelectOverlay* multiSelectOverlay() const { return m_multiSelectOverlay; }
    const QVector<OverlayRequest>& queuedRequests() const { return m_queue; }
    const OverlayRequest& currentRequest() const { return m_currentRequest; }

public slots:
    void showInfoWarningActionOverlay(QString key, QWidget* parent, bool withAnimation, QString infoText,
                                      QString additionalInfo,
                                      OverlayKombi::OverlayPriority priority = OverlayKombi::LowPriority,
                                      QString cancelText = QStringLiteral("Cancel"),
                                      QString acceptText = QStringLiteral("Ok"));
    void showMultiSelectOverlay(QString key, QWidget* parent, bool withAnimation, QString infoText,
                                QString additionalInfo, QVector<std::pair<QString, int>> options,
                                OverlayKombi::OverlayPriority priority = OverlayKombi::LowPriority,
                                QString cancelText = QStringLiteral("Cancel"),
                                QString acceptText = QStringLiteral("Ok"));
    void showLoadingOverlay(QString key, QWidget* parent, QString message);
    void hideOverlay(OverlayKombi::OverlayType overlayType, QString key, QString additionalInfo);

signals:
    void infoWarningAccepted(QString key, QString additionalInfo);
    void infoWarningCanceled(QString key, QString additionalInfo);
    void multiSelectAccepted(QString key, int index, QString additionalInfo);
    void multiSelectCanceled(QString key, QString additionalInfo);

private:
    // Decides on a request: true when a show request is displayed now.
    bool queueRequest(bool show, const OverlayRequest& request);
    bool isRequestShown(const OverlayRequest& request) const;
    void fadeOutOverlays();
    void removeEqual(const OverlayRequest& request);
    static void moveOverlay(QWidget* overlay, QWidget* parent);

    OverlayRequest m_currentRequest;
    QVector<OverlayRequest> m_queue;
    QPointer<LoadingOverlay> m_loadingOverlay;
    QPointer<InfoWarningActionOverlay> m_informationOverlay;
    QPointer<MultiSelectOverlay> m_multiSelectOverlay;
    QPointer<QWidget> m_home;
};

using OverlayPriority = OverlayKombi::OverlayPriority;

Q_DECLARE_METATYPE(OverlayKombi::OverlayType)
Q_DECLARE_METATYPE(OverlayKombi::OverlayPriority)
