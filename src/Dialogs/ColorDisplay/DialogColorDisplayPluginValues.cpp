/*
 * Turns incoming samples into table rows, color view cursors and tool tip texts. A sample enters
 * through writeSample, which branches on the sensor's base type: the table is refreshed first,
 * because the color views then look up the checked row to learn which three values to draw and in
 * which color space. The table's check boxes act as an exclusive choice kept in m_checkedRow,
 * except in the BKT view, where the boxes are checked and locked. Sample values are addressed by
 * channel index, so the channel infos and the sample must describe the same layout, and each
 * access is bounded by the smaller of valueCount and values.size(). The view mode methods at the
 * end change the selection through the same check boxes, so a change there redraws from the stored
 * last sample unless signals are blocked.
 */
#include "Dialogs/ColorDisplay/DialogColorDisplayPlugin.h"

#include "Dialogs/BKT5/BKTControlDisplay.h"

#include "General/DriverCall.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/SensorInstance.h"

#include "Chromaly/xjqtciexychromaticitydiagram.h"
#include "Chromaly/xjqtcolordreitafelplot.h"
#include "Chromaly/xjqtcolorrectangle.h"
#include "Chromaly/xjqtcolorwheel.h"
#include "Lumbrin/xjqtgroupboxcombo.h"
#include "Lumbrin/xjqtnumberlabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>

#include <array>

namespace {

// A threshold, not an exact marker: isInvalid also treats lower values as invalid.
constexpr double kInvalidValue = -1e10;
// Sizes the lookup array in updateBKTChannelDisplay and caps the number of channels drawn there,
// so the two must stay tied to this one constant.
constexpr int kBKTChannels = 28;

bool isInvalid(double value)
{
    return value <= kInvalidValue;
}

// The blank before the parenthesis stays: "Transformed color (L*a*b*)" gives "Transformed color ".
// namesChannelOf relies on this, since a selection ending in a blank needs no further check of the
// next character.
QString cutBeforeParenthesis(const QString& text)
{
    const int at = text.indexOf(QLatin1Char('('));
    return at >= 0 ? text.left(at) : text;
}

// The selection is a row's name without its axis text. A name that goes on
// right after it with more than a blank belongs to another row ("Color
// L*a*b*99" to "Color L*a*b*99", not to "Color L*a*b*").
bool namesChannelOf(const QString& channel, const QString& selection)
{
    int at = channel.indexOf(selection);
    while (at >= 0) {
        const int end = at + selection.size();
        if (selection.endsWith(QLatin1Char(' ')) || end >= channel.size() || channel.at(end) == QLatin1Char(' '))
            return true;
        // An occurrence that runs on into a longer word does not settle the matter, so the search
        // goes on one character further for a later one.
        at = channel.indexOf(selection, at + 1);
    }
    return false;
}

// updateSignalLevel picks one of these two styles for the tool tips of the color views.
const QString kOverdrivenStyle =
    QStringLiteral("QLabel { background-color: #d50000;  padding: 3px; border: 1px solid black; color: #ffffff}");
const QString kNormalStyle =
    QStringLiteral("QLabel { background-color: #ffffff;  padding: 3px; border: 1px solid black; color: #5b5b5b}");

}  // namespace

void DialogColorDisplayPlugin::writeSample(const SignalSample& sample)
{
    // Stored even while inactive, because checkStateChanged redraws from this sample without
    // waiting for the next one.
    m_lastSample = sample;
    if (!m_active)
        return;
    switch (baseType()) {
    case 35:
        // Must be set before updateValueTable, which reads the member as well as its argument.
        // checkStateChanged later passes the member on too.
        m_isEZH = true;
        updateValueTable(true, sample);
        updateColorValues(true, sample);
        break;
    case 53:
        m_isEZH = false;
        updateValueTable(false, sample);
        // Runs before the color update so that the overdriven flag and the tool tip style already
        // belong to this sample when the views get its values.
        updateSignalLevel(sample);
        updateColorValues(false, sample);
        break;
    case 61:
        m_isEZH = false;
        updateValueTable(false, sample);
        // The table is filled in both cases; the BKT view replaces just the color views, which
        // need one checked row, with a display of all channels at once.
        if (currentViewId() == BKTView)
            updateBKTChannelDisplay(sample);
        else
            updateColorValues(false, sample);
        break;
    default:
        break;
    }
}

