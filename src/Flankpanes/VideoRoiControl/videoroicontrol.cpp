/*
 * Builds a sidebar pane with one tab per video channel, holding start and stop boxes for the
 * sensor's evaluation regions and, where supported, a threshold. The form starts with placeholder
 * tabs, which buildChannelTabs replaces with pages made from what the sensor reports. Object names
 * carrying region and channel numbers tie these widgets to later lookups and to the table of texts
 * used for a language change. User edits leave as signals, while values set from outside are
 * written with signals blocked, so they are not sent back. Regions and channels count from 0 in
 * names and from 1 on screen.
 */
#include "Flankpanes/VideoRoiControl/videoroicontrol.h"

#include "General/ManagedSensorInstance.h"

#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString roiTr(const char* text)
{
    return QCoreApplication::translate("VideoRoiControl", text);
}

// For source texts kept as QString in the text table. The UTF-8 copy lives until the call has
// returned, so the pointer into it stays valid.
QString roiTr(const QString& text)
{
    return QCoreApplication::translate("VideoRoiControl", text.toUtf8().constData());
}

// Builds the names that tie the widgets together: "roiGroupBox_roi%1_ch%2" with region 1 and
// channel 0 gives "roiGroupBox_roi1_ch0". Creation and lookup must use the same pattern, or find
// returns null.
QString roiName(const char* pattern, int roi, int channel)
{
    return QString::fromLatin1(pattern).arg(roi).arg(channel);
}

QDoubleSpinBox* roiSpinBox(QWidget* parent, const QString& name, int decimals, double step)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(name);
    // The default range 0 .. 99.99, rounded to the decimals: 0 .. 100.0 for
    // the regions.
    spin->setDecimals(decimals);
    // One step is 1.0 for the region boxes and 0.1 for the threshold, as the callers pass it.
    spin->setSingleStep(step);
    spin->setSuffix(QStringLiteral(" %"));
    // Each value goes to the sensor: a typed number counts once it is
    // finished, not digit by digit.
    spin->setKeyboardTracking(false);
    // At least 60 wide, and as wide as "100.0 %" needs in the font in use.
    const int width = qMax(60, spin->sizeHint().width());
    // Equal minimum and maximum fix the width. The size hint is taken after decimals and suffix
    // are set, because both make the text longer.
    spin->setMaximumWidth(width);
    spin->setMinimumSize(width, 0);
    spin->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return spin;
}

}  // namespace

// Sets up the fixed frame, 290 wide, with two placeholder tabs. The tabs are added without titles;
// retranslateUi fills them in, so it has to run after both exist.
void Ui_VideoRoiControl::setupUi(Flankpane* sidebar)
{
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("VideoRoiControl"));
    sidebar->resize(290, 184);
    sidebar->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    sidebar->setMinimumSize(290, 0);
    sidebar->setMaximumSize(290, QWIDGETSIZE_MAX);
    sidebarContainer = new QWidget(sidebar);
    sidebarContainer->setObjectName(QStringLiteral("sidebarContainer"));
    sidebarContainer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout_3 = new QVBoxLayout(sidebarContainer);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    tabWidget = new QTabWidget(sidebarContainer);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    // With a single channel the tab bar disappears and only the page shows.
    tabWidget->setTabBarAutoHide(true);
    tab = new QWidget();
    tab->setObjectName(QStringLiteral("tab"));
    verticalLayout_5 = new QVBoxLayout(tab);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setSpacing(3);
    verticalLayout_5->setContentsMargins(3, 3, 3, 3);
    tabWidget->addTab(tab, QString());
    tab_2 = new QWidget();
    tab_2->setObjectName(QStringLiteral("tab_2"));
    tabWidget->addTab(tab_2, QString());
    verticalLayout_2->addWidget(tabWidget);
    verticalLayout_3->addLayout(verticalLayout_2);

    sidebar->set_container_widget(sidebarContainer);
    retranslateUi(sidebar);
    tabWidget->setCurrentIndex(0);
}

