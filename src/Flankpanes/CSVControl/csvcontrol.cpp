/*
 * Runs the sidebar that records sensor data to CSV, either as a continuous protocol fed live by
 * the sample source or as a one-off snapshot read from the shared data buffer. A button click
 * reaches startRecording, which builds the file name, creates a worker, gives its writer the
 * format, split rule and header, and starts it on a thread of its own. The worker reports back by
 * signals, and onWorkerFinished undoes what the start set up: the sink leaves the source, or the
 * buffer's compaction is released. Three members carry the state between these steps:
 * m_protocolMode tells which kind of run it is, m_running that a worker is active, and
 * m_endPending that the closing work is still to do. Settings are loaded in the constructor and
 * saved in the destructor.
 */
#include "Flankpanes/CSVControl/csvcontrol.h"

#include "DAQ/csvworker.h"
#include "DAQ/sensordaqhandler.h"
#include "DAQ/signalsamplesource.h"
#include "DAQ/xjdatabuffer.h"
#include "General/ManagedSensorInstance.h"
#include "General/StatusBar.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QThread>
#include <QTimeEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcCSVControl, "Sorvex.CSVControl")

namespace {

const char* const kCsvGroup = "CSVControl";
const char* const kIconProtocol = ":/icons/sorvex_save-continuously.svg";
const char* const kIconProtocolCancel = ":/icons/sorvex_save-continuously-cancel.svg";
const char* const kIconSnapshot = ":/icons/sorvex_save-current.svg";
const char* const kIconSnapshotCancel = ":/icons/sorvex_save-current-cancel.svg";
// The combo box items, their tool tips and the cases of applySplitLimits share one index order, so
// a new unit has to be added in each of these places.
constexpr int kSplitUnitCount = 6;
constexpr int kTableCellWidth = 21;
// Shortest time a snapshot is shown as busy; without it a snapshot done in a few milliseconds
// would make the button and the bar flicker.
constexpr int kSnapshotMinimumMs = 300;
// The writer's message when it opened a file.
const char* const kWritingToPrefix = "Writing to: ";

QString csvTr(const char* text, const char* disambiguation = nullptr)
{
    return QCoreApplication::translate("CSVControl", text, disambiguation);
}

// Open parameters the driver hides: recordings travel.
bool csvHiddenParameter(const QString& key)
{
    return key.startsWith(QLatin1String("XP_")) || key.startsWith(QLatin1String("XA_"));
}

// Decides which sensor information goes into the header: keys must start with "SA_" and must not
// start with an entry of kLeftOut. The entries are prefixes, so "SA_Output" also drops a key such
// as "SA_Output2".
bool csvListedInfoKey(const QString& key)
{
    static const char* const kLeftOut[] = {"SA_CompleteAnswer", "SA_SensorPage", "SA_SensorIndex",    "SA_Output",
                                           "SA_Possible",       "SA_Refractice", "SA_AutomaticSetup", "SA_BlockData"};
    if (!key.startsWith(QLatin1String("SA_")))
        return false;
    for (const char* prefix : kLeftOut) {
        if (key.startsWith(QLatin1String(prefix)))
            return false;
    }
    return true;
}

// Fifteen significant digits are what a double carries reliably through text, so 0.1 appears as
// "0.1" and without rounding noise. The 'g' format switches to an exponent for very large or very
// small values: 1e15 becomes "1e+15".
QString csvNumberText(double value)
{
    return QString::number(value, 'g', 15);
}

// Turns a text into a table cell of 21 characters. With decimal comma "12.5 mm" becomes "12,5 mm"
// and is padded with blanks; a text longer than the cell is kept whole, so that column then
// shifts.
QString csvCell(QString text, bool decimalComma)
{
    if (decimalComma)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text.leftJustified(kTableCellWidth, QLatin1Char(' '));
}

// Guards against a stored index that the combo box does not have: with three items, 2 is taken as
// it is, while 7 or -1 selects the fallback. Setting -1 directly would leave the box without a
// selection.
void csvSetIndex(QComboBox* combo, int index, int fallback)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : fallback);
}

}  // namespace