void DialogColorDisplayPlugin::showCursors(bool withPlot)
{
    ui->xjqtCieDiagram->showCursor();
    if (withPlot)
        ui->xjqtColorDreitafelPlot->showCursor();
    ui->xjqtColorRectangle->showCursor();
    ui->xjqtColorWheel->showCursor();
}

void DialogColorDisplayPlugin::hideCursors(bool withPlot)
{
    ui->xjqtCieDiagram->hideCursor();
    if (withPlot)
        ui->xjqtColorDreitafelPlot->hideCursor();
    ui->xjqtColorRectangle->hideCursor();
    ui->xjqtColorWheel->hideCursor();
}

// Feeds the checked row's three values to the color views. Also called by checkStateChanged with
// the stored sample, so it must cope with a sample that holds no values.
void DialogColorDisplayPlugin::updateColorValues(bool isEZH, const SignalSample& sample)
{
    const int valueChannels = qMin(m_channelInfos.valueChannelCount(), int(sample.valueCount));
    for (int i = 0; i < valueChannels && i < sample.values.size(); ++i) {
        // One invalid value in the checked range hides the cursors, even if it is not among the
        // selected three. Returning here leaves m_rowSelectionChanged set, so a pending color
        // space change is applied with the next sample that passes.
        if (isInvalid(sample.values[i])) {
            hideCursors(true);
            return;
        }
    }
    int first = -1;
    int second = -1;
    int third = -1;
    // More than a lookup: the call also passes the row's precision to the plot and may show or
    // hide the cursors.
    m_shownColorSpace = colorSpaceOfCheckedRow(isEZH, first, second, third);
    // The input color space is handed over once per selection change, not with each sample, and
    // before setColorValues so that the new numbers are read in the new space.
    if (m_rowSelectionChanged) {
        m_rowSelectionChanged = false;
        ui->xjqtCieDiagram->setInputColorSpace(m_shownColorSpace);
        ui->xjqtColorRectangle->setInputColorSpace(m_shownColorSpace);
        ui->xjqtColorWheel->setInputColorSpace(m_shownColorSpace);
    }
    const int available = qMin(int(sample.valueCount), int(sample.values.size()));
    // An index of -1 means that no row is checked or that fewer than three channels matched it.
    // The views then keep their former values.
    if (first < 0 || second < 0 || third < 0 || first >= available || second >= available || third >= available)
        return;
    double values[3] = {sample.values[first], sample.values[second], sample.values[third]};
    if (baseType() == 53 && m_shownColorSpace == XJQtColorWidgetBase::RGB) {
        // For this base type the RGB values are scaled before display, so 0.5 is passed on as
        // 127.5. The copy in values is changed, not the sample.
        for (double& value : values)
            value *= 255.0;
    }
    for (XJQtColorWidgetBase* view : {static_cast<XJQtColorWidgetBase*>(ui->xjqtCieDiagram),
                                      static_cast<XJQtColorWidgetBase*>(ui->xjqtColorDreitafelPlot),
                                      static_cast<XJQtColorWidgetBase*>(ui->xjqtColorRectangle),
                                      static_cast<XJQtColorWidgetBase*>(ui->xjqtColorWheel)})
        view->setColorValues(values[0], values[1], values[2]);
    showCursors(true);
}