// Once buildChannelTabs has run, both placeholder pointers are null and indexOf gives -1, so only
// the pane's title is set. The tab titles then come from retranslate.
void Ui_VideoRoiControl::retranslateUi(Flankpane* sidebar)
{
    sidebar->setTitle(roiTr("$EvaluationArea$"));
    const int first = tabWidget->indexOf(tab);
    if (first >= 0)
        tabWidget->setTabText(first, roiTr("$Channel 1$"));
    const int second = tabWidget->indexOf(tab_2);
    if (second >= 0)
        tabWidget->setTabText(second, roiTr("$Channel2$"));
}

VideoRoiControl::VideoRoiControl(ManagedSensorInstance* sensor, QWidget* parent)
    : Flankpane(parent), m_ui(new Ui_VideoRoiControl), m_sensor(sensor)
{
    // The region signals carry this type; registering it under its name lets them also pass
    // through queued connections.
    qRegisterMetaType<QVector<QPair<double, double>>>("QVector<QPair<double,double> >");
    m_ui->setupUi(this);
    buildChannelTabs();
    // A hidden tab widget does not tell its layout about new tabs; the
    // sidebar is sized from the tabs built.
    m_ui->tabWidget->updateGeometry();
    setTouchClickEnabled(true);
}

VideoRoiControl::~VideoRoiControl()
{
    delete m_ui;
}

// Null without a managed sensor, and also when that sensor has no instance at the moment, so
// callers test the result before use.
NivoraQt::SensorInstance* VideoRoiControl::sensor() const
{
    return m_sensor ? m_sensor->sensorInstance() : nullptr;
}

// Searches all levels below the tab widget for a child with this name and type. The result is null
// when there is none, for example for a region or channel that was not built.
template <typename T>
T* VideoRoiControl::find(const QString& objectName) const
{
    return m_ui->tabWidget->findChild<T*>(objectName);
}

// The object name is the key, so it must be set before this call. A number of 1 or more fills the
// "%1" of the text; -1 marks a text without a number.
void VideoRoiControl::registerText(QWidget* widget, const char* source, int number)
{
    m_texts.insert(widget->objectName(), qMakePair(QString::fromLatin1(source), number));
}

QString VideoRoiControl::registeredText(const QString& objectName) const
{
    const QPair<QString, int> entry = m_texts.value(objectName);
    const QString text = roiTr(entry.first);
    // The number goes in after the translation, so "ROI %1" is one entry for the translator,
    // whatever the region.
    return entry.second >= 1 ? text.arg(entry.second) : text;
}

