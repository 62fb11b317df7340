/*
 * Shows amplitude spectra that are computed elsewhere and placed in per-channel records.
 * onChannelInfosChanged rebuilds the plot channels and the records of the main and the overview
 * set; from then on row i of the table, column i of the header table and record i of both sets
 * mean the same channel. start() begins a 40 ms timer whose ticks push the records to the plots
 * and then fill the tables; stop() ends it and saves the settings. Changes to visibility, names or
 * precision only set a flag or a row number, and the next tick does the column fitting. Where code
 * sets a check box, spin box or colour button on existing rows it blocks the widget's signals, so
 * that the handlers react to the user alone.
 */
#include "Dialogs/FFTDAQ/fftdaqview.h"

#include "Lumbrin/xjqtcolorbutton.h"
#include "Lumbrin/xjqtnumberlabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QTimerEvent>

#include <cmath>

namespace {

// A current value that is not above this limit is treated as an error marker: updateTableValues
// then repeats it in the three frequency columns instead of showing frequencies.
constexpr double kFftViewErrorLimit = -1e10;

// The label is created without a parent; the table takes ownership when the caller hands it to
// setCellWidget. The name becomes the Qt object name.
XJQtNumberLabel* fftNewNumberLabel(const char* name)
{
    auto* label = new XJQtNumberLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setHorizontalAlignment(XJQtNumberLabel::CENTER);
    label->setHorizontalSpacing(2.0);
    return label;
}

}  // namespace

// No records exist yet, so both table builders run with zero channels here: they set up headers
// and column counts only. The rows follow with the first onChannelInfosChanged, which also sets
// the data rate.
FFTDAQView::FFTDAQView(XJDataBuffer* buffer, ManagedSensorInstance* sensor, QWidget* parent)
    : BaseDAQView<FFTChannelData>(parent), m_buffer(buffer), m_sensor(sensor)
{
    ui->plotAxisX->setLabelFormat(XJQtAxis::FloatingPoint);
    ui->plotAxisX->setAxisLabel(tr("$FftAxisHertz$"));
    ui->plotAxisY->setAxisLabel(tr("$FftAxisMagnitude$"));
    ui->plotAxisY->setVerticalYLabel(true);

    connect(ui->splitter, &QSplitter::splitterMoved, this, &FFTDAQView::onSplitterMoved);
    connect(ui->plotDaq, &XJQtPlot::tooltipHidden, this, &FFTDAQView::onPlotToolTipHidden);

    buildHeaderTable();
    initializeSignalTable();

    ui->plotCursor->setLineStyle(Qt::SolidLine);
    ui->plotCursor->setLineWidth(1);
    ui->plotCursor->setLineColor(QColor(Qt::lightGray));
    ui->plotCursor->setPointSize(10);
    ui->plotCursor->setUseForScaling(false);
    ui->plotCursor->setCosyY(XJQtPlot::COSY_0);
    XJQtPlotChannel* cursor = ui->plotCursor;
    // The context object is the plot, not the view, and the lambda captures only the cursor
    // channel, so this connection does not depend on the view's own members.
    connect(
        ui->plotDaq, &XJQtPlot::tooltipHidden, ui->plotDaq, [cursor] { cursor->clear(); }, Qt::DirectConnection);

    // The spectrum has no head to jump to: the hidden button gives up the
    // form's "Ctrl+S", which stays the acquisition sidebar's.
    ui->btnJumpToHead->setShortcut(QKeySequence());
    ui->btnJumpToHead->hide();
    ui->btnInvertVerticalAxis->hide();
    ui->btnSwitchAxesMode->hide();
    ui->btnResetYScale->setToolTip(tr("$ResetFFTScale$"));

    m_header->setCheckBoxVisible(true);
}

FFTDAQView::~FFTDAQView()
{
    // The plots and the splitter go after this part of the view: nothing of
    // theirs may call back into it meanwhile.
    ui->plotDaq->registerHoverCallback(nullptr);
    for (QObject* sender : {static_cast<QObject*>(ui->plotDaq), static_cast<QObject*>(ui->plotSlider),
                            static_cast<QObject*>(ui->splitter)})
        QObject::disconnect(sender, nullptr, this, nullptr);
    // The row handlers capture this view and reach into its records, which are gone once this
    // destructor has finished, while the table's widgets still exist until the base part is
    // destroyed.
    for (QSpinBox* spin : ui->tableChannelInfo->findChildren<QSpinBox*>())
        QObject::disconnect(spin, nullptr, this, nullptr);
    for (XJQtColorButton* button : ui->tableChannelInfo->findChildren<XJQtColorButton*>())
        QObject::disconnect(button, nullptr, this, nullptr);
    if (m_refreshTimerId != 0)
        killTimer(m_refreshTimerId);
    m_refreshTimerId = 0;
}

