/*
 * Builds one tab per video channel, puts a check box for each video signal into them and reports a
 * toggled box by its signal index. The constructor lays out the form, replaces its two initial
 * pages with the real tabs and enters the boxes in m_checkBoxes, the table the later methods work
 * on. A mouse release passes through eventFilter, which flips the box; its stateChanged then leads
 * to checkBoxChanged, which emits videoSignalChanged. In the other direction setActiveVideoSignals
 * sets the boxes with their signals blocked, so a selection that is only shown is not reported
 * back.
 */
#include "Flankpanes/VideoSelectControl/videoselectcontrol.h"

#include "General/ManagedSensorInstance.h"

#include "NivoraQt/SensorInstance.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The context is spelled out because this is a free function without a class's tr(). Where no
// translation is found, translate returns the text itself, dollar signs included.
QString selectTr(const char* text)
{
    return QCoreApplication::translate("VideoSelectControl", text);
}

// The number is added after the translation, so one translated word serves any count of channels.
QString selectTabText(int channelNumber)
{
    return selectTr("$Channel$") + QStringLiteral(" %1").arg(channelNumber);
}

// The channel (from 1) a signal belongs to: the number after its first
// "_Ch", 0 when that is no whole number, 1 without "_Ch".
int selectChannelOf(const QString& signalName)
{
    const int at = signalName.indexOf(QLatin1String("_Ch"));
    if (at < 0)
        return 1;
    // For example "X_Ch2" leaves "2" and gives 2, while "X_Ch2_raw" leaves "2_raw", which toInt
    // rejects, and gives 0.
    bool ok = false;
    const int number = signalName.mid(at + 3).toInt(&ok, 10);
    return ok ? number : 0;
}

// The sensor PRX8166 must keep one video signal on.
constexpr int kSelectSingleSignalType = 29;

}  // namespace

void Ui_VideoSelectControl::setupUi(Flankpane* sidebar)
{
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("VideoSelectControl"));
    sidebar->resize(290, 160);
    sidebar->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    // Equal minimum and maximum widths fix the sidebar at 290 pixels; only its height can follow
    // the contents.
    sidebar->setMinimumSize(290, 0);
    sidebar->setMaximumSize(290, QWIDGETSIZE_MAX);
    sidebarContainer = new QWidget(sidebar);
    sidebarContainer->setObjectName(QStringLiteral("sidebarContainer"));
    sidebarContainer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(3);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(sidebarContainer);
    label->setObjectName(QStringLiteral("label"));
    verticalLayout->addWidget(label);
    multiselectlayout = new QVBoxLayout();
    multiselectlayout->setObjectName(QStringLiteral("multiselectlayout"));
    multiselectlayout->setSpacing(3);
    tabWidget = new QTabWidget(sidebarContainer);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    // With a single channel the tab bar disappears and only the page shows.
    tabWidget->setTabBarAutoHide(true);
    tab_1 = new QWidget();
    tab_1->setObjectName(QStringLiteral("tab_1"));
    tabWidget->addTab(tab_1, QString());
    tab_2 = new QWidget();
    tab_2->setObjectName(QStringLiteral("tab_2"));
    tabWidget->addTab(tab_2, QString());
    multiselectlayout->addWidget(tabWidget);
    verticalLayout->addLayout(multiselectlayout);

    sidebar->set_container_widget(sidebarContainer);
    retranslateUi(sidebar);
    tabWidget->setCurrentIndex(0);
}

void Ui_VideoSelectControl::retranslateUi(Flankpane* sidebar)
{
    sidebar->setTitle(selectTr("$VideoControl$"));
    label->setText(selectTr("$SignalSelection$"));
    // Once buildChannelTabs has deleted the two pages, both pointers are null and indexOf gives
    // -1, so later calls skip the tab texts here.
    const int first = tabWidget->indexOf(tab_1);
    if (first >= 0)
        tabWidget->setTabText(first, selectTr("$Channel 1$"));
    const int second = tabWidget->indexOf(tab_2);
    if (second >= 0)
        tabWidget->setTabText(second, selectTr("$Channel 2$"));
}

VideoSelectControl::VideoSelectControl(ManagedSensorInstance* sensor, const QMap<int, QString>* signalNames,
                                       int channelCount, QWidget* parent)
    : Flankpane(parent),
      m_ui(new Ui_VideoSelectControl),
      m_sensor(sensor),
      m_signalNames(signalNames),
      m_channelCount(channelCount)
{
    m_ui->setupUi(this);
    buildChannelTabs(signalNames);
    // A hidden tab widget does not tell its layout about new tabs; the
    // sidebar is sized from the tabs built.
    m_ui->tabWidget->updateGeometry();
    // tabBarClicked comes from the user's click only, not from setCurrentIndex, so setChannel
    // causes no echo. The index sent counts from 0, the captions from 1.
    connect(m_ui->tabWidget, &QTabWidget::tabBarClicked, this, &VideoSelectControl::channelChanged);
    setTouchClickEnabled(true);
}

VideoSelectControl::~VideoSelectControl()
{
    // This frees only the struct of pointers; the widgets belong to their Qt parents.
    delete m_ui;
}