// Builds the widgets without texts. The texts come from retranslateUi, called at the end, so that
// a language change can run the same code again.
void Ui_CSVControl::setupUi(Flankpane* sidebar)
{
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("CSVControl"));
    sidebar->resize(290, 354);
    sidebar->setMinimumWidth(290);
    sidebar->setMaximumWidth(290);
    sidebarContainer = new QWidget(sidebar);
    sidebarContainer->setObjectName(QStringLiteral("sidebarContainer"));
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(6, 6, 6, 6);
    verticalLayout->setSpacing(6);

    folderLayout = new QHBoxLayout();
    folderLayout->setObjectName(QStringLiteral("folderLayout"));
    lineEditStorageFolder = new QLineEdit(sidebarContainer);
    lineEditStorageFolder->setObjectName(QStringLiteral("lineEditStorageFolder"));
    folderLayout->addWidget(lineEditStorageFolder);
    pushButtonBrowseCSVFolder = new QPushButton(sidebarContainer);
    pushButtonBrowseCSVFolder->setObjectName(QStringLiteral("pushButtonBrowseCSVFolder"));
    pushButtonBrowseCSVFolder->setFixedWidth(32);
    folderLayout->addWidget(pushButtonBrowseCSVFolder);
    verticalLayout->addLayout(folderLayout);

    pushButtonOpenFolder = new QPushButton(sidebarContainer);
    pushButtonOpenFolder->setObjectName(QStringLiteral("pushButtonOpenFolder"));
    verticalLayout->addWidget(pushButtonOpenFolder);

    buttonLayout = new QHBoxLayout();
    buttonLayout->setObjectName(QStringLiteral("buttonLayout"));
    // The loop goes over the addresses of the two members, so the new buttons are stored in
    // btnStartProtocol and btnSnapshot themselves.
    for (QPushButton** button : {&btnStartProtocol, &btnSnapshot}) {
        *button = new QPushButton(sidebarContainer);
        (*button)->setMinimumSize(56, 56);
        (*button)->setIconSize(QSize(48, 48));
        buttonLayout->addWidget(*button);
    }
    btnStartProtocol->setObjectName(QStringLiteral("btnStartProtocol"));
    btnStartProtocol->setIcon(QIcon(QString::fromLatin1(kIconProtocol)));
    btnSnapshot->setObjectName(QStringLiteral("btnSnapshot"));
    btnSnapshot->setIcon(QIcon(QString::fromLatin1(kIconSnapshot)));
    verticalLayout->addLayout(buttonLayout);

    progressbar = new QProgressBar(sidebarContainer);
    progressbar->setObjectName(QStringLiteral("progressbar"));
    progressbar->setTextVisible(false);
    progressbar->setMaximumHeight(12);
    verticalLayout->addWidget(progressbar);

    labelCSVSettings = new QLabel(sidebarContainer);
    labelCSVSettings->setObjectName(QStringLiteral("labelCSVSettings"));
    verticalLayout->addWidget(labelCSVSettings);
    underLineCSVSettings = new QFrame(sidebarContainer);
    underLineCSVSettings->setObjectName(QStringLiteral("underLineCSVSettings"));
    underLineCSVSettings->setFrameShape(QFrame::HLine);
    underLineCSVSettings->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(underLineCSVSettings);

    formatLayout = new QGridLayout();
    formatLayout->setObjectName(QStringLiteral("formatLayout"));
    labelCSVFormat = new QLabel(sidebarContainer);
    labelCSVFormat->setObjectName(QStringLiteral("labelCSVFormat"));
    comboColumnSeparator = new QComboBox(sidebarContainer);
    comboColumnSeparator->setObjectName(QStringLiteral("comboColumnSeparator"));
    // Empty placeholders, because setItemText in retranslateUi can change existing items but
    // cannot add any. The position is the value that is saved and handed to the writer: 0 comma, 1
    // semicolon, 2 tabulator.
    comboColumnSeparator->addItems({QString(), QString(), QString()});
    labelCSVFormat_2 = new QLabel(sidebarContainer);
    labelCSVFormat_2->setObjectName(QStringLiteral("labelCSVFormat_2"));
    comboCSVNumberFormat = new QComboBox(sidebarContainer);
    comboCSVNumberFormat->setObjectName(QStringLiteral("comboCSVNumberFormat"));
    comboCSVNumberFormat->addItems({QString(), QString()});
    formatLayout->addWidget(labelCSVFormat, 0, 0);
    formatLayout->addWidget(comboColumnSeparator, 0, 1);
    formatLayout->addWidget(labelCSVFormat_2, 1, 0);
    formatLayout->addWidget(comboCSVNumberFormat, 1, 1);
    formatLayout->setColumnStretch(1, 1);
    verticalLayout->addLayout(formatLayout);

    checkBoxSplit = new QCheckBox(sidebarContainer);
    checkBoxSplit->setObjectName(QStringLiteral("checkBoxSplit"));
    verticalLayout->addWidget(checkBoxSplit);

    splitLayout = new QHBoxLayout();
    splitLayout->setObjectName(QStringLiteral("splitLayout"));
    spinSplitSize = new QSpinBox(sidebarContainer);
    spinSplitSize->setObjectName(QStringLiteral("spinSplitSize"));
    spinSplitSize->setMinimumWidth(110);
    splitLayout->addWidget(spinSplitSize);
    timeEditSplitSize = new QTimeEdit(sidebarContainer);
    timeEditSplitSize->setObjectName(QStringLiteral("timeEditSplitSize"));
    timeEditSplitSize->setDisplayFormat(QStringLiteral("HH:mm"));
    timeEditSplitSize->setMinimumWidth(110);
    splitLayout->addWidget(timeEditSplitSize);
    comboBoxSplitUnit = new QComboBox(sidebarContainer);
    comboBoxSplitUnit->setObjectName(QStringLiteral("comboBoxSplitUnit"));
    // One placeholder per split unit; retranslateUi fills in the six texts by index.
    for (int i = 0; i < kSplitUnitCount; ++i)
        comboBoxSplitUnit->addItem(QString());
    splitLayout->addWidget(comboBoxSplitUnit, 1);
    verticalLayout->addLayout(splitLayout);
    verticalLayout->addStretch(1);

    // The container is handed over once its layout is complete; the sidebar itself gets no layout
    // here.
    sidebar->set_container_widget(sidebarContainer);
    retranslateUi(sidebar);
}

void Ui_CSVControl::retranslateUi(Flankpane* sidebar)
{
    Q_UNUSED(sidebar)
    pushButtonBrowseCSVFolder->setText(QStringLiteral("..."));
    pushButtonBrowseCSVFolder->setToolTip(csvTr("$toolTipFolderSelect$", "Browse for folder"));
    pushButtonOpenFolder->setText(csvTr("$OpenExplorer$"));
    pushButtonOpenFolder->setToolTip(csvTr("$toolTipExplorer$"));
    labelCSVFormat->setText(csvTr("$Separator$"));
    comboColumnSeparator->setItemText(0, csvTr("$comma$"));
    comboColumnSeparator->setItemText(1, csvTr("$semicolon$"));
    comboColumnSeparator->setItemText(2, csvTr("$tabulator$"));
    comboColumnSeparator->setToolTip(csvTr("$toolTipSeparator$"));
    labelCSVFormat_2->setText(csvTr("$Format$"));
    comboCSVNumberFormat->setItemText(0, csvTr("$point$"));
    comboCSVNumberFormat->setItemText(1, csvTr("$comma$"));
    comboCSVNumberFormat->setToolTip(csvTr("$toolTipFormat$"));
    labelCSVSettings->setText(csvTr("CSV Settings"));
    checkBoxSplit->setText(csvTr("Split into files"));
    comboBoxSplitUnit->setItemText(0, csvTr("lines"));
    comboBoxSplitUnit->setItemText(1, QStringLiteral("MB"));
    comboBoxSplitUnit->setItemText(2, csvTr("min"));
    comboBoxSplitUnit->setItemText(3, csvTr("hourly"));
    comboBoxSplitUnit->setItemText(4, csvTr("time point"));
    comboBoxSplitUnit->setItemText(5, csvTr("DAQ-Start"));
}