QTableWidget* FFTDAQView::channelTable() const
{
    return ui->tableChannelInfo;
}

XJQtNumberLabel* FFTDAQView::tableLabel(int row, int column) const
{
    return qobject_cast<XJQtNumberLabel*>(ui->tableChannelInfo->cellWidget(row, column));
}

XJQtNumberLabel* FFTDAQView::headerLabel(int column) const
{
    return m_headerTable ? qobject_cast<XJQtNumberLabel*>(m_headerTable->cellWidget(0, column)) : nullptr;
}

// Looks in the main set only and returns null for an index outside it. The pointer stays usable
// until the next createChannels, which deletes the curves.
XJQtBufferedChannel* FFTDAQView::channel(int index)
{
    if (index < 0 || index >= m_mainSet.records.size())
        return nullptr;
    return m_mainSet.records.at(index).channel;
}

// Joins name and number so that two channels with the same name keep separate settings: name "X"
// with number 2 gives "X_2". Saved entries are found by this format, so changing it orphans them.
QString FFTDAQView::channelKey(const FFTChannelData& record) const
{
    return record.name + QLatin1Char('_') + QString::number(record.channelNumber);
}

// Decimals by unit: 0 without a unit, 2 for microseconds and percent, otherwise the caller's
// fallback. The match is on a part of the text, so a longer unit that contains one of the two also
// gets 2.
int FFTDAQView::unitPrecision(const QString& unit, int otherwise)
{
    if (unit.isEmpty())
        return 0;
    if (unit.contains(QStringLiteral("µs")) || unit.contains(QLatin1Char('%')))
        return 2;
    return otherwise;
}

// Can be called while already running: the id check keeps a second timer from starting. Units come
// first because updateUnits also resets each precision to the default of its unit.
void FFTDAQView::start()
{
    updateUnits();
    if (m_refreshTimerId == 0)
        m_refreshTimerId = startTimer(40, Qt::PreciseTimer);
    loadChannelSettings();
    onCheckBoxStateChanged(0);
}

void FFTDAQView::stop()
{
    if (m_refreshTimerId != 0)
        killTimer(m_refreshTimerId);
    // Zero means "not running" for isRunning(), start() and the destructor; Qt does not hand out 0
    // as the id of a running timer.
    m_refreshTimerId = 0;
    saveSettings();
}

// Reads the units again from the buffer, translates them and derives the precision from the
// translated text. This replaces a precision the user picked in the spin box. The smaller of both
// counts is used because the buffer may already have a different number of channels than the
// records.
void FFTDAQView::updateUnits()
{
    const int sensorType = viewSensorType();
    const ChannelInfos& infos = m_buffer->channelInfos();
    const int n = std::min(m_buffer->channelCount(), m_mainSet.records.size());
    for (int i = 0; i < n; ++i) {
        QString unit = infos.channelUnitText(i);
        UtilityHelper::translateAccelerationTexts(sensorType, unit);
        FFTChannelData& record = m_mainSet.records[i];
        record.unit = unit;
        record.precision = unitPrecision(unit, 3);
        // The table shows the precision in force.
        QWidget* cell = ui->tableChannelInfo->cellWidget(i, ColPrecision);
        if (auto* spin = cell ? cell->findChild<QSpinBox*>() : nullptr) {
            // Without the block the spin box handler would emit PrecisionTargetValueChanged and
            // request a header column resize for a change the user did not make.
            const bool blocked = spin->blockSignals(true);
            spin->setValue(record.precision);
            spin->blockSignals(blocked);
        }
    }
}

// The form's own texts are renewed first, since the axis labels and the tooltip set here would
// otherwise be overwritten by them. updateUnits must run before initializeSignalTable, whose new
// spin boxes start from the precision in the records.
void FFTDAQView::retranslate()
{
    ui->retranslateUi(this);
    ui->plotAxisX->setAxisLabel(tr("$FftAxisHertz$"));
    ui->plotAxisY->setAxisLabel(tr("$FftAxisMagnitude$"));
    updateUnits();
    buildHeaderTable();
    initializeSignalTable();
    ui->btnResetYScale->setToolTip(tr("$ResetFFTScale$"));
}

void FFTDAQView::timerEvent(QTimerEvent*)
{
    refresh();
}