// Finds the first checked row, writes the indices of the first three channels that match its name,
// and returns the color space to draw them in. With no checked row the indices stay -1 and LAB is
// a mere placeholder, as the caller stops on the negative index.
XJQtColorWidgetBase::COLOR_SPACE DialogColorDisplayPlugin::colorSpaceOfCheckedRow(bool isEZH, int& first, int& second,
                                                                                  int& third)
{
    first = second = third = -1;
    QTableWidget* table = ui->tableChannelInfo;
    int checked = -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        QCheckBox* box = rowCheckBox(row);
        if (box && box->isChecked()) {
            checked = row;
            break;
        }
    }
    QString selection;
    if (checked >= 0) {
        selection = cutBeforeParenthesis(rowCheckBox(checked)->text());
        if (QWidget* cell = table->cellWidget(checked, 4)) {
            if (auto* spin = cell->findChild<QSpinBox*>(QStringLiteral("SpinBox"))) {
                // The row's spin box sets the plot's precision too; it is passed on just when it
                // differs from what the plot already has.
                if (spin->value() != ui->xjqtColorDreitafelPlot->getPosPrecision())
                    ui->xjqtColorDreitafelPlot->setPosPrecision(spin->value());
            }
        }
        int* const targets[] = {&first, &second, &third};
        int found = 0;
        for (int i = 0; i < m_channelInfos.channelCount() && found < 3; ++i) {
            // Both sides are cut at the parenthesis, because the row carries the joined axis text
            // "(L*a*b*)" while a channel carries its own, such as "(a*)".
            if (namesChannelOf(cutBeforeParenthesis(m_channelInfos.channelName(i)), selection))
                *targets[found++] = i;
        }
    }
    if (checked < 0) {
        hideCursors(true);
        m_cursorsShown = false;
        return XJQtColorWidgetBase::LAB;
    }
    // m_cursorsShown limits this to the change from no selection to a selection. It does not track
    // the hiding done for invalid values; updateColorValues shows the cursors again itself.
    if (!m_cursorsShown) {
        showCursors(true);
        m_cursorsShown = true;
    }
    if (baseType() == 61)
        return m_colorSpace;
    if (isEZH && !selection.isEmpty()) {
        // Order matters, since the test is a substring search: the names ending in 99 must come
        // before their shorter forms, or "Color L*a*b*99" would be taken for "Color L*a*b*". The
        // names hold a degree sign, hence the UTF-8 conversion below.
        static const std::pair<const char*, XJQtColorWidgetBase::COLOR_SPACE> ezhSpaces[] = {
            {"Color XYZ", XJQtColorWidgetBase::XYZ},        {"Color RGB", XJQtColorWidgetBase::RGB},
            {"Color L*a*b*99", XJQtColorWidgetBase::LAB99}, {"Color L*C*h°99", XJQtColorWidgetBase::LCh99},
            {"Color L*a*b*", XJQtColorWidgetBase::LAB},     {"Color L*u*v*", XJQtColorWidgetBase::Luv},
            {"Color L*C*h°", XJQtColorWidgetBase::LCh},     {"Color HSV", XJQtColorWidgetBase::HSV},
        };
        for (const auto& entry : ezhSpaces) {
            if (selection.contains(QString::fromUtf8(entry.first)))
                return entry.second;
        }
        return XJQtColorWidgetBase::LAB;
    }
    if (selection.contains(QLatin1String("Corrected color")))
        return XJQtColorWidgetBase::XYZ;
    if (selection.contains(QLatin1String("Transformed color")))
        return m_colorSpace;
    if (selection.contains(QLatin1String("Representations RGB")))
        return XJQtColorWidgetBase::RGB;
    return XJQtColorWidgetBase::LAB;
}