// Keeps the source, sensor, buffer and mutex as plain pointers without taking ownership. Source,
// sensor and buffer may be null: the methods that use them check first and then leave out the part
// that needs them.
CSVControl::CSVControl(SignalSampleSource* source, ManagedSensorInstance* sensor, XJDataBuffer* buffer,
                       QMutex* bufferMutex, QWidget* parent)
    : Flankpane(parent),
      m_ui(new Ui_CSVControl),
      m_buffer(buffer),
      m_bufferMutex(bufferMutex),
      m_source(source),
      m_sensor(sensor)
{
    // Resources that are linked in from a static library have to be registered by hand, otherwise
    // the icon paths above would find nothing.
    Q_INIT_RESOURCE(csvcontrol);
    m_ui->setupUi(this);
    connect(m_ui->comboCSVNumberFormat, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this]() { update(); });
    // Loaded before the split controls are connected. Otherwise selecting the stored unit would
    // run onSplitOptionChanged, which sets the size to the unit's minimum.
    loadSettings();

    m_ui->progressbar->setMinimum(0);
    m_ui->progressbar->setValue(0);
    QSizePolicy policy = m_ui->progressbar->sizePolicy();
    // The hidden bar keeps its place in the layout, so the settings below do not jump when a
    // recording starts or ends.
    policy.setRetainSizeWhenHidden(true);
    m_ui->progressbar->setSizePolicy(policy);
    m_ui->progressbar->hide();

    // Both buttons share one slot, which tells them apart by the sender.
    connect(m_ui->btnStartProtocol, &QPushButton::clicked, this, &CSVControl::startCSVWorker);
    connect(m_ui->btnSnapshot, &QPushButton::clicked, this, &CSVControl::startCSVWorker);
    // A new unit resets the split size, while ticking the check box keeps it; the flag passes this
    // difference on.
    connect(m_ui->comboBoxSplitUnit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this]() { onSplitOptionChanged(true); });
    connect(m_ui->checkBoxSplit, &QCheckBox::toggled, this, [this]() { onSplitOptionChanged(false); });
    connect(m_ui->pushButtonOpenFolder, &QPushButton::clicked, this, &CSVControl::openFolder);
    connect(m_ui->pushButtonBrowseCSVFolder, &QPushButton::clicked, this, &CSVControl::chooseFolder);

    retranslate();
    setTouchClickEnabled(true);
    m_minimumTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the busy state lasts its full time.
    m_minimumTimer.setTimerType(Qt::PreciseTimer);
    m_minimumTimer.setInterval(kSnapshotMinimumMs);
    connect(&m_minimumTimer, &QTimer::timeout, this, &CSVControl::onSnapshotMinimumTimeReached);
    if (SignalOutputStream* stream = m_sensor ? m_sensor->getService<SignalOutputStream>() : nullptr)
        connect(stream, &SignalOutputStream::connectionLost, this, &CSVControl::onStreamConnectionLost);
}

// Saves the settings and ends a running recording. It waits for the worker for at most
// kStopWaitMs, so that closing the window cannot hang on a slow disk.
CSVControl::~CSVControl()
{
    m_minimumTimer.stop();
    saveSettings();
    if (m_thread) {
        // The source outlives this sidebar: the writer leaves it first.
        detachWriter();
        emit stopCsvWriter();
        QElapsedTimer waited;
        waited.start();
        // Both conditions count: the thread has to be finished and the worker deleted. The thread
        // object may still exist when it has finished, since its deferred deletion can come later,
        // so its mere existence does not prolong the wait.
        while (((m_thread && !m_thread->isFinished()) || m_worker) && waited.elapsed() < kStopWaitMs) {
            // Events must run here: the QThread object belongs to the GUI thread, so the worker's
            // request to quit is delivered through this thread's event loop. With a plain sleep
            // the thread would not leave its own loop and the wait would run to its limit.
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        if (m_worker || (m_thread && !m_thread->isFinished())) {
            qCWarning(lcCSVControl) << "The recording thread did not end in time; it is left to end by itself";
            // It deletes itself and its worker when it has finished. The
            // buffer's compaction stays held off: the worker may still read.
            if (m_thread)
                m_thread->setParent(nullptr);
        }
    }
}

CSVWorker* CSVControl::worker() const
{
    return m_worker.data();
}

QThread* CSVControl::workerThread() const
{
    return m_thread.data();
}

// Reads the stored choices into the controls. Missing entries take defaults: semicolon, no split,
// and the number format that suits the system's language.
void CSVControl::loadSettings()
{
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(kCsvGroup));
    const QString folder =
        settings.value(QStringLiteral("FilePath"), UtilityHelper::getAppDataPath(QStringLiteral("Protocols")))
            .toString();
    // Index 1 is the decimal comma. It is preselected on a German system, and the point on any
    // other.
    const int germanComma = QLocale::system().language() == QLocale::German ? 1 : 0;
    // Values outside a combo box's items read as its default.
    csvSetIndex(m_ui->comboCSVNumberFormat, settings.value(QStringLiteral("UseDecimalComma"), germanComma).toInt(),
                germanComma);
    csvSetIndex(m_ui->comboColumnSeparator, settings.value(QStringLiteral("CSVSeparator"), 1).toInt(), 1);
    m_ui->checkBoxSplit->setChecked(settings.value(QStringLiteral("SplitEnabled"), false).toBool());
    csvSetIndex(m_ui->comboBoxSplitUnit, settings.value(QStringLiteral("SplitUnit"), 0).toInt(), 0);
    // The limits follow the unit selected just above and must be in place before the size is set,
    // because a spin box cuts a value to the range it has at that moment.
    applySplitLimits();
    m_ui->spinSplitSize->setValue(settings.value(QStringLiteral("SplitSize"), 100000).toInt());
    m_storageFolder = QDir::toNativeSeparators(folder);
    m_ui->lineEditStorageFolder->setText(m_storageFolder);
}

// Stores the combo boxes by index, so the choice survives a change of language. The folder comes
// from m_storageFolder, which holds the one last loaded, checked by storageFolder or picked in the
// dialog.
void CSVControl::saveSettings() const
{
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(kCsvGroup));
    settings.setValue(QStringLiteral("FilePath"), m_storageFolder);
    settings.setValue(QStringLiteral("CSVSeparator"), m_ui->comboColumnSeparator->currentIndex());
    settings.setValue(QStringLiteral("UseDecimalComma"), m_ui->comboCSVNumberFormat->currentIndex());
    settings.setValue(QStringLiteral("SplitSize"), m_ui->spinSplitSize->value());
    settings.setValue(QStringLiteral("SplitUnit"), m_ui->comboBoxSplitUnit->currentIndex());
    settings.setValue(QStringLiteral("SplitEnabled"), m_ui->checkBoxSplit->isChecked());
}

// Renews every text after a language change, also in the middle of a recording. The constructor
// uses it for the first texts as well.
void CSVControl::retranslate()
{
    m_ui->retranslateUi(this);
    setProperty("title", csvTr("$CSVOutput$"));
    // Tool tips of single items can only be set through the model; the cast holds for the standard
    // model a QComboBox creates for itself.
    if (auto* model = qobject_cast<QStandardItemModel*>(m_ui->comboBoxSplitUnit->model())) {
        static const char* const kTips[kSplitUnitCount] = {
            "Split file by amount of lines / measurements",
            "Split file by file size (in MB)",
            "Split file after passed time (in minutes)",
            "Split file every whole hour (e.g. 24 files per day at 00:00, 01:00, ... 23:00 o'clock)",
            "Split file at specific time of day (e.g. at 09:00 o'clock)",
            "Split file at start of sensor DAQ",
        };
        for (int i = 0; i < kSplitUnitCount && i < model->rowCount(); ++i)
            model->item(i)->setToolTip(csvTr(kTips[i]));
    }
    // retranslateUi leaves out the texts that depend on the state, namely the tool tips of the two
    // buttons and of the split size, so the two methods that own them run again.
    updateControls();
    applySplitLimits();
}