// Works in two passes: first the points and maxima rectangles go to the plots, then each bounding
// rectangle is normalised and handed over again. The normalised rectangle is stored in the record,
// so it is also what the next tick starts from.
void FFTDAQView::refresh()
{
    for (PlotSet<FFTChannelData>* set : {&m_mainSet, &m_overviewSet}) {
        for (FFTChannelData& record : set->records) {
            if (record.maximaChannel)
                record.maximaChannel->setRectangles(record.maximaRects);
            if (record.channel)
                record.channel->setData(record.points, record.boundingRect);
        }
    }
    // X always spans 0 to the Nyquist frequency; Y the largest amplitude
    // since the last reset.
    const double nyquist = m_dataRate * 0.5;
    for (PlotSet<FFTChannelData>* set : {&m_mainSet, &m_overviewSet}) {
        for (FFTChannelData& record : set->records) {
            QRectF& r = record.boundingRect;
            // Keeps the top edge and forces a height of at least 0.001, so a range that was just
            // reset, with top and bottom both 0, still has an extent to scale to. With a data rate
            // of 1000 the rectangle spans 0 to 500 across.
            r = QRectF(0.0, r.top(), nyquist, std::max(r.height(), 0.001));
            if (record.channel)
                record.channel->setBoundingRect(r);
        }
    }
    updateTableValues();
}

// Fills one table row and one header cell per channel from the latest buffer sample and the
// record's frequencies. A channel without a value in the sample counts as 0.0, which is above the
// error limit and therefore still shows its frequencies.
void FFTDAQView::updateTableValues()
{
    SignalSample sample(m_buffer->channelCount(), m_buffer->arrayChannelCount());
    const bool valid = m_buffer->getLatestSample(sample);
    const int n = m_mainSet.records.size();
    for (int i = 0; i < n; ++i) {
        const FFTChannelData& record = m_mainSet.records.at(i);
        const double current = i < sample.values.size() ? sample.values[i] : 0.0;
        double minimum = current;
        double maximum = current;
        double peakToPeak = current;
        if (current > kFftViewErrorLimit) {
            minimum = record.minFrequency;
            maximum = record.maxFrequency;
            // The two values are the frequencies of the smallest and the largest amplitude, so the
            // "minimum" can be the higher one: 120 Hz and 50 Hz give a distance of 70. Hence the
            // absolute value.
            peakToPeak = std::abs(maximum - minimum);
        }
        const int p = record.precision;
        UtilityHelper::SetNumberLabelValue(m_sensor, tableLabel(i, ColMinFrequency), valid, minimum, p, 0, 0, nullptr,
                                           true);
        UtilityHelper::SetNumberLabelValue(m_sensor, tableLabel(i, ColMaxFrequency), valid, maximum, p, 0, 0, nullptr,
                                           true);
        UtilityHelper::SetNumberLabelValue(m_sensor, tableLabel(i, ColPeakToPeak), valid, peakToPeak, p, 0, 0, nullptr,
                                           true);
        UtilityHelper::SetNumberLabelValue(m_sensor, tableLabel(i, ColCurrent), valid, current, p, 0, 0, nullptr, true);
        if (auto* unit = qobject_cast<QLabel*>(ui->tableChannelInfo->cellWidget(i, ColUnit)))
            unit->setText(record.unit);
        if (record.visible)
            UtilityHelper::SetNumberLabelValue(m_sensor, headerLabel(i), valid, record.maxFrequency, p, 0, 0, nullptr,
                                               true);
        // Set by the spin box handler. The column is resized here, after the label has received
        // its text with the new number of decimals, and only once per change.
        if (i == m_lastPrecisionRow) {
            if (m_headerTable)
                m_headerTable->resizeColumnToContents(i);
            m_lastPrecisionRow = -1;
        }
    }
    if (m_layoutDirty) {
        updateWindowSize();
        // The flag is cleared after the call for two reasons: updateWindowSize looks at it to
        // decide whether the header table needs work, and buildHeaderTable, which it may call,
        // sets it again. Clearing it earlier would skip the header or repeat the layout on the
        // next tick.
        m_layoutDirty = false;
    }
}

// Always fits the channel table, but touches the header table only while the layout is marked
// dirty. A header column is hidden rather than removed when its channel is invisible, so column
// numbers keep matching record numbers.
void FFTDAQView::updateWindowSize()
{
    if (m_layoutDirty && m_headerTable) {
        if (m_headerTable->columnCount() != m_mainSet.records.size())
            buildHeaderTable();
        for (int i = 0; i < m_headerTable->columnCount(); ++i) {
            const bool visible = i < m_mainSet.records.size() && m_mainSet.records.at(i).visible;
            m_headerTable->setColumnHidden(i, !visible);
            if (visible)
                m_headerTable->resizeColumnToContents(i);
        }
    }
    fitTableColumns();
    m_resizeTimer->start(500);
}