// Works in two passes: the channel names are parsed into a table of value indices per channel,
// then each displayed channel is colored from it. The order of channels in the infos therefore
// does not matter.
void DialogColorDisplayPlugin::updateBKTChannelDisplay(const SignalSample& sample)
{
    struct Entry {
        std::array<int, 3> indices{{-1, -1, -1}};
        bool valid = false;
    };
    std::array<Entry, kBKTChannels> entries;
    for (int i = 0; i < m_channelInfos.channelCount(); ++i) {
        const QString& name = m_channelInfos.channelName(i);
        if (!name.contains(QLatin1String("Color")))
            continue;
        const QStringList parts = name.split(QLatin1Char(' '));
        if (parts.size() < 3)
            continue;
        bool ok = false;
        const int colour = parts[2].toInt(&ok, 10);
        if (!ok)
            continue;
        // The colour number is the third word and the channel number the last two characters
        // before " Color". "K07 Color 2" gives channel 7 and colour 2, stored in
        // entries[6].indices[1]. A name like "K7 Color 2" is skipped, because "K7" is not a
        // number.
        const QString prefix = name.left(name.indexOf(QLatin1String(" Color")));
        const int channel = prefix.right(2).toInt(&ok, 10);
        if (!ok || channel < 1 || channel > kBKTChannels || colour < 1 || colour > 3)
            continue;
        Entry& entry = entries[size_t(channel - 1)];
        entry.indices[size_t(colour - 1)] = i;
        // Recomputed on each hit, so it turns true when the last of the three indices arrives, in
        // whatever order they come.
        entry.valid = entry.indices[0] >= 0 && entry.indices[1] >= 0 && entry.indices[2] >= 0;
    }
    // The numeric value of the type serves as the number of channels. Below 1 there is nothing to
    // color and the display is just repainted.
    const int count = qMin(static_cast<int>(m_bktControlDisplay->bktType()), kBKTChannels);
    if (count < 1) {
        m_bktControlDisplay->update();
        return;
    }
    const int available = qMin(int(sample.valueCount), int(sample.values.size()));
    for (int k = 0; k < count; ++k) {
        const Entry& entry = entries[size_t(k)];
        bool inSample = entry.valid;
        for (int index : entry.indices)
            inSample = inSample && index < available;
        // The channel has no complete set of three indices, or one lies beyond the sample: black
        // with a dark status color, as distinct from the red used below for readings that are
        // present but invalid.
        if (!inSample) {
            m_bktControlDisplay->setChannelColor(QColor(0, 0, 0), k);
            m_bktControlDisplay->setChannelStatusColor(QColor(20, 20, 20), k);
            continue;
        }
        const double v1 = sample.values[entry.indices[0]];
        const double v2 = sample.values[entry.indices[1]];
        const double v3 = sample.values[entry.indices[2]];
        const int invalid = int(isInvalid(v1)) + int(isInvalid(v2)) + int(isInvalid(v3));
        if (invalid == 3) {
            m_bktControlDisplay->setChannelColor(QColor(0, 0, 0), k);
            m_bktControlDisplay->setChannelStatusColor(QColor(235, 64, 52), k);
            continue;
        }
        // Amber marks a channel with one or two invalid values, light grey one with none. In both
        // cases the values are passed on as they are, including the invalid ones.
        m_bktControlDisplay->setChannelStatusColor(invalid > 0 ? QColor(212, 151, 21) : QColor(200, 200, 200), k);
        m_bktControlDisplay->setColorValues(v1, v2, v3, k);
        m_bktControlDisplay->setEnableToolTipForChannel(k, true);
    }
    m_bktControlDisplay->update();
}

// Uses the first channel whose name contains "Signal level" and ignores later ones. If there is
// none, or the sample is too short to hold it, the former flag and style stay in force.
void DialogColorDisplayPlugin::updateSignalLevel(const SignalSample& sample)
{
    for (int i = 0; i < m_channelInfos.channelCount(); ++i) {
        if (!m_channelInfos.channelName(i).contains(QLatin1String("Signal level")))
            continue;
        if (i >= sample.valueCount || i >= sample.values.size())
            return;
        // The limit itself still counts as normal: 0.99 gives false, 0.995 gives true. hoverText
        // reads this flag to add its warning.
        m_overdriven = sample.values[i] > 0.99;
        const QString& style = m_overdriven ? kOverdrivenStyle : kNormalStyle;
        ui->xjqtCieDiagram->setToolTipStyleSheet(style);
        ui->xjqtColorRectangle->setToolTipStyleSheet(style);
        ui->xjqtColorWheel->setToolTipStyleSheet(style);
        return;
    }
}

QString DialogColorDisplayPlugin::hoverText(double first, double second, double third,
                                            XJQtColorWidgetBase::COLOR_SPACE space) const
{
    const XJQtColorWidgetBase::ColorInfo info = XJQtColorWidgetBase::getStringsForColorSpace(space);
    // A color space with fewer than three axis names yields an empty name instead of an access
    // past the end.
    const auto axis = [&info](int k) { return k < info.axisNames.size() ? info.axisNames[k] : QString(); };
    const auto value = [](double v) {
        // The L in %L1 formats the number by the default locale, for instance with its decimal
        // separator.
        return isInvalid(v) ? QStringLiteral(": error") : QStringLiteral(": %L1").arg(v);
    };
    QString text = QStringLiteral("Color Space: %1\n").arg(info.name);
    text += axis(0) + value(first) + QLatin1Char('\n');
    text += axis(1) + value(second) + QLatin1Char('\n');
    text += axis(2) + value(third);
    if (m_overdriven)
        text +=
            QStringLiteral("\n\n") + QCoreApplication::translate("DialogColorDisplayPlugin", "tintPROBE overdriven!");
    return text;
}

