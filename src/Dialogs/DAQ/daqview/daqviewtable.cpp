// The channel side of the time-series view: channel table, header table,
// visibility, colours, precision, mastering and the per-channel settings
// kept per sensor type.
#include "Dialogs/DAQ/daqview/daqview.h"

#include "Dialogs/DAQ/singlevaluewidget.h"

#include "Lumbrin/xjqtcolorbutton.h"
#include "Lumbrin/xjqtnumberlabel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

#include <cmath>

namespace {

QWidget* daqTableCell(QTableWidget* table, int row, int column)
{
    return table->cellWidget(row, column);
}

// Finds the first child of the wanted type inside a cell's container. A widget set directly as the
// cell is not found this way, which is why the number labels go through tableLabel instead. Null
// when the cell is empty.
template <class W>
W* daqCellChild(QTableWidget* table, int row, int column)
{
    QWidget* cell = daqTableCell(table, row, column);
    return cell ? cell->findChild<W*>() : nullptr;
}

// Wraps a control in a container with margins, since a bare cell widget would fill the whole cell.
// The caller hands the container to the table, which then owns it and its content.
QWidget* daqBoxedCell(QWidget* content, bool centred, int spacing = 3)
{
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(spacing);
    if (centred)
        layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(content);
    return cell;
}

XJQtNumberLabel* daqNewNumberLabel()
{
    auto* label = new XJQtNumberLabel;
    label->setHorizontalAlignment(XJQtNumberLabel::CENTER);
    label->setHorizontalSpacing(2.0);
    return label;
}

}  // namespace

// Works only for the columns whose label is itself the cell widget, current value to peak-to-peak.
// For the others, or an unbuilt cell, the cast yields null, and initializeSignalTable uses that to
// decide whether to create a label.
XJQtNumberLabel* DAQView::tableLabel(int row, int column) const
{
    return qobject_cast<XJQtNumberLabel*>(ui->tableChannelInfo->cellWidget(row, column));
}

XJQtNumberLabel* DAQView::headerLabel(int column) const
{
    return m_headerTable ? qobject_cast<XJQtNumberLabel*>(m_headerTable->cellWidget(0, column)) : nullptr;
}

// Name and number together, such as Force_2, keep two channels of the same name apart in the
// settings.
QString DAQView::channelKey(const PlotChannelData& record) const
{
    return record.name + QLatin1Char('_') + QString::number(record.channelNumber);
}

void DAQView::beginViewSettingsGroup(QSettings& settings)
{
    beginViewGroup(settings, QStringLiteral("DAQView"), m_buffer->channelInfos().name());
}

// Writes under the sensor type's group, so views of the same sensor type share these values. Line
// colours are not written here but in saveLineColor, when the user picks one.
void DAQView::saveChannelSettings()
{
    QSettings settings;
    beginSensorTypeGroup(settings);
    for (const PlotChannelData& record : m_mainSet.records) {
        const QString key = channelKey(record);
        settings.setValue(QStringLiteral("masterValue_%1").arg(key), record.masterValue);
        settings.setValue(QStringLiteral("masterCheckbox_%1").arg(key), record.masterState);
        settings.setValue(QStringLiteral("channelVisible_%1").arg(key), record.visible);
        // A stored precision belongs to the scaled channel of that name.
        if (!record.rawCounts)
            settings.setValue(QStringLiteral("precision_%1").arg(key), record.precision);
        // Font sizes are stored in units of seven: size 21 is written as 3.0, and
        // loadChannelSettings multiplies by 7 and rounds to get 21 back.
        settings.setValue(QStringLiteral("fontSize_%1").arg(key), double(record.fontSize) / 7.0);
    }
}

