/*
 * Builds the plot form and keeps three things in step: the check boxes of the channel rows, the
 * tri-state box in the table header and the flag that says whether any channel is selected. A
 * click on the header box travels through checkChannels to onCheckChannels, which ticks the rows
 * silently, passes one flag per row to setChannelsVisible and then has onCheckBoxStateChanged
 * recount the ticks. enableChannels takes the same route with a text match, while a click on a
 * row's own box goes straight to the recount. The recount has the last word on the header state.
 * Settings are read and written inside the group that the concrete view opens.
 */
#include "Dialogs/DAQ/abstractdaqview.h"

#include "Dialogs/DAQ/ui_daqview.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QStyleOptionButton>

// The icons of the form live in this static library; its resources are
// registered before the first form is built.
static void initDaqViewResources()
{
    // The macro declares an external function, so it has to be used outside any namespace.
    Q_INIT_RESOURCE(daqviews);
}

HeaderWithCheckBox::HeaderWithCheckBox(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent)
{
}

void HeaderWithCheckBox::setCheckBoxVisible(bool visible)
{
    // A header view paints in its viewport, so the update has to be asked of the viewport and not
    // of the header widget.
    m_checkBoxVisible = visible;
    viewport()->update();
}

void HeaderWithCheckBox::relayout()
{
    const QSize size = this->size();
    resize(size.width() - 1, size.height());
    resize(size);
    viewport()->update();
}

// The edges of the box do not count as hits: with the box at 8, 11 and a size of 17 by 17, x must
// lie in 9 to 24 and y in 12 to 27.
void HeaderWithCheckBox::handleBoxClick(const QPoint& pos)
{
    const QRect box = boxRect();
    if (!(pos.x() > box.left() && pos.x() < box.left() + box.width() && pos.y() > box.top() &&
          pos.y() < box.top() + box.height()))
        return;
    switch (m_checkState) {
    case Qt::Unchecked:
        m_checkState = Qt::PartiallyChecked;
        break;
    case Qt::PartiallyChecked:
        m_checkState = Qt::Checked;
        break;
    default:
        m_checkState = Qt::Unchecked;
        break;
    }
    // A directly connected slot may call setCheckState during this emit, so the layout is
    // refreshed only afterwards and shows the settled state. With AbstractDAQView and a check box
    // in every row, a click on an unticked header goes to PartiallyChecked, the rows are ticked,
    // and the recount turns it into Checked before the repaint.
    emit checkChannels(m_checkState);
    relayout();
}

void HeaderWithCheckBox::mousePressEvent(QMouseEvent* event)
{
    handleBoxClick(event->pos());
    QHeaderView::mousePressEvent(event);
}

// Qt delivers the second press of a quick pair as a double click, not as a press. Treating it as a
// press lets both clicks advance the box.
void HeaderWithCheckBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    handleBoxClick(event->pos());
    QHeaderView::mousePressEvent(event);
}

void HeaderWithCheckBox::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const bool box = logicalIndex == 0 && m_checkBoxVisible;
    // The base class may change pen, font or clipping while it paints; save and restore keep that
    // away from the caller and from the box drawn below.
    painter->save();
    if (box) {
        painter->fillRect(rect, QColor(255, 255, 255));
        // The shift is 8 + 17 = 25 pixels, so the section's normal content starts right of the
        // box. The white fill comes first because the base class no longer paints the strip it
        // leaves free.
        const int shift = boxRect().left() + boxRect().width();
        QHeaderView::paintSection(painter, rect.adjusted(shift, 0, 0, 0), logicalIndex);
    } else {
        QHeaderView::paintSection(painter, rect, logicalIndex);
    }
    painter->restore();
    if (!box)
        return;
    QStyleOptionButton option;
    // The style draws at absolute positions in the viewport, so the box is moved from section
    // coordinates to where the section starts.
    option.rect = boxRect().translated(rect.topLeft());
    option.state = QStyle::State_Enabled;
    if (m_checkState == Qt::Unchecked)
        option.state |= QStyle::State_Off;
    else if (m_checkState == Qt::PartiallyChecked)
        option.state |= QStyle::State_NoChange;
    else
        option.state |= QStyle::State_On;
    style()->drawControl(QStyle::CE_CheckBox, &option, painter);
}

