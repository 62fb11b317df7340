// The single-value page of the time-series view: up to nine visible channels
// in large displays, arranged by a Quadrel grid when there are several.
#include "Dialogs/DAQ/daqview/daqview.h"

#include "Dialogs/DAQ/singlevaluewidget.h"

#include "Quadrel/quadrel.h"

#include <QPushButton>

namespace {

// Upper limit of displays on the page. singleValueLayout has one layout code for each count from 2
// to 9, so raising this needs more codes there too.
constexpr int kMaxSingleValues = 9;

// Maps a display count to a grid layout by position: 2 displays take codes[0] = 5, 4 take codes[2]
// = 0, 9 take codes[7] = 13. The clamp keeps the index inside the eight entries.
Quadrel::WidgetLayout singleValueLayout(int displays)
{
    static const int codes[] = {5, 2, 0, 7, 8, 10, 12, 13};
    return Quadrel::WidgetLayout(codes[qBound(2, displays, 9) - 2]);
}

}  // namespace

// Returns an invalid colour for a name without a lamp colour; rebuildSingleValuePage leaves such
// states out of the map, and a signal with no coloured state stays a plain number.
QColor DAQView::lampColor(const QString& stateName, const QStringList& names)
{
    if (stateName == QStringLiteral("off")) {
        // "off" is grey unless the first or last state is called "on"; such a pair gets no lamp
        // for "off".
        const bool onNamed =
            !names.isEmpty() && (names.first() == QStringLiteral("on") || names.last() == QStringLiteral("on"));
        return onNamed ? QColor() : QColor(176, 176, 176, 255);
    }
    if (stateName == QStringLiteral("green"))
        return QColor(6, 176, 37, 255);
    if (stateName == QStringLiteral("yellow"))
        return QColor(255, 255, 37, 255);
    if (stateName == QStringLiteral("orange"))
        return QColor(255, 176, 37, 255);
    if (stateName == QStringLiteral("red"))
        return QColor(176, 6, 37, 255);
    return QColor();
}

// Compares the displayed channels with the visible ones and rebuilds the whole page only on a
// difference or when forced, so it is cheap to call after each visibility change.
void DAQView::rebuildSingleValuePage(bool force)
{
    QStackedWidget* stack = ui->stackedWidget_2;
    const int page = stack->currentIndex();
    int visible = 0;
    bool changed = false;
    for (int i = 0; i < m_mainSet.records.size(); ++i) {
        bool shown = false;
        for (SingleValueWidget* display : m_singleValueWidgets) {
            if (display->channelIndex() == i)
                shown = true;
        }
        const bool isVisible = m_mainSet.records.at(i).visible;
        if (isVisible)
            ++visible;
        if (!isVisible && shown)
            changed = true;
        // With nine displays in use a tenth visible channel is no change, because it would get no
        // display anyway.
        if (isVisible && !shown && m_singleValueWidgets.size() < kMaxSingleValues)
            changed = true;
    }
    if (!changed && !force)
        return;

    // removeWidget only takes a widget off the stack and does not delete it, so the deletion
    // follows separately for both the single display and the grid.
    if (m_singleValueWidgets.size() == 1 && !m_quadrel)
        stack->removeWidget(m_singleValueWidgets.first());
    if (m_quadrel) {
        stack->removeWidget(m_quadrel);
        delete m_quadrel;  // its displays go with it
        m_quadrel = nullptr;
    } else {
        qDeleteAll(m_singleValueWidgets);
    }
    m_singleValueWidgets.clear();

    QVector<QPushButton*> buttons;
    for (int i = 0; i < m_mainSet.records.size() && m_singleValueWidgets.size() < kMaxSingleValues; ++i) {
        const PlotChannelData& record = m_mainSet.records.at(i);
        if (!record.visible)
            continue;
        auto* display = new SingleValueWidget(visible > 1, this);
        m_singleValueWidgets.append(display);
        display->setChannel(i);
        display->setSignalName(record.name);
        if (record.signalCode != 0 && m_sensor && m_sensor->sensorInstance()) {
            QStringList names;
            m_sensor->sensorInstance()->valueNames(record.signalNumber, record.signalCode, &names);
            // The position of a name is the signal value it stands for: names off, green, red give
            // 0 grey, 1 green and 2 red.
            QMap<double, QColor> colors;
            for (int k = 0; k < names.size(); ++k) {
                const QColor color = lampColor(names.at(k), names);
                if (color.isValid())
                    colors.insert(double(k), color);
            }
            if (!colors.isEmpty())
                display->setLedMode(true, colors);
        }
        display->setTextColor(record.channel ? record.channel->lineColor() : QColor(Qt::black));
        display->setFontSize(record.fontSize);
        buttons.append(display->minMaxButton());
    }
    // With no visible channel the page still needs a widget. Index -1 matches no row, so the next
    // channel switched on counts as not shown and triggers a rebuild.
    if (m_singleValueWidgets.isEmpty()) {
        auto* placeholder = new SingleValueWidget(false, this);
        placeholder->setChannel(-1);
        m_singleValueWidgets.append(placeholder);
    }
    if (visible < 2) {
        stack->addWidget(m_singleValueWidgets.first());
    } else {
        m_quadrel = new Quadrel();
        stack->addWidget(m_quadrel);
        const int count = m_singleValueWidgets.size();
        if (count >= 2 && count <= 9)
            m_quadrel->setLayoutWidget(singleValueLayout(count), true);
        for (SingleValueWidget* display : m_singleValueWidgets)
            m_quadrel->add_container_widget(display);
        m_quadrel->setMinimizeMaximizeButtons(buttons);
        m_quadrel->setAutoFillBackground(true);
        m_quadrel->setContentsMargins(5, 5, 5, 5);
    }
    // Removing a stack page can move the current index; the user stays on the page that was open
    // before.
    stack->setCurrentIndex(page);
}