// The check box sits inside a container widget, so it has to be searched for among the children.
// Returns null for a row without a cell widget, which the callers test for.
QCheckBox* DialogColorDisplayPlugin::rowCheckBox(int row) const
{
    QWidget* cell = ui->tableChannelInfo->cellWidget(row, 0);
    return cell ? cell->findChild<QCheckBox*>() : nullptr;
}

// Builds one row: check box in column 0, three value labels in columns 1 to 3, precision spin box
// in column 4. The other methods find these widgets by those columns, and the table takes
// ownership of each cell widget.
void DialogColorDisplayPlugin::appendRow(const QString& name, const double values[3])
{
    QTableWidget* table = ui->tableChannelInfo;
    const int row = table->rowCount();
    table->setRowCount(row + 1);

    auto* boxCell = new QWidget;
    auto* boxLayout = new QHBoxLayout(boxCell);
    boxLayout->setContentsMargins(8, 0, 0, 0);
    boxLayout->setAlignment(Qt::AlignLeft);
    auto* box = new QCheckBox(name, boxCell);
    boxLayout->addWidget(box);
    if (currentViewId() == BKTView) {
        // Rows that first appear during the BKT view get the same state that enterBKTViewMode
        // gives to existing ones.
        box->setChecked(true);
        box->setEnabled(false);
    }
    // Connected after the initial setChecked, so that creating a checked row does not run
    // checkStateChanged and alter m_checkedRow.
    connect(box, &QCheckBox::stateChanged, this, &DialogColorDisplayPlugin::checkStateChanged);
    table->setCellWidget(row, 0, boxCell);

    for (int k = 0; k < 3; ++k) {
        auto* label = new XJQtNumberLabel;
        label->setHorizontalAlignment(XJQtNumberLabel::CENTER);
        table->setCellWidget(row, k + 1, label);
        // The precision of 3 matches the start value of the spin box below; later samples read it
        // from there.
        UtilityHelper::SetNumberLabelValue(m_sensorInstance, label, true, values[k], 3, 0, 0, nullptr, true);
    }

    fitRowNameColumn();

    auto* spinCell = new QWidget;
    auto* spinLayout = new QHBoxLayout(spinCell);
    spinLayout->setContentsMargins(4, 4, 4, 4);
    spinLayout->setSpacing(3);
    auto* spin = new QSpinBox(spinCell);
    // updateValueTable and colorSpaceOfCheckedRow look the spin box up by this name. With another
    // name the precision setting would have no effect.
    spin->setObjectName(QStringLiteral("SpinBox"));
    spin->setRange(0, 6);
    spin->setValue(3);
    spin->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    spinLayout->addWidget(spin);
    table->setCellWidget(row, 4, spinCell);
}