// Grows the list when needed: a first call for channel 3 makes four entries. Negative channels are
// ignored. startRecording hands the list to the writer when a recording begins.
void CSVControl::setChannelPrecision(int channel, int precision)
{
    if (channel < 0)
        return;
    if (m_precisions.size() < channel + 1)
        m_precisions.resize(channel + 1);
    m_precisions[channel] = precision;
}

// Uses only the horizontal extent of the rectangle, as the start and end time of the next
// snapshot; the vertical extent plays no part.
void CSVControl::setSnapshotRange(const QRectF& range)
{
    m_snapshotStart = range.left();
    m_snapshotEnd = range.right();
}

void CSVControl::setSignalProcessingHeader(const QStringList& header)
{
    m_processingHeader = header;
}

// The list is indexed by channel. In the header a channel counts as mastered when its entry has
// the Applied flag, and a list shorter than the channel count is allowed.
void CSVControl::setMasteringSettings(const QVector<SignalMasteringFilter::MasteringSettings>& settings)
{
    m_mastering = settings;
}

void CSVControl::clearMasteringSettings()
{
    m_mastering.clear();
}

// With this mode on, a snapshot takes the newest sample in the buffer in place of the range set by
// setSnapshotRange.
void CSVControl::setVideoSnapshotMode(bool enableVideoSnapshots)
{
    m_videoSnapshotMode = enableVideoSnapshots;
}

// Sets range, step and tool tip of the split size for the selected unit. The spin box cuts its
// present value to the new range, so a value must be set after this call, not before it.
void CSVControl::applySplitLimits()
{
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    QString unitText;
    switch (m_ui->comboBoxSplitUnit->currentIndex()) {
    case 0: {
        // The buffer time is read from the top level of the settings, outside the CSV group, and
        // counts as at least 300 seconds.
        const double t = std::max(300.0, QSettings().value(QStringLiteral("bufferTimeSecs"), 0).toDouble());
        const ChannelInfos description = m_source ? m_source->channelInfos() : ChannelInfos();
        double r = description.dataRate();
        // Written as a negated comparison so that a rate that is not a number also becomes 100,
        // besides rates that are missing or low.
        if (!(r > 100.0))
            r = 100.0;
        // The smallest part grows with the expected amount of data, rounded down to a power of
        // ten. At 1000 Hz and 300 s the product is 1000 * 3 = 3000, its logarithm about 3.48, e =
        // 3 and base = 1000, which gives a range of 1000 to 1000000 lines in steps of 100000. The
        // cap of 5 keeps the maximum at 100000000, which fits an int.
        const double product = std::ceil(r) * std::ceil(t / 100.0);
        const int e = std::max(1, std::min(5, int(std::floor(std::log10(product)))));
        int base = int(std::lround(std::pow(10.0, e)));
        // Lines with array channels are far longer, so fewer of them make a part: a base of 1000
        // becomes 10, while a base of 100 stays.
        if (description.arrayChannelCount() > 0 && base >= 1000)
            base /= 100;
        minimum = base;
        maximum = base * 1000;
        step = base * 100;
        if (minimum < 1 || maximum <= minimum || maximum < 1) {
            minimum = 100;
            maximum = 100000000;
            step = 10000;
        }
        unitText = csvTr("lines");
        break;
    }
    case 1:
        minimum = 100;
        maximum = 2000;
        step = 100;
        unitText = QStringLiteral("MB");
        break;
    case 2:
        minimum = 1;
        maximum = 1440;
        step = 10;
        unitText = QStringLiteral("min");
        break;
    case 3:
        minimum = 1;
        maximum = 12;
        step = 1;
        unitText = QStringLiteral("h");
        break;
    case 4:
        minimum = 0;
        maximum = 100;
        step = 10;
        break;
    // Splitting at the start of the DAQ needs no size. The range collapses to 1, and
    // updateControls hides the spin box.
    default:
        minimum = 1;
        maximum = 1;
        step = 1;
        break;
    }
    m_ui->spinSplitSize->setRange(minimum, maximum);
    m_ui->spinSplitSize->setSingleStep(step);
    m_ui->spinSplitSize->setToolTip(csvTr("Limit set from %1 to %2 %3.").arg(minimum).arg(maximum).arg(unitText));
}

// Runs after the check box or the unit has changed. A size entered for one unit means nothing in
// another: 100000 lines would be cut to 1440 minutes, so a new unit starts at its minimum of 1.
void CSVControl::onSplitOptionChanged(bool fromUnitCombo)
{
    updateControls();
    applySplitLimits();
    if (fromUnitCombo) {
        const QSignalBlocker blocker(m_ui->spinSplitSize);
        m_ui->spinSplitSize->setValue(m_ui->spinSplitSize->minimum());
    }
}