// Sizes all columns to their contents, then shares out the spare width. With a viewport of 800 and
// contents of 660 in 8 columns, extra is 140 / 7 = 20: columns 1 to 6 grow by 20 each, and the
// remaining 20 go to the last column through its stretch mode.
void FFTDAQView::fitTableColumns()
{
    QTableWidget* table = ui->tableChannelInfo;
    const int n = table->columnCount();
    if (n < 2)
        return;
    const int last = n - 1;
    QHeaderView* header = table->horizontalHeader();
    // The header's check box sits before the first title: the first column
    // holds both, so the title never runs under the next column.
    const auto fitFirstColumn = [this, table, header]() {
        table->resizeColumnToContents(0);
        if (m_header->isCheckBoxVisible()) {
            const int shift = HeaderWithCheckBox::boxRect().left() + HeaderWithCheckBox::boxRect().width();
            header->resizeSection(0, std::max(header->sectionSize(0), header->sectionSizeHint(0) + shift));
        }
    };
    const int width = table->viewport()->width();
    // In this mode the section reports the width its contents need. The value is kept in lastWidth
    // to judge the stretched width at the end.
    header->setSectionResizeMode(last, QHeaderView::ResizeToContents);
    const int lastWidth = header->sectionSize(last);
    int sum = 0;
    for (int c = 0; c < n; ++c) {
        if (c == 0)
            fitFirstColumn();
        else
            table->resizeColumnToContents(c);
        sum += header->sectionSize(c);
    }
    // A narrow table scrolls rather than cutting the columns below their
    // contents.
    const int extra = std::max(0, (width - sum) / (n - 1));
    for (int c = 1; c < last; ++c)
        header->resizeSection(c, header->sectionSize(c) + extra);
    fitFirstColumn();
    header->setSectionResizeMode(last, QHeaderView::Stretch);
    // Stretching can leave the last column narrower than its contents when the table is too small.
    // It then goes back to its content width and the table scrolls.
    if (header->sectionSize(last) < lastWidth)
        header->setSectionResizeMode(last, QHeaderView::ResizeToContents);
}

// Refits only when the position has grown since the last move; moving back leaves the column
// widths as they are. The position is recorded either way, so the comparison is with the previous
// move and not with the largest one.
void FFTDAQView::onSplitterMoved(int pos)
{
    if (pos > m_lastSplitterPosition)
        fitTableColumns();
    m_lastSplitterPosition = pos;
}

void FFTDAQView::onPlotToolTipHidden()
{
    for (FFTChannelData& record : m_mainSet.records) {
        if (record.marker)
            record.marker->clear();
    }
}

void FFTDAQView::beginViewSettingsGroup(QSettings& settings)
{
    beginViewGroup(settings, QStringLiteral("DialogEVT3561FFT"), m_buffer->channelInfos().name());
}

// Writes visibility and precision only. Colours are stored one at a time by saveChannelColor when
// the user picks one.
void FFTDAQView::saveChannelSettings()
{
    QSettings settings;
    beginSensorTypeGroup(settings);
    for (const FFTChannelData& record : m_mainSet.records) {
        const QString key = channelKey(record);
        settings.setValue(QStringLiteral("channelVisible_%1").arg(key), record.visible);
        settings.setValue(QStringLiteral("precision_%1").arg(key), record.precision);
    }
}

