// SorvexPluginWidget: the base of every tab page. It links the page to the
// shared sidebars, shows and hides them with the page, and carries the
// overlay requests (forwarded by the main window to the overlay manager)
// and the answers that come back with the requester's key.
#pragma once

#include "General/OverlayKombi.h"
#include "General/SorvexPlugin.h"

#include <QString>
#include <QVector>
#include <QWidget>

#include <utility>

class SharedWidgetManager;

class SorvexPluginWidget : public QWidget, public SorvexPlugin, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(SorvexPlugin InterfaceRetranslatableWidget)

public:
    SorvexPluginWidget(SharedWidgetManager* manager, QWidget* parent = nullptr);
    ~SorvexPluginWidget() override;

    // The page's sidebar uses (no layout) whose widget is a Flankpane.
    QList<QWidget*> sidebars() override;
    // Pages that use the acquisition start it on resume through the first
    // shared acquisition sidebar, when there is one.
    void resume() override;

    // Both act once per change of the shown state.
    void showPage();
    void hidePage();
    bool isPageShown() const { return m_pageShown; }
    SharedWidgetManager* sharedWidgetManager() const { return m_sharedWidgetManager; }

signals:
    void addCommandToGenericToPipeline(QString szCommand);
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
    void hideOverlay(OverlayKombi::OverlayType overlayType, QString key, QString additionalInfos);

public slots:
    virtual void onInfoWarningAccepted(QString key, QString additionalInfo);
    virtual void onInfoWarningCanceled(QString key, QString additionalInfo);
    virtual void onMultiSelectAccepted(QString key, int index, QString additionalInfo);
    virtual void onMultiSelectCanceled(QString key, QString additionalInfo);

protected:
    bool event(QEvent* event) override;

private:
    void passFontIntoScrollAreas();

protected:
    SharedWidgetManager* m_sharedWidgetManager;
    bool m_pageShown = false;
};