// Replaces the placeholder tabs with one page per channel. Everything that differs between sensors
// is decided here: the number of pages, the number of regions on each, and whether there is a
// threshold.
void VideoRoiControl::buildChannelTabs()
{
    QTabWidget* tabs = m_ui->tabWidget;
    tabs->setCurrentIndex(0);
    // The higher index goes first, since removing tab 0 would move the other one down. removeTab
    // does not delete the page, hence the deletes that follow.
    tabs->removeTab(1);
    tabs->removeTab(0);
    // The placeholders have no further use.
    delete m_ui->tab_2;
    // The pointers must be null from here on, because retranslateUi still looks both tabs up. The
    // layout went with its page and is cleared for the same reason.
    m_ui->tab_2 = nullptr;
    delete m_ui->tab;
    m_ui->tab = nullptr;
    m_ui->verticalLayout_5 = nullptr;

    NivoraQt::SensorInstance* instance = sensor();
    // Without a sensor or channels the tab widget stays empty, and later lookups find nothing.
    const int channels = instance ? instance->videoChannelCount() : 0;
    if (channels < 1)
        return;
    const bool threshold = instance->supportsThreshold();
    for (int c = 0; c < channels; ++c) {
        auto* page = new QWidget(tabs);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(3, 3, 3, 3);
        const int n = instance->roiParameters().size();

        QGroupBox* outer = nullptr;
        QVBoxLayout* regionLayout = pageLayout;
        // Several regions share an outer box that also holds the apply button; a single region
        // sits directly on the page.
        if (n >= 2) {
            outer = new QGroupBox(page);
            // This name is the same on each channel's page. They share one entry in the text
            // table, and retranslate therefore looks for all widgets of a name.
            outer->setObjectName(QStringLiteral("roiGroupBox"));
            registerText(outer, QT_TRANSLATE_NOOP("VideoRoiControl", "Evaluation range (ROI)"), -1);
            outer->setTitle(registeredText(outer->objectName()));
            regionLayout = new QVBoxLayout(outer);
        }
        QWidget* regionParent = outer ? static_cast<QWidget*>(outer) : page;
        for (int r = 0; r < n; ++r) {
            auto* group = new QGroupBox(regionParent);
            group->setObjectName(roiName("roiGroupBox_roi%1_ch%2", r, c));
            if (n >= 2)
                registerText(group, QT_TRANSLATE_NOOP("VideoRoiControl", "ROI %1"), r + 1);
            else
                registerText(group, QT_TRANSLATE_NOOP("VideoRoiControl", "Evaluation range (ROI)"), -1);
            group->setTitle(registeredText(group->objectName()));
            group->setFlat(n >= 2);
            auto* groupLayout = new QVBoxLayout(group);
            // Adds one row of label and spin box to the group of region r. The names take r and c,
            // so onMinMaxRoiChanged and setRoiValues can find the boxes again.
            const auto addRow = [&](const char* labelName, const char* spinName, const char* text) {
                auto* row = new QHBoxLayout();
                auto* label = new QLabel(group);
                label->setObjectName(roiName(labelName, r, c));
                registerText(label, text, -1);
                label->setText(registeredText(label->objectName()));
                row->addWidget(label);
                QDoubleSpinBox* spin = roiSpinBox(group, roiName(spinName, r, c), 1, 1.0);
                row->addWidget(spin);
                groupLayout->addLayout(row);
                // One region is applied as it is edited; several only when
                // the user applies them.
                connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                        [this, n, c](double) { onMinMaxRoiChanged(n == 1, c); });
            };
            addRow("evaluationStartLabel_roi%1_ch%2", "evaluationStartSpinBox_roi%1_ch%2",
                   QT_TRANSLATE_NOOP("VideoRoiControl", "$EvaluationStart$"));
            addRow("evaluationStopLabel_roi%1_ch%2", "evaluationStopSpinBox_roi%1_ch%2",
                   QT_TRANSLATE_NOOP("VideoRoiControl", "$EvaluationStop$"));
            regionLayout->addWidget(group);
            // Each region but the last is followed by the buttons for the next one, so region 0
            // has none and cannot be switched off. With three regions, r = 0 creates the buttons
            // named for region 1, which read "Activate ROI 2" and "Deactivate ROI 2".
            if (r < n - 1) {
                // The buttons after region r switch region r + 1.
                auto* activate = new QPushButton(regionParent);
                activate->setObjectName(roiName("pushButtonActivateRoi%1_ch%2", r + 1, c));
                registerText(activate, QT_TRANSLATE_NOOP("VideoRoiControl", "Activate ROI %1"), r + 2);
                activate->setText(registeredText(activate->objectName()));
                connect(activate, &QPushButton::clicked, this, [this, r, c]() { onActivateRoi(r + 1, c); });
                regionLayout->addWidget(activate);
                auto* deactivate = new QPushButton(regionParent);
                deactivate->setObjectName(roiName("pushButtonDeactivateRoi%1_ch%2", r + 1, c));
                registerText(deactivate, QT_TRANSLATE_NOOP("VideoRoiControl", "Deactivate ROI %1"), r + 2);
                deactivate->setText(registeredText(deactivate->objectName()));
                connect(deactivate, &QPushButton::clicked, this, [this, r, c]() { onDeactivateRoi(r + 1, c); });
                regionLayout->addWidget(deactivate);
            }
        }
        if (outer) {
            auto* apply = new QPushButton(outer);
            apply->setObjectName(QStringLiteral("pushButtonApplyRoiSettings_ch%1").arg(c));
            registerText(apply, QT_TRANSLATE_NOOP("VideoRoiControl", "Apply Settings"), -1);
            apply->setText(registeredText(apply->objectName()));
            // Sends the regions of this channel as they stand, through the same path as an edit
            // but with apply set.
            connect(apply, &QPushButton::clicked, this, [this, c]() { onMinMaxRoiChanged(true, c); });
            regionLayout->addWidget(apply);
            pageLayout->addWidget(outer);
        }
        if (threshold) {
            auto* group = new QGroupBox(page);
            group->setObjectName(QStringLiteral("thresholdGroupBox_%1").arg(c));
            registerText(group, QT_TRANSLATE_NOOP("VideoRoiControl", "Threshold"), -1);
            group->setTitle(registeredText(group->objectName()));
            auto* row = new QHBoxLayout(group);
            auto* label = new QLabel(group);
            label->setObjectName(QStringLiteral("thresholdLabel_%1").arg(c));
            registerText(label, QT_TRANSLATE_NOOP("VideoRoiControl", "$Threshold$"), -1);
            label->setText(registeredText(label->objectName()));
            row->addWidget(label);
            QDoubleSpinBox* spin = roiSpinBox(group, QStringLiteral("thresholdSpinBox_%1").arg(c), 2, 0.1);
            row->addWidget(spin);
            connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                    [this, spin, c](double) { onThresholdChanged(spin, c); });
            pageLayout->addWidget(group);
        }
        pageLayout->addStretch(1);
        tabs->addTab(page, roiTr("$Channel$") + QStringLiteral(" %1").arg(c + 1));
    }
    // This signal comes from clicks on the tab bar and not from setCurrentIndex, so setChannel
    // does not cause channelChanged through it.
    connect(tabs, &QTabWidget::tabBarClicked, this, &VideoRoiControl::channelChanged);
}