// Restores colour and visibility into the records, the plots and the row widgets. Where nothing is
// stored, the curve keeps its present colour, and the channel is shown if the channel infos call
// it a major signal.
void FFTDAQView::loadChannelSettings()
{
    QSettings settings;
    beginSensorTypeGroup(settings);
    const int n = m_mainSet.records.size();
    for (int i = 0; i < n; ++i) {
        FFTChannelData& record = m_mainSet.records[i];
        QString key = channelKey(record);
        // Older settings keyed the channel by its name alone.
        if (!settings.contains(QStringLiteral("channelVisible_%1").arg(key)))
            key = record.name;
        const QColor current = record.channel ? record.channel->lineColor() : QColor(Qt::black);
        const QVariant stored = settings.value(QStringLiteral("lineColor_%1").arg(key), current);
        const QColor color = stored.canConvert<QColor>() ? stored.value<QColor>() : QColor();
        setChannelColor(i, color);
        QWidget* colorCell = ui->tableChannelInfo->cellWidget(i, ColColor);
        if (auto* button = colorCell ? colorCell->findChild<XJQtColorButton*>() : nullptr) {
            // Blocked because colorChanged would write the colour just read straight back to the
            // settings.
            const bool blocked = button->blockSignals(true);
            button->setColor(color);
            button->blockSignals(blocked);
        }
        const bool visible =
            settings.value(QStringLiteral("channelVisible_%1").arg(key), m_channelInfos.isMajorSignal(i)).toBool();
        // The header is rebuilt only with the last row, when all records hold their new state. The
        // check box follows under blocked signals, as its handler would rebuild the header for
        // every row.
        setChannelVisible(i, visible, i == n - 1);
        if (QCheckBox* box = rowCheckBox(i)) {
            const bool blocked = box->blockSignals(true);
            box->setChecked(visible);
            box->blockSignals(blocked);
        }
    }
}

// The key is built from the curve's object name, which createChannels sets to the translated
// channel name, plus the number, as in "lineColor_X_2". The colour is stored opaque whatever the
// curve's alpha is. A row without a curve saves nothing.
void FFTDAQView::saveChannelColor(int row, int channelNumber)
{
    XJQtBufferedChannel* curve = channel(row);
    if (!curve)
        return;
    QSettings settings;
    beginSensorTypeGroup(settings);
    QColor color = curve->lineColor();
    color.setAlpha(255);
    settings.setValue(
        QStringLiteral("lineColor_%1").arg(curve->objectName() + QLatin1Char('_') + QString::number(channelNumber)),
        color);
}

// Does nothing if the infos are equal to the present ones; otherwise all plot channels and records
// are replaced, and pointers to the old ones become invalid. The order matters: default colours go
// in before loadSettings so that they cannot overwrite what it restores, and the table is built
// last because its rows copy colour, visibility and precision from the records.
void FFTDAQView::onChannelInfosChanged(ChannelInfos channelInfos)
{
    if (!(channelInfos != m_channelInfos))
        return;
    AbstractDAQView::onChannelInfosChanged(channelInfos);
    m_dataRate = channelInfos.dataRate();
    createChannels(m_mainSet, m_dataRate * 0.5);
    createChannels(m_overviewSet, m_dataRate * 0.5);
    for (int i = 0; i < m_mainSet.records.size(); ++i)
        setChannelColor(i, i < m_channelColors.size() ? m_channelColors.at(i) : QColor(Qt::black));
    loadSettings();
    initializeSignalTable();
}

// Each item is taken out of its plot before it is deleted, so that the plot holds no pointer to a
// dead channel. The check box in the record is left alone, since it belongs to the table.
void FFTDAQView::destroyChannels(PlotSet<FFTChannelData>& set)
{
    for (FFTChannelData& record : set.records) {
        for (XJQtBaseChannel* item :
             {static_cast<XJQtBaseChannel*>(record.channel), static_cast<XJQtBaseChannel*>(record.marker),
              static_cast<XJQtBaseChannel*>(record.maximaChannel)}) {
            if (!item)
                continue;
            set.plot->removeChannel(item);
            delete item;
        }
    }
    set.records.clear();
}

// Rebuilds one plot set from the buffer's channel infos; width is the right end of the frequency
// axis. The records are cleared before they are resized, so each starts from the struct's
// defaults, and a precision of 3 is the fallback for unitPrecision.
void FFTDAQView::createChannels(PlotSet<FFTChannelData>& set, double width)
{
    const int sensorType = viewSensorType();
    // The reducer is bound to the buffer but never run: the page delivers
    // the points ready to draw.
    std::unique_ptr<BufferedReducer> old = std::move(set.reducer);
    set.reducer = std::make_unique<BufferedReducer>(m_buffer);
    set.plot->setCanvas(QRectF(0.0, 0.0, width, 1.0), XJQtPlot::COSY_0);
    set.plot->setScalingX(XJQtPlot::AutoFit, XJQtPlot::COSY_0, true);
    set.plot->setScalingY(XJQtPlot::AutoFit, XJQtPlot::COSY_0, true);
    set.plot->setCanvasMarginTop(0.05);
    set.plot->setCanvasMarginBottom(0.05);
    set.plot->setCanvasMarginLeft(0.0);
    set.plot->setCanvasMarginRight(0.0);

    destroyChannels(set);
    const ChannelInfos& infos = m_buffer->channelInfos();
    const int channels = m_buffer->channelCount();
    set.records.resize(channels);
    for (int i = 0; i < channels; ++i) {
        FFTChannelData& record = set.records[i];
        record.channel = new XJQtBufferedChannel(set.plot);
        record.channel->setAntialiasing(true);
        record.marker = new XJQtPlotChannel(set.plot);
        record.maximaChannel = new XJQtPlotChannel(set.plot);
        // The marker rectangles must not affect the automatic scaling; the curve's own range
        // decides it.
        record.maximaChannel->setUseForScaling(false);
        QString name = infos.channelName(i);
        UtilityHelper::translateAccelerationTexts(sensorType, name);
        record.name = name;
        record.channel->setObjectName(name);
        record.channelNumber = infos.channelNumber(i);
        record.unit = infos.channelUnitText(i);
        // Accelerations are drawn by default.
        record.visible = record.unit == QStringLiteral("g");
        record.precision = unitPrecision(record.unit, record.precision);
    }
    installHoverCallback();
}