// Fills the main records from the settings, copies visibility to the overview records, then
// derives the colours of the intermediate channels from those of their base channels. The last k
// rows are the intermediate ones, grouped by stage.
void DAQView::loadChannelSettings()
{
    QSettings settings;
    beginSensorTypeGroup(settings);
    const int n = m_mainSet.records.size();
    const int k = m_channelInfos.intermediateChannelCount();
    const int stages = m_channelInfos.intermediateStageCount();
    QVector<QColor> baseColors;
    for (int i = 0; i < n; ++i) {
        PlotChannelData& record = m_mainSet.records[i];
        QString key = channelKey(record);
        // The visibility entry decides the key for all of this channel's values: if it is missing
        // under name and number, everything is read under the plain name.
        if (!settings.contains(QStringLiteral("channelVisible_%1").arg(key)))
            key = record.name;
        const QColor current = record.channel ? record.channel->lineColor() : QColor(Qt::black);
        const QVariant stored = settings.value(QStringLiteral("lineColor_%1").arg(key), current);
        QColor color = stored.value<QColor>();
        if (!stored.canConvert<QColor>())
            color = QColor();
        const bool major = m_channelInfos.isMajorSignal(i);
        // A major signal ahead of the intermediate rows is a base channel. Its full colour is
        // remembered before the curve itself is made 40 percent opaque, so the stages below start
        // from the undimmed colour.
        if (major && k != 0 && i < n - k) {
            baseColors.append(color);
            color.setAlphaF(0.4);
        }
        if (record.channel)
            record.channel->setLineColor(color);
        record.masterValue = settings.value(QStringLiteral("masterValue_%1").arg(key), 0.0).toDouble();
        record.masterState = settings.value(QStringLiteral("masterCheckbox_%1").arg(key), 0).toInt();
        // Without a stored choice only major signals start visible.
        record.visible = settings.value(QStringLiteral("channelVisible_%1").arg(key), major).toBool();
        record.precision =
            record.rawCounts
                ? defaultPrecision(record)
                : settings.value(QStringLiteral("precision_%1").arg(key), defaultPrecision(record)).toInt();
        record.fontSize =
            int(std::lround(settings.value(QStringLiteral("fontSize_%1").arg(key), 3.0).toDouble() * 7.0));
        if (i < m_overviewSet.records.size())
            m_overviewSet.records[i].visible = record.visible;
    }
    const int baseCount = baseColors.size();
    for (int g = 0; g < stages; ++g) {
        for (int j = 0; j < baseCount; ++j) {
            // Stage by stage, each with one row per base colour. With n = 9, k = 6 and three base
            // colours, stage 0 fills rows 3 to 5 and stage 1 rows 6 to 8. Rows out of range or
            // without a curve are passed over.
            const int index = baseCount * g + j + (n - k);
            if (index < 0 || index >= n || !m_mainSet.records.at(index).channel)
                continue;
            const QColor base = baseColors.at(j);
            int h = 0;
            int s = 0;
            int v = 0;
            base.getHsv(&h, &s, &v);
            // Later stages are more opaque and darker. With two stages alpha is 179 for the first
            // and 255 for the second; a base value of 200 drops by 25 per stage, to 175 and then
            // 150. The minimum guards against ceil going past 255.
            const int alpha = std::min(255, int(std::ceil(((g + 1) * 0.6 / double(stages) + 0.4) * 255.0)));
            QColor shade = QColor::fromHsv(h, s, v - (g + 1) * (v / 8), alpha);
            m_mainSet.records[index].channel->setLineColor(shade);
        }
    }
}

void DAQView::saveLineColor(int row, int channelNumber)
{
    XJQtBufferedChannel* curve = channel(row);
    if (!curve)
        return;
    QSettings settings;
    beginSensorTypeGroup(settings);
    QColor color = curve->lineColor();
    // Stored opaque, because the curve may carry the reduced alpha that loadChannelSettings gives
    // base channels. That dimming is applied afresh on every load and must not end up in the
    // stored colour.
    color.setAlpha(255);
    settings.setValue(
        QStringLiteral("lineColor_%1").arg(curve->objectName() + QLatin1Char('_') + QString::number(channelNumber)),
        color);
}