// Derives the look of the controls from m_running, m_protocolMode and the split choice. It can be
// called at any time and must be called after m_running changes. The button that started the run
// turns into its stop button and stays enabled, while the other one is disabled until the run has
// ended.
void CSVControl::updateControls()
{
    const bool idle = !m_running;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_ui->labelCSVFormat, m_ui->comboColumnSeparator, m_ui->labelCSVFormat_2,
                                         m_ui->comboCSVNumberFormat, m_ui->checkBoxSplit})
        w->setEnabled(idle);
    const bool split = idle && m_ui->checkBoxSplit->isChecked();
    m_ui->comboBoxSplitUnit->setEnabled(split);
    m_ui->spinSplitSize->setEnabled(split);
    m_ui->timeEditSplitSize->setEnabled(split);
    const int unit = m_ui->comboBoxSplitUnit->currentIndex();
    // The size field gives way to the time field for unit 4 and has no counterpart for unit 5; the
    // other units use the number.
    m_ui->spinSplitSize->setVisible(unit != 4 && unit != 5);
    m_ui->timeEditSplitSize->setVisible(unit == 4);
    if (!m_protocolMode) {
        m_ui->btnStartProtocol->setEnabled(idle);
        m_ui->btnStartProtocol->setIcon(QIcon(QString::fromLatin1(kIconProtocol)));
        m_ui->btnStartProtocol->setToolTip(csvTr("$toolTipStartProtocol$"));
        if (idle) {
            m_ui->btnSnapshot->setIcon(QIcon(QString::fromLatin1(kIconSnapshot)));
            m_ui->btnSnapshot->setToolTip(csvTr("$toolTipStoreProtocol$"));
        } else {
            m_ui->btnSnapshot->setIcon(QIcon(QString::fromLatin1(kIconSnapshotCancel)));
            m_ui->btnSnapshot->setToolTip(csvTr("$toolTipCancelProtocol$"));
            // A language change meanwhile keeps the progress shown.
            if (m_ui->progressbar->isHidden()) {
                m_ui->progressbar->setMaximum(100);
                m_ui->progressbar->setValue(0);
                m_ui->progressbar->show();
            }
        }
    } else {
        m_ui->btnSnapshot->setEnabled(idle);
        m_ui->btnSnapshot->setIcon(QIcon(QString::fromLatin1(kIconSnapshot)));
        m_ui->btnSnapshot->setToolTip(csvTr("$toolTipStoreProtocol$"));
        if (idle) {
            m_ui->btnStartProtocol->setIcon(QIcon(QString::fromLatin1(kIconProtocol)));
            m_ui->btnStartProtocol->setToolTip(csvTr("$toolTipStartProtocol$"));
        } else {
            m_ui->btnStartProtocol->setIcon(QIcon(QString::fromLatin1(kIconProtocolCancel)));
            m_ui->btnStartProtocol->setToolTip(csvTr("$toolTipStopProtocol$"));
            if (m_ui->progressbar->isHidden()) {
                // Minimum and maximum both 0 make Qt show a moving busy indicator, since a
                // protocol has no known end to measure progress against.
                m_ui->progressbar->setMaximum(0);
                m_ui->progressbar->setValue(0);
                m_ui->progressbar->show();
            }
        }
    }
    if (idle)
        m_ui->progressbar->hide();
}

// Returns a folder to write to. mkpath creates missing levels and also succeeds when the folder
// exists; an empty or impossible path is reported in the status bar and replaced by the standard
// folder. The result is written back to the field, so the user sees which folder is used.
QString CSVControl::storageFolder()
{
    QString folder = m_ui->lineEditStorageFolder->text().trimmed();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        StatusBar::instance()->setStatusText(
            csvTr("Could not create path %1! Defaulting to standard path.").arg(folder), LogWarning, false, 5000);
        folder = UtilityHelper::getAppDataPath(QStringLiteral("Protocols"));
    }
    folder = QDir::toNativeSeparators(folder);
    m_ui->lineEditStorageFolder->setText(folder);
    return folder;
}

// Without a sensor the name for type 0 is used.
QString CSVControl::sensorTypeText() const
{
    const int type = m_sensor && m_sensor->sensorInstance() ? m_sensor->sensorInstance()->sensorType() : 0;
    QString name = NivoraQt::sensorTypeName(type, false);
    // Part of a file name: no folder separators, no blanks.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    return name;
}

// Gives the path without an extension, in the form folder/protocol_type_time or
// folder/snapshot_type_time. It also sets m_storageFolder and m_startTimeText; the header takes
// its RecordingDate from the latter, so this has to run before buildHeader.
QString CSVControl::baseFileName(bool protocol)
{
    m_storageFolder = storageFolder();
    // Hyphens stand in for the colons of the time, which Windows does not accept in file names.
    // The milliseconds keep apart two recordings begun within the same second.
    m_startTimeText = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss.zzz"));
    // The two-argument form of arg fills both places in one pass, so a percent sign in the type
    // name is not taken for a placeholder.
    const QString base = m_storageFolder + (protocol ? QStringLiteral("/protocol") : QStringLiteral("/snapshot")) +
                         QStringLiteral("_%1_%2").arg(sensorTypeText(), m_startTimeText);
    QSettings settings;
    settings.beginGroup(QString::fromLatin1(kCsvGroup));
    settings.setValue(QStringLiteral("LoadFilePath"), m_storageFolder);
    return QDir::toNativeSeparators(base);
}

// sender() is valid only while a slot runs in response to a signal, so the choice is made here and
// passed on as a plain flag. Other callers go straight to startRecording.
void CSVControl::startCSVWorker()
{
    startRecording(sender() == m_ui->btnStartProtocol);
}