// The callback holds its own copy of the translated names, so it has to be installed again when
// the channels change; createChannels does that. It also captures this view, which is why the
// destructor unregisters it.
void FFTDAQView::installHoverCallback()
{
    const int sensorType = viewSensorType();
    const ChannelInfos& infos = m_buffer->channelInfos();
    QStringList names;
    for (int i = 0; i < m_buffer->channelCount(); ++i) {
        QString name = infos.channelName(i);
        UtilityHelper::translateAccelerationTexts(sensorType, name);
        names.append(name);
    }
    ui->plotDaq->registerHoverCallback(
        [this, names](double x, double y) { return buildHoverText(x, y, tr("Frequency"), names, false, false); });
}

// Builds the same text as the hover callback but reads the names afresh on each call.
QString FFTDAQView::hoverText(double x, double y)
{
    const int sensorType = viewSensorType();
    QStringList names;
    for (int i = 0; i < m_buffer->channelCount(); ++i) {
        QString name = m_buffer->channelInfos().channelName(i);
        UtilityHelper::translateAccelerationTexts(sensorType, name);
        names.append(name);
    }
    return buildHoverText(x, y, tr("Frequency"), names, false, false);
}

// Throws away all rows and builds them anew from the records. The row count is the smallest of
// both sets and the buffer, so that index i is valid in all three. The handlers capture the row
// index instead of a record, because records are replaced when the channel infos change.
void FFTDAQView::initializeSignalTable()
{
    QTableWidget* table = ui->tableChannelInfo;
    const QStringList headers = {tr("$Name$"),
                                 tr("$Color$"),
                                 tr("$Min-Frequency (Hz)$"),
                                 tr("$Max-Frequency (Hz)$"),
                                 tr("$Peak-to-peak (|Hz|)$"),
                                 tr("$Currentvalue$"),
                                 tr("$SI-unit$"),
                                 tr("$Precision$")};
    // Dropping the rows deletes their cell widgets, including the check boxes the records point
    // to. The loop below gives the records their new ones.
    table->setRowCount(0);
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels(headers);
    m_header->setSectionsClickable(false);
    m_header->setSectionsMovable(false);
    m_header->setHighlightSections(false);
    ui->plotAxisY->setAxisLabelFont(ui->plotAxisX->axisLabelFont());

    const int sensorType = viewSensorType();
    const int rows = std::min({m_mainSet.records.size(), m_overviewSet.records.size(), m_buffer->channelCount()});
    table->setRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        QString name = m_buffer->channelInfos().channelName(i);
        UtilityHelper::translateAccelerationTexts(sensorType, name);
        FFTChannelData& record = m_mainSet.records[i];
        FFTChannelData& overview = m_overviewSet.records[i];
        record.name = name;
        if (record.channel) {
            record.channel->setLineColor(record.channel->lineColor());
            if (overview.channel)
                overview.channel->setLineColor(record.channel->lineColor());
        }

        auto* nameCell = new QWidget;
        auto* nameLayout = new QHBoxLayout(nameCell);
        nameLayout->setContentsMargins(8, 0, 0, 0);
        nameLayout->setAlignment(Qt::AlignLeft);
        auto* box = new QCheckBox(name);
        box->setObjectName(QStringLiteral("cbChannelVisible"));
        nameLayout->addWidget(box);
        table->setCellWidget(i, ColName, nameCell);
        connectChannelCheckBox(box);
        record.visibleCheckBox = box;
        overview.visibleCheckBox = box;
        connect(box, &QAbstractButton::toggled, this, [this, i](bool checked) { setChannelVisible(i, checked, true); });
        {
            // The toggled handler is already connected at this point. With signals blocked it does
            // not run, so the first branch has to hide the channel itself, while the other branch
            // only mirrors what the record already says.
            const bool blocked = box->blockSignals(true);
            // Counters and state words have no spectrum worth drawing.
            if (name == QStringLiteral("Counter") || name == QStringLiteral("State")) {
                box->setChecked(false);
                setChannelVisible(i, false, true);
            } else {
                box->setChecked(record.visible);
            }
            box->blockSignals(blocked);
        }

        auto* colorButton = new XJQtColorButton;
        colorButton->setObjectName(QStringLiteral("colorButtonName"));
        colorButton->setMaximumSize(20, 20);
        if (record.channel)
            colorButton->setColor(record.channel->lineColor());
        auto* colorCell = new QWidget;
        auto* colorLayout = new QHBoxLayout(colorCell);
        colorLayout->setContentsMargins(0, 0, 0, 0);
        colorLayout->addWidget(colorButton, 0, Qt::AlignCenter);
        table->setCellWidget(i, ColColor, colorCell);
        connect(colorButton, &XJQtColorButton::colorChanged, this, [this, i](const QColor& color) {
            setChannelColor(i, color);
            if (i < m_mainSet.records.size())
                saveChannelColor(i, m_mainSet.records.at(i).channelNumber);
        });

        table->setCellWidget(i, ColMinFrequency, fftNewNumberLabel("min"));
        table->setCellWidget(i, ColMaxFrequency, fftNewNumberLabel("max"));
        table->setCellWidget(i, ColPeakToPeak, fftNewNumberLabel("peak2Peak"));
        XJQtNumberLabel* current = fftNewNumberLabel("currentValue");
        current->getSignLabel()->setObjectName(QStringLiteral("labelCurrentValueSign"));
        current->getTextLabel()->setObjectName(QStringLiteral("labelCurrentValue"));
        table->setCellWidget(i, ColCurrent, current);

        auto* unit = new QLabel;
        unit->setObjectName(QStringLiteral("unitLabel"));
        unit->setAlignment(Qt::AlignCenter);
        table->setCellWidget(i, ColUnit, unit);

        auto* spin = new QSpinBox;
        spin->setRange(0, 6);
        // Set before the handler is connected, so filling the table does not report a precision
        // change.
        spin->setValue(record.precision);
        auto* spinCell = new QWidget;
        auto* spinLayout = new QHBoxLayout(spinCell);
        spinLayout->setContentsMargins(4, 4, 4, 4);
        spinLayout->setSpacing(3);
        spinLayout->addWidget(spin);
        table->setCellWidget(i, ColPrecision, spinCell);
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, i](int value) {
            if (i >= m_mainSet.records.size())
                return;
            // Lets the next updateTableValues resize the header column of this channel, once the
            // label shows the new number of decimals.
            m_lastPrecisionRow = i;
            m_mainSet.records[i].precision = value;
            emit PrecisionTargetValueChanged(i, value);
        });
    }
    onCheckBoxStateChanged(0);
    // The widths are not fitted here; the next tick does it, after the labels have received their
    // values.
    m_layoutDirty = true;
}