// The order of the tests matters: raw counts get 0 decimals whatever their unit. After that
// temperatures get 1, state and counter signals 0 and everything else 3. "State" may stand
// anywhere in the name, while "Counter" must be the whole name.
int DAQView::defaultPrecision(const PlotChannelData& record)
{
    if (record.rawCounts)
        return 0;
    if (record.unit == QStringLiteral("°C") || record.unit == QStringLiteral("°F") ||
        record.unit == QStringLiteral("K"))
        return 1;
    if (record.name.contains(QStringLiteral("State")) || record.name == QStringLiteral("Counter"))
        return 0;
    return 3;
}

// Builds the check box and target spin box of one row and ties them to the mastering signals. The
// record holds the target in the unfactored unit and the spin box shows it times the unit factor:
// 0.5 with a factor of 1000 appears as 500. Values are set before the connections are made, so
// filling the cell does not trigger its own handlers.
void DAQView::setupMasteringCell(int row)
{
    auto* box = new QCheckBox;
    box->setTristate(true);
    auto* spin = new QDoubleSpinBox;
    spin->setRange(-1e9, 1e9);
    QWidget* cell = daqBoxedCell(box, true);
    cell->layout()->addWidget(spin);
    ui->tableChannelInfo->setCellWidget(row, ColMastering, cell);
    PlotChannelData& record = m_mainSet.records[row];
    box->setCheckState(record.masterState != 0 ? Qt::Checked : Qt::Unchecked);
    spin->setVisible(box->checkState() != Qt::Unchecked);
    // Decimals come before the value, since the spin box rounds what it is given to the decimals
    // it has at that moment.
    spin->setDecimals(record.precision);
    spin->setValue(unitFactor(row, nullptr) * record.masterValue);
    bool known = false;
    unitFactor(row, &known);
    // The handlers are not connected yet, so the restored target is announced by hand, and only
    // when the unit factor is known.
    if (known)
        emit masterTargetValueChanged(row, record.masterValue);

    connect(box, &QCheckBox::stateChanged, this, [this, row, box, spin](int) {
        emit masteringEnableToggled(row);
        bool known = false;
        const double f = unitFactor(row, &known);
        // On entering the partial state the stored target is put back into the spin box. The
        // explicit emit is still needed, because setValue stays silent when the number does not
        // change.
        if (!spin->isHidden() && box->checkState() == Qt::PartiallyChecked && known && row < m_mainSet.records.size()) {
            spin->setValue(m_mainSet.records.at(row).masterValue * f);
            emit masterTargetValueChanged(row, m_mainSet.records.at(row).masterValue);
        }
    });
    connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this, row](double v) {
        bool known = false;
        const double f = unitFactor(row, &known);
        // Listeners get the target in the record's unit, so the factor is divided out again: 500
        // shown with a factor of 1000 is sent as 0.5.
        if (known)
            emit masterTargetValueChanged(row, v / f);
    });
    // The box is the context object, so the connection ends with it. Without that, the lambda
    // would keep using the captured box and spin pointers after the cell is gone.
    connect(this, &DAQView::applyMastering, box,
            [this, row, box, spin](QVector<SignalMasteringFilter::MasteringSettings> settings) {
                if (row >= settings.size()) {
                    qCWarning(lcDAQView) << "DAQView::applyMastering called for invalid signalIndex!";
                    return;
                }
                if (row >= m_mainSet.records.size())
                    return;
                PlotChannelData& record = m_mainSet.records[row];
                const int st = settings.at(row).state;
                const double f = unitFactor(row, nullptr);
                // Sets masterState to the check state to display: 1 is partial, 2 is checked.
                // States 1 and 3 also take the target from the spin box, and a zero factor leaves
                // the old target in place. An unlisted state keeps the record's check state.
                switch (st) {
                case 0:
                    record.masterState = 0;
                    break;
                case 1:
                    record.masterState = 1;
                    if (f != 0.0)
                        record.masterValue = spin->value() / f;
                    break;
                case 2:
                case 6:
                case 7:
                    record.masterState = 1;
                    break;
                case 3:
                    record.masterState = 2;
                    if (f != 0.0)
                        record.masterValue = spin->value() / f;
                    break;
                default:
                    break;
                }
                // Blocked so that showing the applied state does not run the stateChanged handler
                // and emit masteringEnableToggled again.
                const bool blocked = box->blockSignals(true);
                box->setCheckState(Qt::CheckState(record.masterState));
                box->blockSignals(blocked);
                spin->setVisible((st & 1) != 0);
                // From here the record no longer holds the displayed check state but only bit 1 of
                // the applied state. State 3 shows a checked box and the spin box and leaves 2;
                // state 1 shows a partial box and the spin box and leaves 0.
                record.masterState = (st & 2) != 0 ? 2 : 0;
            });
    connect(this, &DAQView::resetMastering, box, [this, row, box, spin] {
        const bool blocked = box->blockSignals(true);
        box->setCheckState(Qt::Unchecked);
        box->blockSignals(blocked);
        spin->hide();
        // Blocked as well, otherwise the zero would go out as a new mastering target.
        const bool spinBlocked = spin->blockSignals(true);
        spin->setValue(0.0);
        spin->blockSignals(spinBlocked);
        if (row < m_mainSet.records.size()) {
            m_mainSet.records[row].masterValue = 0.0;
            m_mainSet.records[row].masterState = 0;
        }
    });
}