void VideoRoiControl::setChannel(int channelIndex)
{
    m_ui->tabWidget->setCurrentIndex(channelIndex);
}

// Collects all regions of a channel, since receivers get the whole set and not the one that
// changed. With region 0 at 10 to 40 and region 1 switched off, the result is (10, 40), (0, 0).
// The apply flag chooses between the signal that applies the values and the one that only reports
// them.
void VideoRoiControl::onMinMaxRoiChanged(bool apply, int channelIndex)
{
    NivoraQt::SensorInstance* instance = sensor();
    const int n = instance ? instance->roiParameters().size() : 0;
    // One entry per region from the start, so a region whose boxes are not found keeps (0, 0) and
    // the index still equals the region number.
    QVector<QPair<double, double>> values(n, qMakePair(0.0, 0.0));
    // A switched-off region (its group hidden on the channel's page) counts
    // as (0, 0), whether or not the page or the sidebar is on screen.
    QWidget* page = m_ui->tabWidget->widget(channelIndex);
    const auto shown = [page](QWidget* w) { return page ? w->isVisibleTo(page) : w->isVisible(); };
    for (int r = 0; r < n; ++r) {
        auto* start = find<QDoubleSpinBox>(roiName("evaluationStartSpinBox_roi%1_ch%2", r, channelIndex));
        auto* stop = find<QDoubleSpinBox>(roiName("evaluationStopSpinBox_roi%1_ch%2", r, channelIndex));
        if (!start || !stop)
            continue;
        values[r].first = shown(start) ? start->value() : 0.0;
        values[r].second = shown(stop) ? stop->value() : 0.0;
    }
    if (apply)
        emit applyNewRoiValues(values, channelIndex);
    else
        emit roiValuesChangedInGui(values, channelIndex);
}

void VideoRoiControl::onThresholdChanged(QDoubleSpinBox* thresholdSpin, int channelIndex)
{
    if (thresholdSpin)
        emit applyNewThresholdValue(thresholdSpin->value(), channelIndex);
}

// Shows the region's group before the values are collected, because a hidden group would count as
// (0, 0). The change is only reported; sending it to the sensor takes the apply button.
void VideoRoiControl::onActivateRoi(int roiIndex, int channelIndex)
{
    auto* group = find<QGroupBox>(roiName("roiGroupBox_roi%1_ch%2", roiIndex, channelIndex));
    auto* activate = find<QPushButton>(roiName("pushButtonActivateRoi%1_ch%2", roiIndex, channelIndex));
    auto* deactivate = find<QPushButton>(roiName("pushButtonDeactivateRoi%1_ch%2", roiIndex, channelIndex));
    if (group && activate && deactivate) {
        activate->hide();
        deactivate->show();
        group->show();
    }
    onMinMaxRoiChanged(false, channelIndex);
}