// Can be called at any time and as often as needed; without a header table it does nothing. Cells
// that already have a label keep it and are only reset to the no-data text, so their colour stays
// as setChannelColor left it. New labels take the colour of their curve.
void FFTDAQView::buildHeaderTable()
{
    if (!m_headerTable)
        return;
    const int sensorType = viewSensorType();
    const ChannelInfos& infos = m_buffer->channelInfos();
    const int columns = std::min(m_buffer->channelCount(), m_mainSet.records.size());
    m_headerTable->setRowCount(1);
    m_headerTable->setColumnCount(columns);
    m_headerTable->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    QStringList labels;
    for (int i = 0; i < columns; ++i) {
        QString name = infos.channelName(i);
        UtilityHelper::translateAccelerationTexts(sensorType, name);
        QString title = tr("Max. Freq. ") + name;
        // The limit covers prefix and name together. A longer title is cut to 50 characters plus
        // three dots, and the unit is added afterwards so that the cut never removes it.
        if (title.size() > 50)
            title = title.left(50) + QStringLiteral("...");
        labels.append(title + QStringLiteral(" (Hz)"));
    }
    m_headerTable->setHorizontalHeaderLabels(labels);
    for (int i = 0; i < columns; ++i) {
        XJQtNumberLabel* label = headerLabel(i);
        if (!label) {
            label = new XJQtNumberLabel;
            label->setHorizontalAlignment(XJQtNumberLabel::CENTER);
            label->setHorizontalSpacing(2.0);
            if (m_mainSet.records.at(i).channel)
                label->setTextColor(m_mainSet.records.at(i).channel->lineColor());
            m_headerTable->setCellWidget(0, i, label);
        } else {
            UtilityHelper::setNoDataText(label);
        }
    }
    m_layoutDirty = true;
}