// Can be run repeatedly. A missing cell is created and connected, while an existing one is only
// brought up to date, so handlers are not connected twice. The handlers capture the row index, so
// a row must keep standing for the same channel position.
void DAQView::initializeSignalTable(bool clear)
{
    QTableWidget* table = ui->tableChannelInfo;
    if (clear)
        table->clear();
    const QStringList headers = {tr("$Name$"),    tr("$Color$"),    tr("Font size"),      tr("$Currentvalue$"),
                                 tr("$Min$"),     tr("$Max$"),      tr("$Peak-to-peak$"), tr("$Mastering$"),
                                 tr("$SI-unit$"), tr("$Precision$")};
    table->setColumnCount(ColumnCount);
    // Set on every run because clear() drops the header texts too, and so that a new language
    // takes effect.
    table->setHorizontalHeaderLabels(headers);
    // The smaller count bounds the rows, which lets the loop index the overview records without a
    // check of its own.
    const int rows = std::min(m_overviewSet.records.size(), m_buffer->channelCount());
    table->setRowCount(rows);
    table->setColumnHidden(ColFontSize, !m_singleValueMode);
    m_header->setSectionsClickable(false);
    m_header->setSectionsMovable(false);
    m_header->setHighlightSections(false);
    const int sensorType = viewSensorType();
    const bool groups = m_sensor && m_sensor->sensorInstance() && m_sensor->sensorInstance()->includesAdditionalInfo();

    for (int i = 0; i < rows && i < m_mainSet.records.size(); ++i) {
        QString name = m_buffer->channelInfos().channelName(i);
        UtilityHelper::translateAccelerationTexts(sensorType, name);
        PlotChannelData& record = m_mainSet.records[i];
        record.name = name;
        if (record.channel) {
            record.channel->setLineColor(record.channel->lineColor());
            if (m_overviewSet.records.at(i).channel)
                m_overviewSet.records.at(i).channel->setLineColor(record.channel->lineColor());
        }

        if (!table->cellWidget(i, ColName)) {
            auto* cell = new QWidget;
            auto* layout = new QHBoxLayout(cell);
            layout->setObjectName(QStringLiteral("channelNameLayout"));
            layout->setContentsMargins(8, 0, 0, 0);
            layout->setAlignment(Qt::AlignLeft);
            auto* box = new QCheckBox(name);
            box->setObjectName(QStringLiteral("cbChannelVisible"));
            // Checked before it is connected, so building the row does not count as a click by the
            // user.
            box->setChecked(record.visible);
            layout->addWidget(box);
            table->setCellWidget(i, ColName, cell);
            connectChannelCheckBox(box);
            connect(box, &QAbstractButton::toggled, this, [this, i](bool checked) {
                // A single click is a complete change, hence last = true: axis mode and header
                // columns follow at once. The page of single values is rebuilt after that, as it
                // reads the new visibility from the records.
                setChannelVisible(i, checked, true);
                if (i < m_mainSet.records.size() && m_mainSet.records.at(i).channel)
                    updateAxisPrecision(i, -1, m_mainSet.records.at(i).channel->cosyY());
                rebuildSingleValuePage(false);
            });
            // In sensors with groups, code 65535 marks the head row of a group and gets the expand
            // button. Other non-zero codes are members, indented and hidden until the head is
            // expanded; code 0 belongs to no group.
            if (groups && record.signalCode == 65535) {
                auto* expand = new QPushButton;
                expand->setCheckable(true);
                QIcon icon;
                icon.addFile(QStringLiteral(":/icons/Tabbar_down.svg"), QSize(), QIcon::Active, QIcon::Off);
                icon.addFile(QStringLiteral(":/icons/Tabbar_up.svg"), QSize(), QIcon::Active, QIcon::On);
                expand->setIcon(icon);
                layout->addStretch();
                layout->addWidget(expand);
                connect(expand, &QAbstractButton::toggled, this, [this, i](bool on) {
                    // Walks down to the next head or ungrouped row. For codes 65535, 1, 2, 0 the
                    // button on the first row switches the two rows after it and stops at the
                    // fourth.
                    for (int row = i + 1; row < m_mainSet.records.size(); ++row) {
                        const int code = m_mainSet.records.at(row).signalCode;
                        if (code == 0 || code == 65535)
                            break;
                        ui->tableChannelInfo->setRowHidden(row, !on);
                    }
                    // Rows just shown can need wider columns than those visible before.
                    fitTableColumns();
                });
            } else if (groups && record.signalCode != 0) {
                layout->setContentsMargins(32, 0, 0, 0);
                table->setRowHidden(i, true);
            }
        } else if (QCheckBox* box = rowCheckBox(i)) {
            // With signals blocked the toggled handler does not run for each row, so the
            // visibility is written to both curves and the overview record directly below.
            const bool blocked = box->blockSignals(true);
            box->setChecked(record.visible);
            box->blockSignals(blocked);
            if (record.channel)
                record.channel->setVisible(record.visible);
            if (m_overviewSet.records.at(i).channel)
                m_overviewSet.records.at(i).channel->setVisible(record.visible);
            m_overviewSet.records[i].visible = record.visible;
            if (m_frozen)
                refreshOverview();
            m_layoutDirty = true;
            box->setText(name);
        }

        auto* colorButton = daqCellChild<XJQtColorButton>(table, i, ColColor);
        if (!colorButton) {
            colorButton = new XJQtColorButton;
            colorButton->setObjectName(QStringLiteral("colorButtonName"));
            colorButton->setMaximumSize(20, 20);
            auto* cell = new QWidget;
            auto* layout = new QHBoxLayout(cell);
            layout->setObjectName(QStringLiteral("btnColorLytName"));
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(colorButton, 0, Qt::AlignCenter);
            table->setCellWidget(i, ColColor, cell);
            connect(colorButton, &XJQtColorButton::colorChanged, this, [this, i](const QColor& color) {
                setChannelColor(i, color);
                if (i < m_mainSet.records.size())
                    saveLineColor(i, m_mainSet.records.at(i).channelNumber);
            });
        }
        if (record.channel) {
            // A programmatic colour must not reach the colorChanged handler, which would store it
            // as the user's choice.
            const bool blocked = colorButton->blockSignals(true);
            colorButton->setColor(record.channel->lineColor());
            colorButton->blockSignals(blocked);
        }

        if (!table->cellWidget(i, ColFontSize)) {
            auto* spin = new QSpinBox;
            spin->setRange(1, 210);
            spin->setSingleStep(1);
            spin->setValue(record.fontSize);
            table->setCellWidget(i, ColFontSize, daqBoxedCell(spin, true));
            connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, i](int size) {
                if (i < m_mainSet.records.size())
                    m_mainSet.records[i].fontSize = size;
                // Channels without a display on the single-value page match nothing here; their
                // size waits in the record until the page is rebuilt.
                for (SingleValueWidget* display : m_singleValueWidgets) {
                    if (display->channelIndex() == i)
                        display->setFontSize(size);
                }
            });
        }

        // Runs over the enum values, so the columns from ColCurrent to ColPeakToPeak must stay
        // adjacent. Labels that already exist lose their old reading and show the no-data text.
        for (int column = ColCurrent; column <= ColPeakToPeak; ++column) {
            if (XJQtNumberLabel* label = tableLabel(i, column))
                UtilityHelper::setNoDataText(label);
            else
                table->setCellWidget(i, column, daqNewNumberLabel());
        }

        // Must come before the precision cell, which looks up this cell's spin box to set its
        // decimals.
        if (!table->cellWidget(i, ColMastering))
            setupMasteringCell(i);

        if (!table->cellWidget(i, ColUnit)) {
            auto* unit = new QLabel;
            unit->setObjectName(QStringLiteral("unitLabel"));
            unit->setAlignment(Qt::AlignCenter);
            table->setCellWidget(i, ColUnit, unit);
        }

        if (!table->cellWidget(i, ColPrecision)) {
            auto* spin = new QSpinBox;
            spin->setRange(0, 12);
            spin->setValue(record.precision);
            auto* cell = daqBoxedCell(spin, false);
            table->setCellWidget(i, ColPrecision, cell);
            connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
                    [this, i](int value) { setPrecision(i, value); });
            m_lastPrecisionRow = i;
            if (auto* masterSpin = daqCellChild<QDoubleSpinBox>(table, i, ColMastering))
                masterSpin->setDecimals(record.precision);
            // The spin box got its value before it was connected, so the starting precision is
            // announced here. A row without a curve counts as belonging to the first coordinate
            // system.
            emit PrecisionTargetValueChanged(i, record.precision,
                                             record.channel ? record.channel->cosyY() : XJQtPlot::COSY_0);
            m_layoutDirty = true;
        }
    }
    fitTableColumns();
    // The boxes were set while blocked or not yet connected, so this handler is called once by
    // hand for the whole table.
    onCheckBoxStateChanged(0);
}