// Starts a recording, or stops the one in progress when a run is active. Until the writer has
// proved usable nothing is announced, so a failed start has only the compaction block to take
// back.
void CSVControl::startRecording(bool protocol)
{
    // The visible bar covers the rest of a snapshot's minimum time, when the worker is done and
    // m_running is already false.
    if (m_running || m_ui->progressbar->isVisible()) {
        if (m_worker) {
            // Everything forwarded before this click is in the writer's queue;
            // the worker writes it in its last pass.
            if (m_protocolMode)
                detachWriter();
            emit stopCsvWriter();
        }
        return;
    }
    // The bar alone is not enough: it is not visible in a closed sidebar, and a language change
    // hides it as soon as m_running is false. Starting before the old run is closed would mix up
    // the compaction block and the end messages of the two runs.
    if (m_endPending)
        return;
    m_protocolMode = protocol;
    const QString base = baseFileName(protocol);
    qCInfo(lcCSVControl).noquote() << buildSettingsHeader().join(QStringLiteral("; "));

    CSVWorker* worker = nullptr;
    if (!protocol) {
        if (!m_buffer || !m_bufferMutex)
            return;
        // Keeps the buffer from dropping or moving data while the worker reads it. Every
        // successful block needs one release: below when there is no writer, otherwise in
        // onWorkerFinished.
        m_buffer->blockCompaction();
        CSVWorker::Range range(m_snapshotStart, m_snapshotEnd);
        if (m_videoSnapshotMode) {
            // One lock covers the test and both reads, so they describe the same state of the
            // buffer. Start and end are the same timestamp, which narrows the range to the newest
            // sample; an empty buffer leaves the range as set.
            QMutexLocker lock(m_bufferMutex);
            if (!m_buffer->isEmpty())
                range = CSVWorker::Range(m_buffer->lastTimestamp(), m_buffer->lastTimestamp());
        }
        worker = new CSVWorker(base, m_buffer, m_bufferMutex, range);
    } else {
        SignalOutputStream* stream = m_sensor ? m_sensor->getService<SignalOutputStream>() : nullptr;
        worker = new CSVWorker(base, stream);
    }
    if (!worker->hasWriter()) {
        delete worker;
        if (!protocol)
            m_buffer->unblockCompaction();
        return;
    }
    m_worker = worker;
    if (!protocol) {
        m_minimumTimer.start();
    } else if (m_source) {
        // The sink joins the source before the thread is started, so the recording begins with the
        // click and does not lose the samples of the thread's start-up. m_sink is kept because
        // detachWriter needs the same pointer to remove it.
        m_sink = worker->sink();
        m_source->addSink(m_sink);
    }
    // The two flags part at the end of a run: m_running falls when the worker reports its end,
    // m_endPending when the closing work is done, which for a short snapshot is later.
    m_running = true;
    m_endPending = true;
    emit writingToFile(true);
    updateControls();

    // The writer is set up by direct calls from this thread, which is why this comes before the
    // worker's thread is started below.
    CSVWriter* writer = worker->writer();
    writer->setSeparator(m_ui->comboColumnSeparator->currentIndex());
    writer->setUseDecimalComma(m_ui->comboCSVNumberFormat->currentIndex() != 0);
    writer->setPrecisions(m_precisions);
    writer->setHeader(buildHeader());
    if (protocol) {
        // A run that restarts under a new description goes on in a new part
        // with that description's header.
        QPointer<CSVControl> self(this);
        // The lambda holds a guarded pointer rather than this, because the worker can outlive the
        // sidebar; it then returns an empty header.
        writer->setHeaderSource([self]() { return self ? self->buildHeader() : QList<QStringList>(); });
    }
    if (m_ui->checkBoxSplit->isChecked()) {
        const int unit = m_ui->comboBoxSplitUnit->currentIndex();
        // The index of the combo box is passed on as the unit number, so the order of the items
        // has to match the writer's units.
        writer->setSplitUnit(unit);
        if (unit == CSVWriter::SplitTimeOfDay)
            writer->setSplitTime(m_ui->timeEditSplitSize->time());
        else
            writer->setSplitSize(m_ui->spinSplitSize->value());
    }

    auto* thread = new QThread(this);
    m_thread = thread;
    // Moved before the connections are used: signals to the worker are then handled in its own
    // thread, and its signals arrive in the GUI thread as queued events.
    worker->moveToThread(thread);
    // The chain of events at the end is fixed here: workerFinished lets the sidebar close the run
    // and makes the thread quit, and finished then deletes both the worker and the thread object.
    // Nothing else deletes them once the thread has started.
    connect(thread, &QThread::started, worker, &CSVWorker::startCSVWorker);
    connect(worker, &CSVWorker::progressPercentChanged, m_ui->progressbar, &QProgressBar::setValue);
    connect(worker, &CSVWorker::showStatusMessage, this, &CSVControl::onWorkerShowStatusMessage);
    connect(this, &CSVControl::stopCsvWriter, worker, &CSVWorker::requestCSVWorkerInterrupt);
    connect(worker, &CSVWorker::workerFinished, this, &CSVControl::onWorkerFinished);
    connect(worker, &CSVWorker::workerFinished, thread, &QThread::quit);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    thread->setObjectName(QStringLiteral("CSV Worker"));
    thread->start(QThread::InheritPriority);
    qCInfo(lcCSVControl).noquote() << QStringLiteral("Start ") + (protocol ? QStringLiteral("recording protocol")
                                                                           : QStringLiteral("taking snapshot"));
}

// Stops the flow of samples into the writer. Calls may repeat, as a stop click, a lost connection,
// a critical message and the end of the run can each lead here: the cleared m_sink makes a second
// call do nothing.
void CSVControl::detachWriter()
{
    if (m_sink && m_source)
        m_source->removeSink(m_sink);
    m_sink = nullptr;
}

// Concerns protocols only. A snapshot reads what is already in the buffer and can finish without
// the stream.
void CSVControl::onStreamConnectionLost()
{
    if (!m_running || !m_protocolMode || !m_worker)
        return;
    qCInfo(lcCSVControl) << "The connection to the sensor is lost: the protocol ends";
    // As a stop click: what the writer received is written first.
    detachWriter();
    emit stopCsvWriter();
}

// Closes a run, possibly in two calls. If a snapshot ends after 40 ms, the first call only clears
// m_running, because the timer is still active, and the timer's call at 300 ms does the rest. If
// it ends after 500 ms, the timer has already passed and this one call does everything.
void CSVControl::onWorkerFinished()
{
    m_running = false;
    qCInfo(lcCSVControl).noquote() << QStringLiteral("Stop ") + (m_protocolMode ? QStringLiteral("recording protocol")
                                                                                : QStringLiteral("taking snapshot"));
    if (m_minimumTimer.isActive() || !m_endPending)
        return;
    // Cleared before the closing work so that a further call returns above; a second release of
    // the compaction would break the balance with its block.
    m_endPending = false;
    if (m_protocolMode)
        detachWriter();
    else if (m_buffer)
        m_buffer->unblockCompaction();
    // Nothing is written any more: the file's name stays in view, in the past
    // tense, also when "Writing to" has timed out during a long recording; a
    // message of another kind still on display (a loss, an error) is left
    // alone.
    StatusBar* status = StatusBar::instance();
    const bool nothingElseShown = status->showsMessage(m_writingToText) || status->currentMessageType() < 0;
    if (!m_writingToText.isEmpty() && nothingElseShown) {
        // Cuts off the 12 characters of "Writing to: " and keeps the file name.
        const QString file = m_writingToText.mid(int(qstrlen(kWritingToPrefix)));
        status->setStatusText(QStringLiteral("Written to: %1").arg(file), LogInfo, true, 5000);
    }
    m_writingToText.clear();
    emit writingToFile(false);
    updateControls();
}

// While the worker is still busy this does nothing, and the worker's own signal closes the run
// later. A single-shot timer is no longer active when it fires, so onWorkerFinished passes its
// check.
void CSVControl::onSnapshotMinimumTimeReached()
{
    if (!m_running)
        onWorkerFinished();
}

void CSVControl::onWorkerShowStatusMessage(QString message, LogMessageType logType, bool overwrite)
{
    // With a split recording a later message replaces the earlier one, so the text at the end
    // names the file reported last.
    if (message.startsWith(QLatin1String(kWritingToPrefix)))
        m_writingToText = message;
    StatusBar::instance()->setStatusText(message, logType, overwrite, 5000);
    // No more samples for a target that cannot be written.
    if (logType == LogCritical && m_protocolMode && m_worker)
        detachWriter();
}

// The dialog opens in a folder that exists, because storageFolder has created or replaced it.
// Cancelling keeps that folder.
void CSVControl::chooseFolder()
{
    const QString folder = storageFolder();
    const QString chosen = QFileDialog::getExistingDirectory(
        this, csvTr("$OpenDirectory$"), folder, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (chosen.isEmpty()) {
        m_storageFolder = folder;
        return;
    }
    m_storageFolder = QDir::toNativeSeparators(chosen);
    m_ui->lineEditStorageFolder->setText(m_storageFolder);
}

void CSVControl::openFolder()
{
    m_storageFolder = storageFolder();
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_storageFolder));
}