// Collects channels that share their first two words into groups of three, and updates the row of
// that name or appends it. Channels skipped by the filter do not end a group. A group with fewer
// than three values gets no row, and a fourth value of the same group is ignored.
void DialogColorDisplayPlugin::updateValueTable(bool isEZH, const SignalSample& sample)
{
    static const QRegularExpression notAxisCharacter(QStringLiteral("([^A-Z,a-z,*,°,'])"));
    QTableWidget* table = ui->tableChannelInfo;
    QString group;
    QString axisText;
    QVector<double> values;
    const int available = qMin(int(sample.valueCount), int(sample.values.size()));
    for (int i = 0; i < m_channelInfos.channelCount(); ++i) {
        const QString& name = m_channelInfos.channelName(i);
        const bool taken =
            (name.contains(QLatin1String("Color")) && !name.contains(QLatin1String("State"), Qt::CaseInsensitive)) ||
            (!isEZH && name.contains(QLatin1String("color"))) || (!isEZH && name.contains(QLatin1String("RGB")));
        if (!taken || i >= available)
            continue;
        const QStringList parts = name.split(QLatin1Char(' '));
        if (parts.size() < 2)
            continue;
        const QString channelGroup = parts[0] + QLatin1Char(' ') + parts[1];
        QString axis;
        // Without axis text the row is named by the group alone, which is why such names need the
        // check for a following blank in namesChannelOf.
        if (!m_isEZH) {
            for (const QString& part : parts) {
                if (part.contains(QLatin1Char('('))) {
                    // Strips the parentheses, digits and other characters outside the listed set:
                    // "(L*)" becomes "L*".
                    axis = QString(part).remove(notAxisCharacter);
                    break;
                }
            }
        }
        const double value = sample.values[i];
        // A new first pair of words starts a new group, dropping whatever an incomplete former
        // group had collected.
        if (group.isEmpty() || channelGroup != group) {
            group = channelGroup;
            axisText = axis;
            values = {value};
            continue;
        }
        axisText += axis;
        values.append(value);
        if (values.size() != 3)
            continue;
        // Three channels of "Transformed color" with the axes L*, a* and b* give "Transformed
        // color (L*a*b*)". This text is the row's identity: it is compared here and in
        // selectRememberedRow.
        const QString rowName = axisText.isEmpty() ? group : group + QStringLiteral(" (") + axisText + QLatin1Char(')');
        int row = -1;
        for (int r = 0; r < table->rowCount(); ++r) {
            QCheckBox* box = rowCheckBox(r);
            if (box && box->text() == rowName) {
                row = r;
                break;
            }
        }
        if (row < 0) {
            appendRow(rowName, values.constData());
            continue;
        }
        int precision = 3;
        if (QWidget* cell = table->cellWidget(row, 4)) {
            if (auto* spin = cell->findChild<QSpinBox*>(QStringLiteral("SpinBox")))
                precision = spin->value();
        }
        for (int k = 0; k < 3; ++k) {
            auto* label = qobject_cast<XJQtNumberLabel*>(table->cellWidget(row, k + 1));
            UtilityHelper::SetNumberLabelValue(m_sensorInstance, label, true, values[k], precision, 0, 0, nullptr,
                                               true);
        }
    }

    // Placed after the loop because enterThreePanelMode searches the rows, which must exist by
    // then.
    if (!m_channelInfosChanged)
        return;
    // Cleared before asking the sensor: a sample that arrives while the
    // answer is awaited must not ask again.
    m_channelInfosChanged = false;
    if (isEZH) {
        int space = -1;
        NivoraQt::SensorInstance* instance = sensor();
        const int result = instance ? DriverCall::run([instance, &space]() {
            return int(instance->sendCommandGetInt(QStringLiteral("Get_ColorTable"), QStringLiteral("SA_ColorSpace"),
                                                   &space, nullptr));
        })
                                    : -1;
        // A failed call or a missing sensor gives -1, which matches neither case below, so the
        // former row text is kept. The same holds for color spaces other than 0 and 1.
        if (result != 0)
            space = -1;
        if (space == 0)
            m_threePanelRowText = QStringLiteral("XYZ");
        else if (space == 1)
            m_threePanelRowText = QStringLiteral("L*a*b*");
    } else {
        m_threePanelRowText = QStringLiteral("Transformed color");
    }
    enterThreePanelMode(currentViewId() == ThreePanelView);
}

// Makes the check boxes exclusive. With row 0 checked, checking row 2 unchecks row 0, which runs
// this slot a second time; that inner run still finds row 2 checked and leaves m_checkedRow at 0.
// The outer loop then goes on to row 2 and stores 2.
void DialogColorDisplayPlugin::checkStateChanged(int state)
{
    QTableWidget* table = ui->tableChannelInfo;
    if (state == Qt::Checked) {
        int selection = -1;
        for (int row = 0; row < table->rowCount(); ++row) {
            QCheckBox* box = rowCheckBox(row);
            if (!box || !box->isChecked())
                continue;
            if (m_checkedRow == -1)
                selection = row;
            else if (row == m_checkedRow)
                box->setChecked(false);  // runs this slot again, unchecked
            else
                selection = row;
        }
        m_checkedRow = selection;
    } else {
        bool anyChecked = false;
        for (int row = 0; row < table->rowCount() && !anyChecked; ++row) {
            QCheckBox* box = rowCheckBox(row);
            anyChecked = box && box->isChecked();
        }
        // While another box is checked this is just the inner run of an exchange, and the outer
        // run sets the new row.
        if (!anyChecked)
            m_checkedRow = -1;
    }
    // Set before the call, since updateColorValues consumes it to pass the new color space to the
    // views.
    m_rowSelectionChanged = true;
    updateColorValues(m_isEZH, m_lastSample);
}