// Creates one column per buffer channel and leaves them all hidden; updateHeaderColumns then shows
// those of visible channels. Column numbers therefore equal channel rows, which headerLabel relies
// on. Existing labels are kept and reset to the no-data text.
void DAQView::buildHeaderTable()
{
    if (!m_headerTable)
        return;
    const int sensorType = viewSensorType();
    const ChannelInfos& infos = m_buffer->channelInfos();
    const int columns = m_buffer->channelCount();
    m_headerTable->setRowCount(1);
    m_headerTable->setColumnCount(columns);
    m_headerTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_headerTable->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    QStringList labels;
    for (int i = 0; i < columns; ++i) {
        QString name = infos.channelName(i);
        UtilityHelper::translateAccelerationTexts(sensorType, name);
        // Only the name is cut: 60 characters become 50 plus three dots, and the unit is added
        // afterwards so that it stays readable.
        if (name.size() > 50)
            name = name.left(50) + QStringLiteral("...");
        QString unit = infos.channelUnitText(i);
        UtilityHelper::translateAccelerationTexts(sensorType, unit);
        if (!unit.isEmpty())
            name += QStringLiteral(" (%1)").arg(unit);
        labels.append(name);
    }
    m_headerTable->setHorizontalHeaderLabels(labels);
    for (int i = 0; i < columns; ++i) {
        m_headerTable->setColumnHidden(i, true);
        XJQtNumberLabel* label = headerLabel(i);
        if (!label) {
            label = new XJQtNumberLabel;
            label->setHorizontalAlignment(XJQtNumberLabel::CENTER);
            m_headerTable->setCellWidget(0, i, label);
        } else {
            UtilityHelper::setNoDataText(label);
        }
        if (i < m_mainSet.records.size() && m_mainSet.records.at(i).channel &&
            label->getTextColor() != m_mainSet.records.at(i).channel->lineColor())
            label->setTextColor(m_mainSet.records.at(i).channel->lineColor());
    }
    m_layoutDirty = true;
}