// Prefers the name the sensor reports about itself and falls back to the name of its type.
QString CSVControl::controllerName() const
{
    QString name = m_sensor ? m_sensor->sensorInfo().value(QStringLiteral("SA_ControllerName")).toString() : QString();
    if (name.isEmpty()) {
        const int type = m_sensor && m_sensor->sensorInstance() ? m_sensor->sensorInstance()->sensorType() : 0;
        name = NivoraQt::sensorTypeName(type, false);
    }
    return name;
}

// Adds the lines that describe the sensor, as "key:value" items. Without a sensor instance it adds
// nothing, and the header begins with the channel table.
void CSVControl::buildSensorInfoHeader(QList<QStringList>& header) const
{
    if (!m_sensor || !m_sensor->sensorInstance())
        return;
    NivoraQt::SensorInstance* sensor = m_sensor->sensorInstance();
    const QString controller = controllerName();
    const QVariantMap parameters = sensor->openParameters();
    const QVector<QVariantMap>& informations = sensor->sensorInformations();
    const auto appendInfoItems = [&controller](QStringList& items, const QVariantMap& information) {
        for (auto it = information.constBegin(); it != information.constEnd(); ++it) {
            const QString value = it.value().toString();
            // Empty values are skipped, and so are values that begin with the controller's name,
            // which the SensorTypeName item already states.
            if (csvListedInfoKey(it.key()) && !value.isEmpty() && !value.startsWith(controller))
                items.append(it.key() + QLatin1Char(':') + value);
        }
    };

    // Types other than 57 get one line per information entry. The first line also carries name,
    // serial number and date, while the open parameters are repeated on each line.
    if (sensor->sensorType() != 57) {
        for (int i = 0; i < informations.size(); ++i) {
            QStringList items;
            if (i == 0) {
                items.append(QStringLiteral("SensorTypeName:") + controller);
                const QString serial = UtilityHelper::getSerialNumber(informations.first(), parameters, QString());
                if (!serial.isEmpty())
                    items.append(QStringLiteral("SerialNumber:") + serial);
                items.append(QStringLiteral("RecordingDate:") + m_startTimeText);
            }
            for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
                const QString value = it.value().toString();
                if (!value.isEmpty() && !csvHiddenParameter(it.key()))
                    items.append(it.key() + QLatin1Char(':') + value);
            }
            appendInfoItems(items, informations.at(i));
            header.append(items);
        }
        return;
    }

    // Type 57 gets a line for the group as a whole first, then one line for each of its sensors.
    QStringList group{
        QStringLiteral("SensorTypeName:") + controller, QStringLiteral("RecordingDate:") + m_startTimeText,
        QStringLiteral("SensorCount:%1").arg(parameters.value(QStringLiteral("IP_SensorCount"), 1).toString())};
    if (auto* handler = qobject_cast<SensorDAQHandler*>(m_sensor->getService<SignalOutputStream>())) {
        QString sync = handler->syncCommandName();
        // The command name is shortened for the header: "Set_Abc" is written as "Abc".
        sync.remove(QStringLiteral("Set_"));
        group.append(QStringLiteral("MultiSensorSync:%1").arg(sync));
    }
    header.append(group);
    for (int i = 0; i < informations.size(); ++i) {
        const QString tag = QStringLiteral("#%1").arg(i + 1);
        const QVariantMap& information = informations.at(i);
        const int type = UtilityHelper::getSensorType(information, parameters, tag);
        QStringList items{QStringLiteral("%1_SensorTypeName:%2").arg(tag, NivoraQt::sensorTypeName(type, false)),
                          QStringLiteral("SerialNumber:") +
                              UtilityHelper::getSerialNumber(information, parameters, tag)};
        for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
            const QString value = it.value().toString();
            // The tag at the end of the key assigns a parameter to its sensor. "#1" does not match
            // a key ending in "#11", because the hash has to stand directly before the last digit.
            if (!it.key().endsWith(tag) || value.isEmpty() || csvHiddenParameter(it.key()))
                continue;
            QString key = it.key();
            // The tag is dropped, since the line already belongs to one sensor: "IP_Abc#2" becomes
            // "IP_Abc". Keys with IP_SensorType keep it.
            if (!key.contains(QLatin1String("IP_SensorType")))
                key.remove(tag);
            items.append(key + QLatin1Char(':') + value);
        }
        appendInfoItems(items, information);
        header.append(items);
    }
}