// Checks the row that m_threePanelRowText names and, if asked, hides the rest. updateValueTable
// also calls it without hiding, to choose a row after the channel infos have changed.
void DialogColorDisplayPlugin::enterThreePanelMode(bool hideOthers)
{
    QTableWidget* table = ui->tableChannelInfo;
    bool matched = false;
    for (int row = 0; row < table->rowCount(); ++row) {
        QCheckBox* box = rowCheckBox(row);
        if (!box)
            continue;
        const QString text = box->text();
        // "L*a*b*99" contains "L*a*b*", so it must be ruled out explicitly or both rows would
        // match.
        const bool matches =
            text.contains(m_threePanelRowText) && !(m_isEZH && text.contains(QLatin1String("L*a*b*99")));
        if (matches) {
            matched = true;
            box->setChecked(true);
            m_rememberedRowText = text;
        } else if (hideOthers) {
            table->hideRow(row);
            // A hidden row must not stay checked, or colorSpaceOfCheckedRow could pick a row that
            // the user cannot see. Its text is kept for selectRememberedRow, unless a later match
            // replaces it.
            if (box->isChecked()) {
                m_rememberedRowText = text;
                box->setChecked(false);
            }
        }
    }
    // With the other rows hidden there is no fallback, as it could check a hidden row.
    if (!matched && !hideOthers)
        selectRememberedRow();
}

// Checks the row whose text was remembered, or the first row if that text is no longer in the
// table. Going by text rather than row number keeps this independent of the row order.
void DialogColorDisplayPlugin::selectRememberedRow()
{
    QTableWidget* table = ui->tableChannelInfo;
    bool matched = false;
    for (int row = 0; row < table->rowCount(); ++row) {
        QCheckBox* box = rowCheckBox(row);
        if (box && box->text() == m_rememberedRowText) {
            box->setChecked(true);
            matched = true;
        }
    }
    if (table->rowCount() == 0) {
        // The plot's cursor is left as it is. Clearing the flag lets colorSpaceOfCheckedRow show
        // all cursors once a row is checked again.
        hideCursors(false);
        m_cursorsShown = false;
        return;
    }
    if (!matched) {
        if (QCheckBox* box = rowCheckBox(0))
            box->setChecked(true);
    }
    showCursors(false);
    m_cursorsShown = true;
}

void DialogColorDisplayPlugin::leaveThreePanelMode()
{
    QTableWidget* table = ui->tableChannelInfo;
    // Rows are shown first, so that the selection made afterwards falls on a visible row.
    for (int row = 0; row < table->rowCount(); ++row)
        table->showRow(row);
    selectRememberedRow();
}

void DialogColorDisplayPlugin::enterBKTViewMode()
{
    for (int row = 0; row < ui->tableChannelInfo->rowCount(); ++row) {
        if (QCheckBox* box = rowCheckBox(row)) {
            box->setEnabled(false);
            // Without the blocker each setChecked would run checkStateChanged, which unchecks the
            // previous row and overwrites m_checkedRow. leaveBKTViewMode needs that value to
            // restore the selection.
            const QSignalBlocker blocker(box);
            box->setChecked(true);
        }
    }
}

void DialogColorDisplayPlugin::leaveBKTViewMode()
{
    for (int row = 0; row < ui->tableChannelInfo->rowCount(); ++row) {
        if (QCheckBox* box = rowCheckBox(row)) {
            box->setEnabled(true);
            const QSignalBlocker blocker(box);
            // Just the row chosen before the BKT view stays checked. With m_checkedRow at -1 no
            // row matches, so all boxes end up unchecked.
            if (row != m_checkedRow)
                box->setChecked(false);
        }
    }
}