void DAQView::updateHeaderColumns()
{
    if (!m_headerTable)
        return;
    // A differing column count means the channels have changed since the table was built, so it is
    // rebuilt before the flags are applied.
    if (m_headerTable->columnCount() != m_mainSet.records.size())
        buildHeaderTable();
    for (int i = 0; i < m_headerTable->columnCount(); ++i) {
        // A column without a record counts as not visible and stays hidden.
        const bool visible = i < m_mainSet.records.size() && m_mainSet.records.at(i).visible;
        m_headerTable->setColumnHidden(i, !visible);
        if (visible)
            m_headerTable->resizeColumnToContents(i);
    }
}

// Sizes the shown columns to their contents, then spreads the spare width over all but the last,
// which stretches to the edge. With a width of 905, contents of 600 and seven shown columns, six
// gain 305 / 6 = 50 each and the last takes the remaining 5.
void DAQView::fitTableColumns()
{
    QTableWidget* table = ui->tableChannelInfo;
    const int columns = table->columnCount();
    if (columns < 2)
        return;
    QHeaderView* header = table->horizontalHeader();
    const int width = table->viewport()->width();
    // Measures the width the last column needs for its contents; the final check compares against
    // it.
    header->setSectionResizeMode(columns - 1, QHeaderView::ResizeToContents);
    const int lastWidth = header->sectionSize(columns - 1);
    int sum = 0;
    int shown = 0;
    for (int c = 0; c < columns; ++c) {
        if (table->isColumnHidden(c))
            continue;
        table->resizeColumnToContents(c);
        sum += header->sectionSize(c);
        ++shown;
    }
    // With fewer than two shown columns there is nothing to share, and the division below would be
    // by zero.
    if (shown < 2)
        return;
    // Hidden columns take no share of the spare room; a narrow table scrolls
    // rather than cutting the columns below their contents.
    const int spare = std::max(0, (width - sum) / (shown - 1));
    for (int c = 0; c < columns - 1; ++c) {
        if (!table->isColumnHidden(c))
            header->resizeSection(c, header->sectionSize(c) + spare);
    }
    header->setSectionResizeMode(columns - 1, QHeaderView::Stretch);
    // Stretching can also shrink: in a table narrower than its contents the last column would be
    // squeezed, so it goes back to its content width.
    if (header->sectionSize(columns - 1) < lastWidth)
        header->setSectionResizeMode(columns - 1, QHeaderView::ResizeToContents);
}