// The resources must be registered before setupUi loads icons from them, and setupUi must run
// before anything reaches through ui. Without withHeaderTable, m_headerTable stays null, which is
// why its users test it first.
AbstractDAQView::AbstractDAQView(QWidget* parent, bool withHeaderTable)
    : QWidget(parent), ui(new Ui_DAQView), m_resizeTimer(new QTimer(this))
{
    initDaqViewResources();
    ui->setupUi(this);
    ui->plotAxisYRight->hide();

    if (withHeaderTable) {
        m_headerTable = new QTableWidget(this);
        m_headerTable->setObjectName(QStringLiteral("headerTable"));
        m_headerTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        m_headerTable->setMaximumSize(64000, 100);
        m_headerTable->setFocusPolicy(Qt::NoFocus);
        m_headerTable->setLayoutDirection(Qt::LeftToRight);
        m_headerTable->setAutoFillBackground(true);
        m_headerTable->setFrameShape(QFrame::NoFrame);
        m_headerTable->setFrameShadow(QFrame::Plain);
        m_headerTable->setLineWidth(1);
        m_headerTable->setMidLineWidth(1);
        m_headerTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_headerTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_headerTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
        m_headerTable->setAutoScroll(false);
        m_headerTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_headerTable->setTabKeyNavigation(false);
        m_headerTable->setDragDropMode(QAbstractItemView::InternalMove);
        m_headerTable->setDragDropOverwriteMode(false);
        m_headerTable->setAlternatingRowColors(false);
        m_headerTable->setSelectionMode(QAbstractItemView::NoSelection);
        m_headerTable->setSelectionBehavior(QAbstractItemView::SelectColumns);
        m_headerTable->setTextElideMode(Qt::ElideNone);
        m_headerTable->setShowGrid(false);
        m_headerTable->setSortingEnabled(false);
        m_headerTable->setWordWrap(false);
        m_headerTable->setCornerButtonEnabled(false);
        m_headerTable->setColumnCount(0);
        m_headerTable->setRowCount(0);
        QHeaderView* top = m_headerTable->horizontalHeader();
        top->setCascadingSectionResizes(false);
        top->setMinimumSectionSize(20);
        top->setDefaultSectionSize(140);
        top->setHighlightSections(false);
        top->setSortIndicatorShown(false);
        QHeaderView* side = m_headerTable->verticalHeader();
        side->setVisible(false);
        side->setCascadingSectionResizes(false);
        side->setHighlightSections(false);
        ui->headerTableLayout->addWidget(m_headerTable);
    }

    // The palette has 18 entries, so valid indices are 0 to 17; code that colours more channels
    // has to wrap or limit its index.
    m_channelColors = {QColor(204, 0, 0),     QColor(0, 85, 0),     QColor(255, 131, 0), QColor(179, 0, 179),
                       QColor(0, 0, 127),     QColor(239, 245, 11), QColor(95, 95, 95),  QColor(77, 40, 0),
                       QColor(255, 102, 204), QColor(153, 0, 0),    QColor(85, 170, 0),  QColor(230, 115, 0),
                       QColor(102, 0, 102),   QColor(0, 165, 241),  QColor(255, 204, 0), QColor(192, 192, 192),
                       QColor(204, 153, 102), QColor(255, 0, 170)};

    ui->plotDaq->connectSlider(ui->xjqtPlotSlider);
    // The lambdas call virtual methods, so a click reaches the override of the concrete view.
    connect(ui->btnResetYScale, &QAbstractButton::clicked, this, [this] { resetPlotYScale(); });
    connect(ui->btnJumpToHead, &QAbstractButton::clicked, this, [this] { resetPlotXScale(); });

    // Being single-shot, the timer does its work once after the last start; a restart before
    // expiry only postpones it. The headers are looked up when it fires, so it finds the header
    // installed further down and not the one it replaces.
    m_resizeTimer->setSingleShot(true);
    connect(m_resizeTimer, &QTimer::timeout, this, [this] {
        ui->tableChannelInfo->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        if (m_headerTable) {
            m_headerTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
            m_headerTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
    });

    // setHorizontalHeader deletes the header that the form created, so header properties set on
    // the form's table before this point are lost. The table owns the new header as its parent.
    m_header = new HeaderWithCheckBox(Qt::Horizontal, ui->tableChannelInfo);
    ui->tableChannelInfo->setHorizontalHeader(m_header);
    connect(m_header, &HeaderWithCheckBox::checkChannels, this,
            [this](Qt::CheckState state) { onCheckChannels(state); });
}

AbstractDAQView::~AbstractDAQView()
{
    // The form's widgets outlive this part of the view; their signals must
    // not reach it.
    for (QObject* sender : {static_cast<QObject*>(ui->btnResetYScale), static_cast<QObject*>(ui->btnJumpToHead),
                            static_cast<QObject*>(m_header), static_cast<QObject*>(m_resizeTimer)})
        QObject::disconnect(sender, nullptr, this, nullptr);
    for (QCheckBox* box : ui->tableChannelInfo->findChildren<QCheckBox*>())
        QObject::disconnect(box, nullptr, this, nullptr);
    // This frees only the struct of pointers; the widgets belong to their Qt parents and go with
    // them. It has to come last because the disconnects above still read through ui.
    delete ui;
}

QHBoxLayout* AbstractDAQView::headerTableLayout() const
{
    return ui->headerTableLayout;
}

QVBoxLayout* AbstractDAQView::channelTableLayout() const
{
    return ui->tableChannelInfoLayout;
}

void AbstractDAQView::setHeaderTableVisible(bool visible)
{
    if (m_headerTable)
        m_headerTable->setVisible(visible);
}

// Each row's box should pass through here once: a second call would connect it again and run the
// recount twice per change. The slot updates only the header and the selection signals; it does
// not show or hide a curve.
void AbstractDAQView::connectChannelCheckBox(QCheckBox* checkBox)
{
    connect(checkBox, &QCheckBox::stateChanged, this, &AbstractDAQView::onCheckBoxStateChanged);
}

// Leaves one or two groups open, and the caller is not told how many. With a stored group "Accel",
// the name "ACCEL" enters "Accel"; without a match the settings stay in the view's own group and
// no new one is opened.
void AbstractDAQView::beginViewGroup(QSettings& settings, const QString& viewKey, const QString& channelSetName)
{
    settings.beginGroup(viewKey);
    if (channelSetName.isEmpty())
        return;
    for (const QString& child : settings.childGroups()) {
        if (child.compare(channelSetName, Qt::CaseInsensitive) == 0) {
            settings.beginGroup(child);
            break;
        }
    }
}

// The groups are left open because the local QSettings object ends with the method. A missing
// splitter state gives an empty array, which restoreState rejects, so the splitter keeps its
// layout. loadChannelSettings receives no settings object and has to open its own groups.
void AbstractDAQView::loadSettings()
{
    QSettings settings;
    beginViewSettingsGroup(settings);
    ui->splitter->restoreState(settings.value(QStringLiteral("splitterState")).toByteArray());
    ui->btnSwitchAxesMode->setChecked(settings.value(QStringLiteral("twoAxesMode"), false).toBool());
    loadChannelSettings();
}

void AbstractDAQView::saveSettings()
{
    QSettings settings;
    beginViewSettingsGroup(settings);
    settings.setValue(QStringLiteral("splitterState"), ui->splitter->saveState());
    settings.setValue(QStringLiteral("twoAxesMode"), ui->btnSwitchAxesMode->isChecked());
    saveChannelSettings();
}

void AbstractDAQView::onChannelInfosChanged(ChannelInfos channelInfos)
{
    m_channelInfos = channelInfos;
    // Name, data rate, fixed time span and live flag are set once more after the assignment, so
    // the view holds them whatever the assignment itself carries over.
    m_channelInfos.name() = channelInfos.name();
    m_channelInfos.setSensorDataRate(channelInfos.sensorDataRate());
    m_channelInfos.setFixedTimeSpanMs(channelInfos.fixedTimeSpanMs());
    m_channelInfos.setLive(channelInfos.isLive());
}

// The box must sit inside the cell widget of column 0: findChild searches the children, so a check
// box set directly as the cell widget would not be found.
QCheckBox* AbstractDAQView::rowCheckBox(int row) const
{
    QWidget* cell = ui->tableChannelInfo->cellWidget(row, 0);
    return cell ? cell->findChild<QCheckBox*>() : nullptr;
}

void AbstractDAQView::onCheckChannels(Qt::CheckState state)
{
    const int rows = ui->tableChannelInfo->rowCount();
    QVector<bool> flags(rows, false);
    for (int row = 0; row < rows; ++row) {
        QCheckBox* box = rowCheckBox(row);
        if (!box)
            continue;
        // With signals on, every setChecked would start a recount, and the header and the
        // selection signals would pass through half-ticked states. The former blocking state is
        // put back, not simply cleared.
        const bool blocked = box->blockSignals(true);
        // Both ticked states of the header mean "all rows", because a click on an unticked header
        // arrives here as PartiallyChecked.
        flags[row] = state == Qt::PartiallyChecked || state == Qt::Checked;
        box->setChecked(flags[row]);
        box->blockSignals(blocked);
    }
    setChannelsVisible(flags);
    onCheckBoxStateChanged(0);
}

void AbstractDAQView::resetPlotXScale()
{
    ui->plotDaq->setScalingX(XJQtPlot::KeepAtHead, XJQtPlot::COSY_0, true);
}

void AbstractDAQView::resetPlotYScale()
{
    // The width goes back first when the option is on; both y coordinate systems are fitted in
    // either case, so curves on the second axis are reset too.
    if (m_resetXOnYReset)
        ui->plotDaq->setCanvasToInitialWidth(XJQtPlot::COSY_0);
    ui->plotDaq->setScalingY(XJQtPlot::AutoFit, XJQtPlot::COSY_0, true);
    ui->plotDaq->setScalingY(XJQtPlot::AutoFit, XJQtPlot::COSY_1, true);
}

// The argument is ignored, as the state is recounted from all rows; callers pass 0. A row without
// a box counts as unticked, so a table that has one never reaches Checked.
void AbstractDAQView::onCheckBoxStateChanged(int)
{
    const int rows = ui->tableChannelInfo->rowCount();
    int ticked = 0;
    for (int row = 0; row < rows; ++row) {
        QCheckBox* box = rowCheckBox(row);
        if (box && box->isChecked())
            ++ticked;
    }
    if (ticked == rows && rows > 0) {
        m_header->setCheckState(Qt::Checked);
        m_header->relayout();
        // Sent only on the change from none to some. The flag starts as true, so the first tick in
        // a new view emits nothing unless an empty selection was reported before.
        if (!m_channelsSelected) {
            m_channelsSelected = true;
            emit channelsSelectedForDisplay();
        }
    } else if (ticked == 0) {
        m_header->setCheckState(Qt::Unchecked);
        m_header->relayout();
        // An empty table unticks the header but reports nothing and keeps the flag, so a table
        // being rebuilt does not look like a deselection.
        if (rows > 0) {
            m_channelsSelected = false;
            emit noChannelsSelectedForDisplay();
        }
    } else {
        m_header->setCheckState(Qt::PartiallyChecked);
        m_header->relayout();
        if (!m_channelsSelected) {
            m_channelsSelected = true;
            emit channelsSelectedForDisplay();
        }
    }
}

// A row is ticked when its text contains one of the parts in any case: "acc" matches both "Acc_X"
// and "LinAcc". An empty list unticks all boxes.
void AbstractDAQView::enableChannels(QStringList channels)
{
    const int rows = ui->tableChannelInfo->rowCount();
    QVector<bool> flags(rows, false);
    for (int row = 0; row < rows; ++row) {
        QCheckBox* box = rowCheckBox(row);
        if (!box)
            continue;
        const bool blocked = box->blockSignals(true);
        bool match = false;
        for (const QString& part : channels) {
            if (box->text().contains(part, Qt::CaseInsensitive)) {
                match = true;
                break;
            }
        }
        box->setChecked(match);
        flags[row] = match;
        box->blockSignals(blocked);
    }
    setChannelsVisible(flags);
    onCheckBoxStateChanged(0);
}