void VideoRoiControl::onDeactivateRoi(int roiIndex, int channelIndex)
{
    auto* group = find<QGroupBox>(roiName("roiGroupBox_roi%1_ch%2", roiIndex, channelIndex));
    auto* activate = find<QPushButton>(roiName("pushButtonActivateRoi%1_ch%2", roiIndex, channelIndex));
    auto* deactivate = find<QPushButton>(roiName("pushButtonDeactivateRoi%1_ch%2", roiIndex, channelIndex));
    if (!group || !activate || !deactivate)
        return;
    // Hiding is all that marks a region as off. Its spin boxes keep their numbers, so activating
    // it again brings the old range back.
    group->hide();
    deactivate->hide();
    activate->show();
    onMinMaxRoiChanged(false, channelIndex);
}

// Writes values that come from outside. Entries without matching boxes are skipped, and the groups
// stay shown or hidden as they were.
void VideoRoiControl::setRoiValues(const QVector<QPair<double, double>>& roiValues, int channelIndex)
{
    for (int r = 0; r < roiValues.size(); ++r) {
        auto* start = find<QDoubleSpinBox>(roiName("evaluationStartSpinBox_roi%1_ch%2", r, channelIndex));
        auto* stop = find<QDoubleSpinBox>(roiName("evaluationStopSpinBox_roi%1_ch%2", r, channelIndex));
        if (!start || !stop)
            continue;
        // Unblocked, each setValue would run onMinMaxRoiChanged, and with one region that would
        // apply the values at once, the first time with the new start and the old stop. The former
        // blocking state is put back afterwards.
        const bool startBlocked = start->blockSignals(true);
        const bool stopBlocked = stop->blockSignals(true);
        // The box rounds to one decimal and keeps to its range, so 12.34 becomes 12.3.
        start->setValue(roiValues[r].first);
        stop->setValue(roiValues[r].second);
        start->blockSignals(startBlocked);
        stop->blockSignals(stopBlocked);
    }
}

void VideoRoiControl::setThresholdValue(double threshold, int channelIndex)
{
    auto* spin = find<QDoubleSpinBox>(QStringLiteral("thresholdSpinBox_%1").arg(channelIndex));
    if (!spin)
        return;
    // Blocked so that a threshold set from outside is not sent out again as a user's edit.
    const bool blocked = spin->blockSignals(true);
    spin->setValue(threshold);
    spin->blockSignals(blocked);
}

// The button exists only with two or more regions; otherwise the call does nothing.
void VideoRoiControl::setApplyButtonEnabled(bool enabled, int channelIndex)
{
    if (auto* apply = find<QPushButton>(QStringLiteral("pushButtonApplyRoiSettings_ch%1").arg(channelIndex)))
        apply->setEnabled(enabled);
}

// Goes through the table of registered texts and sets each one again on the widgets of that name.
// A new kind of widget needs its own cast here, or its text stays in the old language.
void VideoRoiControl::retranslate()
{
    for (auto it = m_texts.constBegin(); it != m_texts.constEnd(); ++it) {
        const QString text = registeredText(it.key());
        for (QWidget* w : m_ui->tabWidget->findChildren<QWidget*>(it.key())) {
            if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(text);
            else if (auto* group = qobject_cast<QGroupBox*>(w))
                group->setTitle(text);
            else if (auto* button = qobject_cast<QPushButton*>(w))
                button->setText(text);
        }
    }
    // Tab titles belong to the tab widget and are not in the text table, so they are built again
    // as in buildChannelTabs.
    for (int i = 0; i < m_ui->tabWidget->count(); ++i)
        m_ui->tabWidget->setTabText(i, roiTr("$Channel$") + QStringLiteral(" %1").arg(i + 1));
    m_ui->retranslateUi(this);
}