// Applies one state to all rows. Checked shows everything and unchecked nothing; partial shows the
// major signals, or everything when the sensor has none, so that it does not leave an empty plot.
void DAQView::onCheckChannels(Qt::CheckState state)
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
        bool shown = false;
        if (state == Qt::Checked)
            shown = true;
        else if (state == Qt::PartiallyChecked)
            shown = majors ? m_channelInfos.isMajorSignal(row) : true;
        // Blocked so that the per-row toggled handler, with its axis, header and page updates,
        // does not run for each box. The flags are applied together afterwards.
        const bool blocked = box->blockSignals(true);
        box->setChecked(shown);
        box->blockSignals(blocked);
        flags[row] = shown;
    }
    setChannelsVisible(flags);
    onCheckBoxStateChanged(0);
}

// Applies a whole set of flags. Rows beyond the end of the list are hidden, so a short list is
// allowed and an empty one hides everything.
void DAQView::setChannelsVisible(const QVector<bool>& visible)
{
    const int n = std::min(m_overviewSet.records.size(), m_buffer->channelCount());
    if (n < 1)
        return;
    // Only the final row passes last = true, so axis mode and header columns are worked out once,
    // after all flags are in place.
    for (int i = 0; i < n; ++i)
        setChannelVisible(i, i < visible.size() && visible.at(i), i == n - 1);
    // Unless the precision is fixed, each axis takes the finest precision among its visible
    // channels. Channels with 3 and 1 decimals on the left and 0 on the right give 3 and 0; an
    // axis without visible channels gets 0.
    if (!m_fixedAxisPrecision) {
        int left = 0;
        int right = 0;
        for (const PlotChannelData& record : m_mainSet.records) {
            if (!record.visible || !record.channel)
                continue;
            if (record.channel->cosyY() == XJQtPlot::COSY_0)
                left = std::max(left, record.precision);
            else
                right = std::max(right, record.precision);
        }
        ui->plotAxisY->setPrecision(left);
        ui->plotAxisYRight->setPrecision(right);
    }
    rebuildSingleValuePage(false);
}