// A channel without a flag is hidden: two flags for four channels hide rows 2 and 3. The header is
// rebuilt once, with the last row.
void FFTDAQView::setChannelsVisible(const QVector<bool>& visible)
{
    const int n = std::min(m_mainSet.records.size(), m_buffer->channelCount());
    for (int i = 0; i < n; ++i)
        setChannelVisible(i, i < visible.size() && visible.at(i), i == n - 1);
}

// Applies the state to the curve and maxima in both sets and stores it in the records. The row's
// check box is not touched, so a caller other than its own handler has to update it. In a loop,
// pass rebuildHeader only for the last row; the header columns are shown or hidden on the next
// tick.
void FFTDAQView::setChannelVisible(int row, bool visible, bool rebuildHeader)
{
    if (row < 0 || row >= m_mainSet.records.size())
        return;
    for (PlotSet<FFTChannelData>* set : {&m_mainSet, &m_overviewSet}) {
        if (row >= set->records.size())
            continue;
        FFTChannelData& record = set->records[row];
        if (record.channel)
            record.channel->setVisible(visible);
        if (record.maximaChannel)
            record.maximaChannel->setVisible(visible);
        record.visible = visible;
    }
    if (rebuildHeader)
        buildHeaderTable();
    m_layoutDirty = true;
}

// Colours the curve, the maxima and the header label but saves nothing; the colour button's
// handler calls saveChannelColor for that. A row outside the main set is ignored, and a shorter
// overview set is allowed.
void FFTDAQView::setChannelColor(int row, const QColor& color)
{
    if (row < 0 || row >= m_mainSet.records.size())
        return;
    FFTChannelData& main = m_mainSet.records[row];
    if (main.channel)
        main.channel->setLineColor(color);
    if (main.marker)
        main.marker->setPointColor(color);
    if (main.maximaChannel)
        main.maximaChannel->setLineColor(color);
    if (row < m_overviewSet.records.size()) {
        FFTChannelData& overview = m_overviewSet.records[row];
        if (overview.channel)
            overview.channel->setLineColor(color);
        if (overview.maximaChannel)
            overview.maximaChannel->setLineColor(color);
    }
    if (XJQtNumberLabel* label = headerLabel(row))
        label->setTextColor(main.channel ? main.channel->lineColor() : color);
}

// Checked shows all channels, unchecked none, and the partial state the major signals only. If
// there are no major signals the partial state shows all, since the plot would otherwise be empty.
// With four channels of which only the first is major, it yields true, false, false, false.
void FFTDAQView::onCheckChannels(Qt::CheckState state)
{
    bool majors = false;
    for (int i = 0; i < m_channelInfos.channelCount(); ++i) {
        if (m_channelInfos.isMajorSignal(i)) {
            majors = true;
            break;
        }
    }
    const int rows = ui->tableChannelInfo->rowCount();
    QVector<bool> flags(rows, false);
    for (int row = 0; row < rows; ++row) {
        QCheckBox* box = rowCheckBox(row);
        if (!box)
            continue;
        bool shown = state == Qt::Checked;
        if (state == Qt::PartiallyChecked)
            shown = majors ? m_channelInfos.isMajorSignal(row) : true;
        // The rows are only collected here. Letting each check box fire would rebuild the header
        // per row, whereas setChannelsVisible does it once for all flags.
        const bool blocked = box->blockSignals(true);
        box->setChecked(shown);
        box->blockSignals(blocked);
        flags[row] = shown;
    }
    setChannelsVisible(flags);
    onCheckBoxStateChanged(0);
}

// Collapses the value range of each main record to zero height. The next refresh raises it to the
// minimum of 0.001, and the range then grows again with the spectra written after the reset.
void FFTDAQView::resetPlotYScale()
{
    for (FFTChannelData& record : m_mainSet.records) {
        record.boundingRect.setTop(0.0);
        record.boundingRect.setBottom(0.0);
    }
    ui->plotDaq->setScaling(XJQtPlot::AutoFit, XJQtPlot::COSY_0);
}
