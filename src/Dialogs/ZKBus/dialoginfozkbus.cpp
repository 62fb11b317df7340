#include "Dialogs/ZKBus/dialoginfozkbus.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SensorViaQJ4618.h"
#include "General/SettingsKit/ParameterExchange.h"
#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"

#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcZkBusConfiguration, "Sorvex.Configuration")

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initZkBusResources()
{
    Q_INIT_RESOURCE(zkbus);
}

namespace {

QString zkBusTr(const char* text)
{
    return QCoreApplication::translate("DialogInfoZkBus", text);
}

QTableWidgetItem* plainItem(const QString& text, bool editable = false)
{
    auto* item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = item->flags();
    if (!editable)
        flags &= ~Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

}  // namespace

void Ui_DialogInfoZkBus::setupUi(QWidget* form)
{
    initZkBusResources();
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("DialogInfoZkBus"));
    form->resize(499, 407);
    form->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    readAllParams = new QPushButton(form);
    readAllParams->setObjectName(QStringLiteral("readAllParams"));
    horizontalLayout->addWidget(readAllParams);
    verticalLayout->addLayout(horizontalLayout);
    table = new QTableWidget(form);
    table->setObjectName(QStringLiteral("table"));
    table->setEnabled(true);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    table->setCornerButtonEnabled(true);
    table->horizontalHeader()->setMinimumSectionSize(50);
    table->horizontalHeader()->setDefaultSectionSize(0);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setMinimumSectionSize(10);
    table->verticalHeader()->setDefaultSectionSize(10);
    table->verticalHeader()->setStretchLastSection(false);
    verticalLayout->addWidget(table);
    retranslateUi(form);
}

void Ui_DialogInfoZkBus::retranslateUi(QWidget* form)
{
    form->setWindowTitle(zkBusTr("Form"));
    readAllParams->setText(zkBusTr("$ReadAllParams$"));
}