// Keeps the curve, the main record and the overview in step for one row. Rows out of range are
// ignored. A caller changing several rows sets last only on the final one, since axis mode and
// header columns depend on the complete set.
void DAQView::setChannelVisible(int row, bool visible, bool last)
{
    if (row < 0 || row >= m_mainSet.records.size())
        return;
    PlotChannelData& main = m_mainSet.records[row];
    if (main.channel)
        main.channel->setVisible(visible);
    main.visible = visible;
    if (row < m_overviewSet.records.size()) {
        if (m_overviewSet.records[row].channel)
            m_overviewSet.records[row].channel->setVisible(visible);
        m_overviewSet.records[row].visible = visible;
    }
    if (last) {
        applyAxisMode();
        updateHeaderColumns();
    }
    // In the frozen state the overview is redrawn right here, so the change shows immediately.
    if (m_frozen)
        refreshOverview();
    m_layoutDirty = true;
}

// Carries a new colour to all places that show the channel: curve, marker, overview curve, header
// label and large display. It does not store the colour; the colour button's handler calls
// saveLineColor for that.
void DAQView::setChannelColor(int row, const QColor& color)
{
    if (row < 0 || row >= m_mainSet.records.size())
        return;
    PlotChannelData& main = m_mainSet.records[row];
    if (main.channel)
        main.channel->setLineColor(color);
    if (main.marker)
        main.marker->setPointColor(color);
    if (row < m_overviewSet.records.size() && m_overviewSet.records[row].channel)
        m_overviewSet.records[row].channel->setLineColor(color);
    if (XJQtNumberLabel* label = headerLabel(row))
        label->setTextColor(main.channel ? main.channel->lineColor() : color);
    for (SingleValueWidget* display : m_singleValueWidgets) {
        if (display->channelIndex() == row)
            display->setTextColor(color);
    }
}

// Takes over a new precision for the row: the record, the decimals of the mastering spin box and,
// through the signal, listeners that need the channel and its axis. The signal goes out last, so a
// listener reading the record already finds the new value.
void DAQView::setPrecision(int row, int precision)
{
    if (row < 0 || row >= m_mainSet.records.size())
        return;
    m_lastPrecisionRow = row;
    m_mainSet.records[row].precision = precision;
    if (auto* spin = daqCellChild<QDoubleSpinBox>(ui->tableChannelInfo, row, ColMastering))
        spin->setDecimals(precision);
    const PlotChannelData& record = m_mainSet.records.at(row);
    emit PrecisionTargetValueChanged(row, precision, record.channel ? record.channel->cosyY() : XJQtPlot::COSY_0);
}