void VideoSelectControl::buildChannelTabs(const QMap<int, QString>* signalNames)
{
    QTabWidget* tabs = m_ui->tabWidget;
    tabs->setCurrentIndex(0);
    // The higher index goes first because removing tab 0 would move tab 1 down. removeTab does not
    // delete the page, hence the explicit deletes below.
    tabs->removeTab(1);
    tabs->removeTab(0);
    delete m_ui->tab_2;
    m_ui->tab_2 = nullptr;
    delete m_ui->tab_1;
    m_ui->tab_1 = nullptr;

    for (int k = 1; k <= m_channelCount; ++k) {
        auto* page = new QWidget(tabs);
        auto* layout = new QVBoxLayout(page);
        // The layout's name is the key by which the signal loop below finds the tab of a channel.
        layout->setObjectName(QStringLiteral("tabLayout_%1").arg(k));
        layout->setContentsMargins(3, 3, 3, 3);
        tabs->addTab(page, selectTabText(k));
    }
    if (!signalNames)
        return;
    for (auto it = signalNames->constBegin(); it != signalNames->constEnd(); ++it) {
        const QString& name = it.value();
        auto* box = new QCheckBox(name);
        box->setObjectName(QStringLiteral("cbOutputVideo") + name);
        box->installEventFilter(this);
        m_checkBoxes.insert(box, it.key());
        // Passing this as the context object makes the lambda run as a slot of the sidebar, so
        // that sender() in checkBoxChanged yields the box.
        connect(box, &QCheckBox::stateChanged, this, [this](int state) { checkBoxChanged(state != Qt::Unchecked); });
        box->setMinimumHeight(40);
        // Channel 0, or one above m_channelCount, matches no layout name and takes the else
        // branch.
        const QString layoutName = QStringLiteral("tabLayout_%1").arg(selectChannelOf(name));
        if (auto* layout = tabs->findChild<QVBoxLayout*>(layoutName)) {
            layout->addWidget(box);
        } else {
            // No tab takes it: it is freed with the tab widget and never shown.
            box->setParent(tabs);
            box->hide();
        }
    }
}

QCheckBox* VideoSelectControl::checkBox(int signalIndex) const
{
    // A reverse look-up through the whole map; signal indices are unique because they come from
    // the keys of signalNames.
    return m_checkBoxes.key(signalIndex, nullptr);
}

void VideoSelectControl::checkBoxChanged(bool state)
{
    // Called directly instead of through a signal, sender() is null and nothing is emitted.
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (!box || !m_checkBoxes.contains(box))
        return;
    emit videoSignalChanged(m_checkBoxes.value(box), state);
}

bool VideoSelectControl::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QCheckBox*>(watched);
    if (!box || event->type() != QEvent::MouseButtonRelease)
        return Flankpane::eventFilter(watched, event);
    // setActiveVideoSignals can disable a box while its filter stays installed; the release is
    // then swallowed without a toggle.
    if (!box->isEnabled())
        return true;
    // The press left the button down; the release is ours.
    box->setDown(false);
    // setChecked emits stateChanged, which reports the change. Returning true keeps the release
    // from the button's own handling, which could toggle it a second time.
    box->setChecked(!box->isChecked());
    return true;
}

void VideoSelectControl::setChannel(int channelIndex)
{
    // Counts from 0; QTabWidget ignores an index without a tab.
    m_ui->tabWidget->setCurrentIndex(channelIndex);
}

// Hides QWidget::setEnabled, which is not virtual: a call through a base class pointer reaches the
// base version and acts on the whole sidebar.
void VideoSelectControl::setEnabled(bool enabled)
{
    for (auto it = m_checkBoxes.constBegin(); it != m_checkBoxes.constEnd(); ++it) {
        QCheckBox* box = it.key();
        if (enabled) {
            box->removeEventFilter(this);
            box->installEventFilter(this);
        } else {
            box->removeEventFilter(this);
        }
        box->setEnabled(enabled);
    }
}

void VideoSelectControl::setActiveVideoSignals(const QMap<int, QString>& activeSignals)
{
    // Clears every box first, so that a signal absent from activeSignals ends up unchecked. The
    // previous blocking state is put back rather than simply switched off, which keeps a block set
    // by a caller.
    for (auto it = m_checkBoxes.constBegin(); it != m_checkBoxes.constEnd(); ++it) {
        const bool blocked = it.key()->blockSignals(true);
        it.key()->setChecked(false);
        it.key()->blockSignals(blocked);
    }
    for (auto it = activeSignals.constBegin(); it != activeSignals.constEnd(); ++it) {
        if (QCheckBox* box = checkBox(it.key())) {
            const bool blocked = box->blockSignals(true);
            box->setChecked(true);
            box->blockSignals(blocked);
        }
    }
    NivoraQt::SensorInstance* instance = m_sensor ? m_sensor->sensorInstance() : nullptr;
    if (!instance || instance->baseSensorType() != kSelectSingleSignalType)
        return;
    // The last active signal's box is locked so that the user cannot switch it off: with only
    // signal 3 active, box 3 is disabled. With 3 and 5 active, all boxes are enabled again,
    // provided the instance does not support video mode.
    if (activeSignals.size() == 1) {
        if (QCheckBox* box = checkBox(activeSignals.firstKey()))
            box->setEnabled(false);
    } else if (activeSignals.size() > 1 && !instance->supportsVideoMode()) {
        for (auto it = m_checkBoxes.constBegin(); it != m_checkBoxes.constEnd(); ++it)
            it.key()->setEnabled(true);
    }
}

void VideoSelectControl::retranslate()
{
    // The form's own call sets the title and the label; the channel tabs built later get their
    // captions from the loop.
    m_ui->retranslateUi(this);
    for (int i = 0; i < m_ui->tabWidget->count(); ++i)
        m_ui->tabWidget->setTabText(i, selectTabText(i + 1));
}