DialogInfoZkBus::DialogInfoZkBus(ManagedSensorInstance* managed, SharedWidgetManager* manager, SensorViaQJ4618* link,
                                 QWidget* parent)
    : SorvexPluginWidget(manager, parent), m_link(link), m_managed(managed)
{
    m_ui = new Ui_DialogInfoZkBus;
    m_ui->setupUi(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    setPalette(pal);
    setAutoFillBackground(true);
    connect(m_ui->table, &QTableWidget::cellChanged, this, &DialogInfoZkBus::onCellChanged);
    if (manager)
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    connect(m_ui->readAllParams, &QPushButton::clicked, this, &DialogInfoZkBus::onUpdateDialogValues);
    if (m_link)
        connect(m_link, &SensorViaQJ4618::allUpdated, this, &DialogInfoZkBus::onQJ4618updated);
}

DialogInfoZkBus::~DialogInfoZkBus()
{
    // Cell changes while the table goes are no edits.
    disconnect(m_ui->table, nullptr, this, nullptr);
    delete m_ui;
}

QString DialogInfoZkBus::title()
{
    return zkBusTr("ZK-Bus Parameter");
}

QString DialogInfoZkBus::icon()
{
    return QStringLiteral(":icons/Tabbar_adjustment.svg");
}

int DialogInfoZkBus::baseType() const
{
    return m_managed && m_managed->sensorInstance() ? m_managed->sensorInstance()->baseSensorType() : 0;
}

void DialogInfoZkBus::setHeaderLabels()
{
    m_ui->table->setHorizontalHeaderLabels({QStringLiteral("Parameter Name"), QStringLiteral("Parameter ID"),
                                            zkBusTr("$CurrentVal$"), zkBusTr("$NewValue$"), QString(),
                                            QStringLiteral("Min"), QStringLiteral("Max"), zkBusTr("$Type$"),
                                            QStringLiteral("Length"), zkBusTr("$Unit$")});
}

void DialogInfoZkBus::retranslate()
{
    m_ui->readAllParams->setText(zkBusTr("$ReadAllParams$"));
    if (m_ui->table->columnCount() == 10)
        setHeaderLabels();
}

void DialogInfoZkBus::resume()
{
    if (m_managed) {
        if (auto* stream = m_managed->getService<SignalOutputStream>())
            stream->stopDAQ();
    }
    refresh();
}

void DialogInfoZkBus::suspend()
{
    if (m_link)
        m_link->refreshBlocks();
}

void DialogInfoZkBus::onUpdateDialogValues()
{
    refresh();
}

void DialogInfoZkBus::refresh()
{
    if (m_link)
        m_link->updateAll();
    else
        readParameters();
}

void DialogInfoZkBus::onQJ4618updated()
{
    readParameters();
}

QString DialogInfoZkBus::readConfigDescription(NivoraQt::SensorInstance* instance)
{
    QString text;
    if (!instance)
        return text;
    const int result = DriverCall::run([&]() {
        return int(instance->sendCommandGetString(QStringLiteral("Get_ConfigDescription"),
                                                  QStringLiteral("SA_ConfigDescription"), &text, nullptr));
    });
    if (result != 0)
        text.clear();
    return text;
}

void DialogInfoZkBus::readParameters()
{
    StatusBar* status = StatusBar::instance();
    status->setStatusText(zkBusTr("$ReadingParams$"), LogInfo, false, 5000);
    status->setProgressBarStatus(10, true);
    NivoraQt::SensorInstance* sensor = m_managed ? m_managed->sensorInstance() : nullptr;
    const ConfigDescription entries =
        m_firmwareReset ? m_firmwareReset->updateConfigDescription(sensor, m_link.data())
                        : InterfaceFirmwareReset::parseConfigDescription(readConfigDescription(sensor));
    if (entries.isEmpty()) {
        status->setStatusText(zkBusTr("$FailedReadParams$"), LogError, false, 5000);
        status->setProgressBarStatus(-1, false);
        m_ready = false;
        return;
    }
    status->setProgressBarStatus(30, true);
    m_ready = false;
    QTableWidget* table = m_ui->table;
    table->setSortingEnabled(false);
    table->setRowCount(0);
    table->setColumnCount(10);
    setHeaderLabels();
    table->setColumnHidden(ColumnLength, true);
    table->verticalHeader()->hide();
    status->setProgressBarStatus(60, true);
    const bool charCodes = baseType() == 34;
    for (const ConfigDescriptionEntry& e : entries) {
        const int row = table->rowCount();
        table->insertRow(row);
        const QString& type = e.field(3);
        const QString current = charCodes && type == QLatin1String("char") ? charCodesToText(e.field(7)) : e.field(7);
        table->setItem(row, ColumnName, plainItem(e.field(1)));
        table->setItem(row, ColumnId, plainItem(e.field(0)));
        table->setItem(row, ColumnCurrent, plainItem(current));
        table->setItem(row, ColumnNew, plainItem(QString(), true));
        QTableWidgetItem* send = plainItem(QString());
        send->setFlags(send->flags() & ~Qt::ItemIsSelectable);
        table->setItem(row, ColumnSend, send);
        table->setItem(row, ColumnMin, plainItem(e.field(4)));
        table->setItem(row, ColumnMax, plainItem(e.field(5)));
        table->setItem(row, ColumnType, plainItem(type));
        table->setItem(row, ColumnLength, plainItem(e.field(6)));
        table->setItem(row, ColumnUnit, plainItem(e.field(2)));
    }
    table->setSortingEnabled(true);
    status->setProgressBarStatus(100, true);
    status->setStatusText(zkBusTr("$SuccessReadParams$"), LogInfo, true, 5000);
    status->setProgressBarStatus(-1, false);
    m_ready = true;
}

// Many cell changes come in one go while the table fills: fit once after them.
void DialogInfoZkBus::stretchHeaders()
{
    if (m_fitPending)
        return;
    m_fitPending = true;
    QTimer::singleShot(0, this, [this]() {
        m_fitPending = false;
        fitHeaders();
    });
}

// The columns fill the table's width, but none narrower than its header text or
// its widest cell (a plain stretch cut "Parameter Name" at common widths); when
// they need more than the width the scroll bar takes over. The user can still
// resize them.
void DialogInfoZkBus::fitHeaders()
{
    QTableWidget* table = m_ui->table;
    QHeaderView* header = table->horizontalHeader();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    QStyle* style = table->style();
    const int headerMargin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    const int cellMargin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    const QFontMetrics headerMetrics(header->font());
    const QFontMetrics cellMetrics(table->font());
    // Qt's own hint also keeps room for the sort arrow: take it while it fits.
    QVector<int> roomy(table->columnCount(), 0);
    QVector<int> tight(table->columnCount(), 0);
    int roomyTotal = 0;
    int tightTotal = 0;
    int shown = 0;
    for (int column = 0; column < table->columnCount(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const QTableWidgetItem* title = table->horizontalHeaderItem(column);
        int width = std::max(header->minimumSectionSize(),
                             (title ? headerMetrics.horizontalAdvance(title->text()) : 0) + headerMargin);
        for (int row = 0; row < table->rowCount(); ++row) {
            if (const QTableWidgetItem* item = table->item(row, column))
                width = std::max(width, cellMetrics.horizontalAdvance(item->text()) + cellMargin);
            if (const QWidget* widget = table->cellWidget(row, column))
                width = std::max(width, widget->sizeHint().width());
        }
        tight[column] = width;
        roomy[column] = std::max(width, header->sectionSizeHint(column));
        tightTotal += tight[column];
        roomyTotal += roomy[column];
        ++shown;
    }
    const int available = table->viewport()->width();
    const bool roomyFits = roomyTotal <= available;
    const QVector<int>& widths = roomyFits ? roomy : tight;
    const int spare = available - (roomyFits ? roomyTotal : tightTotal);
    const int share = shown > 0 && spare > 0 ? spare / shown : 0;
    int rest = shown > 0 && spare > 0 ? spare % shown : 0;
    for (int column = 0; column < table->columnCount(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        header->resizeSection(column, widths[column] + share + (rest-- > 0 ? 1 : 0));
    }
}

void DialogInfoZkBus::resizeEvent(QResizeEvent* event)
{
    SorvexPluginWidget::resizeEvent(event);
    stretchHeaders();
}

void DialogInfoZkBus::updateWindowSize()
{
    stretchHeaders();
}

void DialogInfoZkBus::onCellChanged(int row, int column)
{
    QTableWidget* table = m_ui->table;
    if (m_ready && column == ColumnNew) {
        m_ready = false;
        controlMinMaxUpdate(row);
        for (int r = 0; r < table->rowCount(); ++r) {
            table->removeCellWidget(r, ColumnSend);
            if (r != row) {
                if (QTableWidgetItem* item = table->item(r, ColumnNew))
                    item->setText(QString());
            }
        }
        m_ready = true;
        auto* button = new QPushButton(QStringLiteral("Send"), table);
        table->setCellWidget(row, ColumnSend, button);
        connect(button, &QPushButton::clicked, this, &DialogInfoZkBus::onTableCellChanClicked);
    }
    stretchHeaders();
}

void DialogInfoZkBus::controlMinMaxUpdate(int row)
{
    QTableWidget* table = m_ui->table;
    const auto text = [table, row](int column) {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    };
    QString value = text(ColumnNew);
    const QString type = text(ColumnType);
    bool ok = false;
    int length = text(ColumnLength).toInt(&ok);
    if (!ok)
        length = 0;
    if (type == QLatin1String("char")) {
        if (baseType() != 34 && length >= 0)
            value = value.left(length);
    } else if (!type.isEmpty()) {
        const double min = text(ColumnMin).toDouble();
        const double max = text(ColumnMax).toDouble();
        QStringList pieces = value.split(QLatin1Char(' '));
        if (length > 0 && pieces.size() > length)
            pieces = pieces.mid(0, length);
        for (QString& piece : pieces)
            piece = QString::number(std::min(max, std::max(min, piece.toDouble())), 'g', 12);
        value = pieces.join(QLatin1Char(' '));
    } else {
        qCWarning(lcZkBusConfiguration).noquote()
            << "DialogInfoZkBus::controlTableValueUpdate: type " + type + " is not implemented";
    }
    if (QTableWidgetItem* item = table->item(row, ColumnNew))
        item->setText(value);
}

void DialogInfoZkBus::onTableCellChanClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    QTableWidget* table = m_ui->table;
    // The button's own row, found by the widget rather than its position,
    // which is only right once the table has been laid out.
    int row = -1;
    for (int r = 0; r < table->rowCount() && row < 0; ++r)
        if (table->cellWidget(r, ColumnSend) == button)
            row = r;
    if (row < 0)
        return;
    const auto text = [table, row](int column) {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    };
    StatusBar* status = StatusBar::instance();
    bool ok = false;
    const int id = text(ColumnId).toInt(&ok);
    if (!ok) {
        // Parameter 0 is a real parameter: an ID that is no number names none.
        status->setStatusText(QStringLiteral("Parameter ID '%1' is no number: nothing sent.").arg(text(ColumnId)),
                              LogError, false, 5000);
        return;
    }
    QString value = text(ColumnNew);
    if (baseType() == 34 && text(ColumnType) == QLatin1String("char")) {
        const bool latin1 = std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
        if (!latin1) {
            // The device takes Latin-1 codes only; code 0 would end the text.
            status->setStatusText(
                QStringLiteral("'%1' holds a character the sensor cannot store: nothing sent.").arg(value), LogError,
                false, 5000);
            return;
        }
        value = textToCharCodes(value);
    }
    NivoraQt::SensorInstance* sensor = m_managed ? m_managed->sensorInstance() : nullptr;
    const int result = SettingsKit::ParameterExchange([sensor]() { return sensor; }, lcZkBusConfiguration(),
                                                      SettingsKit::ParameterExchange::noLog())
                           .write(SettingsKit::ParameterKey::byId(id), value);
    qCInfo(lcZkBusConfiguration).noquote() << QStringLiteral("sendCommand(Set_ConfigParameter, SP_ParameterID=%1, "
                                                             "SP_Value=%2) -> %3")
                                                  .arg(QString::number(id), value, QString::number(result));
    refresh();
}

QString DialogInfoZkBus::charCodesToText(const QString& codes)
{
    QString text;
    for (const QString& piece : codes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = piece.toInt(&ok);
        if (!ok || code == 0)
            break;
        text += QChar::fromLatin1(char(code & 0xFF));
    }
    return text;
}

QString DialogInfoZkBus::textToCharCodes(const QString& text)
{
    QString codes;
    for (QChar c : text) {
        if (c.unicode() == 0) {
            codes += QLatin1Char('0');
            break;
        }
        const int latin1 = c.unicode() <= 0xFF ? c.unicode() : 0;
        codes += QString::number(int(static_cast<signed char>(latin1))) + QLatin1Char(',');
    }
    return codes;
}