// Adds a table with one line per major or mastered channel. It takes two passes: the first
// collects the extra columns from all listed channels, the second prints them, so that every line
// has a cell for every label, including those found only in a later channel.
void CSVControl::buildChannelTableHeader(QList<QStringList>& header) const
{
    const ChannelInfos description = m_source ? m_source->channelInfos() : ChannelInfos();
    const bool decimalComma = m_ui->comboCSVNumberFormat->currentIndex() != 0;
    QStringList labels{QStringLiteral("SignalName"), QStringLiteral("RangeMin"), QStringLiteral("RangeMax"),
                       QStringLiteral("ViewRange")};
    // The stream's rate as the driver states it now: some state it only
    // once the first frames came, after the chain was told its channels.
    double sensorDataRate = description.sensorDataRate();
    if (const SignalOutputStream* stream = m_sensor ? m_sensor->getService<SignalOutputStream>() : nullptr) {
        if (stream->channelInfos().sensorDataRate() > 0.0)
            sensorDataRate = stream->channelInfos().sensorDataRate();
    }
    // Placed right after the signal name. Without a known rate the column is left out altogether.
    if (sensorDataRate > 0.0)
        labels.insert(1, QStringLiteral("DataRate"));

    struct Row {
        int channel;
        QMap<QString, QString> cells;
    };
    QVector<Row> rows;
    for (int c = 0; c < description.channelCount(); ++c) {
        const bool mastered = c < m_mastering.size() && (m_mastering.at(c).state & SignalMasteringFilter::Applied);
        if (!description.isMajorSignal(c) && !mastered)
            continue;
        Row row{c, {}};
        const QString info = description.additionalInfo(c);
        if (!info.isEmpty()) {
            // New labels go behind the signal name in the order of the text. From "A=5", "B=0" and
            // "C=7" the columns A and C are inserted at 1 and 2, in front of DataRate, and B is
            // dropped for its zero. The position moves on only for a label that is new, and starts
            // at 1 again for the next channel.
            int insertAt = 1;
            // The driver ends every item with a line end; a recording's
            // header read back separates them with the text "\r\n".
            static const QRegularExpression kItemEnd(QStringLiteral("\r\n|\\\\r\\\\n"));
            for (const QString& part : info.split(kItemEnd)) {
                const QStringList pair = part.split(QLatin1Char('='));
                // Also skips the empty rest after the last line end, as well as items with more
                // than one equals sign.
                if (pair.size() != 2 || pair.at(1).isEmpty() || pair.at(1) == QLatin1String("0"))
                    continue;
                if (!labels.contains(pair.at(0)))
                    labels.insert(std::min(insertAt++, int(labels.size())), pair.at(0));
                row.cells.insert(pair.at(0), pair.at(1));
            }
        }
        // The two columns are added once, at the end of the table, and stay out when no mastering
        // settings exist. Offset and set point carry the original unit because, unlike the ranges
        // below, they are not converted.
        if (c < m_mastering.size()) {
            if (!labels.contains(QStringLiteral("SetPoint")))
                labels << QStringLiteral("AppliedOffset") << QStringLiteral("SetPoint");
            const QString unit = QLatin1Char(' ') + description.originalUnitText(c);
            row.cells.insert(QStringLiteral("AppliedOffset"), csvNumberText(m_mastering.at(c).appliedOffset) + unit);
            row.cells.insert(QStringLiteral("SetPoint"), csvNumberText(m_mastering.at(c).setPoint) + unit);
        }
        rows.append(row);
    }

    QStringList labelLine;
    for (const QString& label : labels)
        labelLine.append(label.leftJustified(kTableCellWidth, QLatin1Char(' ')));
    header.append(labelLine);
    for (const Row& row : rows) {
        const int c = row.channel;
        // Ranges are held in the channel's original unit and written in its present one: with a
        // factor of 0.001 a limit of 500 becomes 0.5. Other channels keep their numbers.
        const double factor =
            description.isDistanceChannel(c)
                ? UtilityHelper::getDistanceUnitFactor(description.originalUnit(c), description.channelUnit(c))
                : 1.0;
        const QString unit = QLatin1Char(' ') + description.channelUnitText(c);
        // A range of no width is one the sensor did not give: the cells stay empty.
        const bool hasRange = description.rangeMin(c) != description.rangeMax(c);
        QStringList line;
        for (const QString& label : labels) {
            QString cell;
            if (label == QLatin1String("SignalName"))
                cell = description.channelName(c);
            else if (label == QLatin1String("OriginalUnit"))
                cell = description.originalUnitText(c);
            else if (label == QLatin1String("DataRate"))
                cell = csvNumberText(sensorDataRate) + QStringLiteral(" Hz");
            else if (label == QLatin1String("RangeMin") && hasRange)
                cell = csvNumberText(description.rangeMin(c) * factor) + unit;
            else if (label == QLatin1String("RangeMax") && hasRange)
                cell = csvNumberText(description.rangeMax(c) * factor) + unit;
            else if (label == QLatin1String("RangeMin") || label == QLatin1String("RangeMax"))
                cell.clear();
            else if (label == QLatin1String("ViewRange"))
                cell = csvNumberText(description.viewRange(c) * factor) + unit;
            else
                cell = row.cells.value(label);
            line.append(csvCell(cell, decimalComma));
        }
        header.append(line);
    }
    if (m_sensor && m_sensor->sensorInstance() && m_sensor->sensorInstance()->hasVideoSignals()) {
        const int arrays = description.arrayChannelCount();
        // The array channels follow the value channels, so valueChannelCount is the index of the
        // first one; its resolution stands for the line. Without array channels both numbers are
        // 0.
        const int resolution = arrays > 0 ? description.videoResolution(description.valueChannelCount()) : 0;
        header.append(
            {QStringLiteral("VideoResolution:%1").arg(resolution), QStringLiteral("VideoSignalCount:%1").arg(arrays)});
    }
}

// Lists the format choices as the texts shown in the controls, thus in the language of the
// interface. The same items go into the file header and into the log at the start.
QStringList CSVControl::buildSettingsHeader() const
{
    QStringList items{QStringLiteral("Separator:") + m_ui->comboColumnSeparator->currentText(),
                      QStringLiteral("DecimalComma:") + m_ui->comboCSVNumberFormat->currentText()};
    if (m_ui->checkBoxSplit->isChecked()) {
        items.append(QStringLiteral("SplitSize:%1").arg(m_ui->spinSplitSize->value()));
        items.append(QStringLiteral("SplitUnit:") + m_ui->comboBoxSplitUnit->currentText());
    }
    return items;
}

// Adds the line that names the data columns. The buffer's channel description comes first and the
// source's serves when there is no buffer.
void CSVControl::buildColumnHeader(QList<QStringList>& header) const
{
    const ChannelInfos description =
        m_buffer ? m_buffer->channelInfos() : (m_source ? m_source->channelInfos() : ChannelInfos());
    const bool videoModeCommand =
        m_sensor && m_sensor->sensorInstance() && m_sensor->sensorInstance()->supportsVideoMode();
    // Array channels get columns only if there are some and the sensor has no video mode;
    // otherwise the list ends with the value channels.
    const int listed = description.arrayChannelCount() > 0 && !videoModeCommand ? description.channelCount()
                                                                                : description.valueChannelCount();
    QStringList items{QStringLiteral("YYYY-MM-DD date"), QStringLiteral("DAQ-Time"), QStringLiteral("Epoch time (ms)")};
    for (int c = 0; c < listed; ++c) {
        if (description.isHiddenChannel(c))
            continue;
        // With two value channels, index 2 is the first array channel and is labelled by its size,
        // for example "Name (512 pixels)". A value channel without a unit gets "#", so the
        // brackets are not left empty.
        QString unit = c >= description.valueChannelCount() ? QStringLiteral("%1 pixels").arg(description.pixelCount(c))
                                                            : description.channelUnitText(c);
        if (unit.isEmpty())
            unit = QStringLiteral("#");
        items.append(QStringLiteral("%1 (%2)").arg(description.channelName(c), unit));
    }
    header.append(items);
}

// Puts the header together from the present state of the controls and the sensor. It runs once at
// the start, and again through the header source when a protocol goes on under a new description.
// The column names come last, directly before the data.
QList<QStringList> CSVControl::buildHeader() const
{
    QList<QStringList> header;
    buildSensorInfoHeader(header);
    buildChannelTableHeader(header);
    // Added as a single line, which is present even when no processing header was set.
    header.append(m_processingHeader);
    header.append(buildSettingsHeader());
    buildColumnHeader(header);
    return header;
}
