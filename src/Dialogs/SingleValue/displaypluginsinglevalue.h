// DisplayPluginSingleValue: the tab that shows the connected sensor's
// current values as large single numbers. It has no view of its own: it
// borrows the measurement page's view, switches it into single-value mode
// while the tab is shown and back to the plot when it is left, and lets the
// measurement page run the acquisition as on its own tab.
#pragma once

#include "General/SorvexPluginWidget.h"

#include <QPointer>

class DaqPlugin;

class DisplayPluginSingleValue : public SorvexPluginWidget {
    Q_OBJECT

public:
    explicit DisplayPluginSingleValue(SharedWidgetManager* manager);
    ~DisplayPluginSingleValue() override;

    // Not owned; may be null.
    void setMeasurementPage(DaqPlugin* page) { m_measurementPage = page; }
    DaqPlugin* measurementPage() const { return m_measurementPage; }

    QWidget* widget() override;
    QString title() override;
    QString icon() override;
    void suspend() override;
    void resume() override;
    void retranslate() override {}

private:
    QPointer<DaqPlugin> m_measurementPage;
};
