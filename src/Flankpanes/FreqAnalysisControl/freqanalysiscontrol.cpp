#include "Flankpanes/FreqAnalysisControl/freqanalysiscontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString freqAnalysisTr(const char* key)
{
    return QCoreApplication::translate("FreqAnalysisControl", key);
}

// The entry's text as an integer, 0 without a current entry.
int freqAnalysisEntryValue(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? 0 : combo->currentText().toInt();
}

}  // namespace

void Ui_FreqAnalysisControl::setupUi(Flankpane* sidebar)
{
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("FreqAnalysisControl"));
    sidebar->resize(290, 408);
    sidebar->setMinimumSize(290, 0);
    sidebar->setMaximumSize(290, QWIDGETSIZE_MAX);
    sidebar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    sidebarContainer = new QWidget(sidebar);
    sidebarContainer->setObjectName(QStringLiteral("sidebarContainer"));
    sidebarContainer->setGeometry(0, 0, 203, 354);
    sidebarContainer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    const int bottom = sidebarContainer->style()->pixelMetric(QStyle::PM_LayoutBottomMargin);
    verticalLayout->setContentsMargins(0, 5, 5, bottom);

    const auto makeLabel = [this](const char* name) {
        auto* l = new QLabel(sidebarContainer);
        l->setObjectName(QString::fromLatin1(name));
        l->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        return l;
    };
    const auto makeCombo = [this](const char* name, const QStringList& items) {
        auto* c = new QComboBox(sidebarContainer);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        c->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        return c;
    };
    const auto makeLine = [this](const char* name) {
        auto* g = new QGroupBox(sidebarContainer);
        g->setObjectName(QString::fromLatin1(name));
        g->setMinimumSize(0, 1);
        g->setMaximumSize(QWIDGETSIZE_MAX, 1);
        g->setStyleSheet(QStringLiteral("border: 20px solid gray;"));
        return g;
    };
    const auto addSpacer = [this]() {
        verticalLayout->addItem(new QSpacerItem(20, 7, QSizePolicy::Minimum, QSizePolicy::Expanding));
    };

    label = makeLabel("label");
    verticalLayout->addWidget(label);
    comboBox = makeCombo("comboBox", {"16", "32", "64", "128", "256", "512", "1024", "2048"});
    verticalLayout->addWidget(comboBox);
    addSpacer();
    groupBox_2 = makeLine("groupBox_2");
    verticalLayout->addWidget(groupBox_2);
    addSpacer();
    label_2 = makeLabel("label_2");
    verticalLayout->addWidget(label_2);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    maximaCount = makeCombo("maximaCount", {"1", "2", "3", "4", "5"});
    horizontalLayout->addWidget(maximaCount);
    markMaximas = new QCheckBox(sidebarContainer);
    markMaximas->setObjectName(QStringLiteral("markMaximas"));
    horizontalLayout->addWidget(markMaximas);
    verticalLayout->addLayout(horizontalLayout);
    label_3 = makeLabel("label_3");
    verticalLayout->addWidget(label_3);
    maximaDistance = new QDoubleSpinBox(sidebarContainer);
    maximaDistance->setObjectName(QStringLiteral("maximaDistance"));
    maximaDistance->setRange(0.0, 1000.0);
    maximaDistance->setDecimals(2);
    maximaDistance->setValue(20.0);
    verticalLayout->addWidget(maximaDistance);
    addSpacer();
    groupBox = makeLine("groupBox");
    verticalLayout->addWidget(groupBox);
    addSpacer();
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    overwriteZero = new QCheckBox(sidebarContainer);
    overwriteZero->setObjectName(QStringLiteral("overwriteZero"));
    horizontalLayout_2->addWidget(overwriteZero);
    zeroValue = new QDoubleSpinBox(sidebarContainer);
    zeroValue->setObjectName(QStringLiteral("zeroValue"));
    zeroValue->setRange(0.0, 99.99);
    zeroValue->setDecimals(3);
    horizontalLayout_2->addWidget(zeroValue);
    verticalLayout->addLayout(horizontalLayout_2);
    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    verticalLayout->addLayout(horizontalLayout_3);

    sidebar->set_container_widget(sidebarContainer);
    retranslateUi(sidebar);
    comboBox->setCurrentIndex(0);
    maximaCount->setCurrentIndex(0);
}

void Ui_FreqAnalysisControl::retranslateUi(Flankpane* sidebar)
{
    sidebar->setProperty("title", freqAnalysisTr("$FrequencyAnalysis$"));
    label->setText(freqAnalysisTr("$WindowSize$"));
    comboBox->setToolTip(freqAnalysisTr("$toolTipWindowSize$"));
    label_2->setText(freqAnalysisTr("$MaximaCount$"));
    maximaCount->setToolTip(freqAnalysisTr("$toolTipMaximaCount$"));
    markMaximas->setText(freqAnalysisTr("$MarkMaximas$"));
    label_3->setText(freqAnalysisTr("$MinimumDistance$"));
    label_3->setToolTip(QString());
    maximaDistance->setToolTip(freqAnalysisTr("$toolTipMinimumDistance$"));
    overwriteZero->setText(freqAnalysisTr("$OverwriteZero$"));
    groupBox_2->setTitle(QString());
    groupBox->setTitle(QString());
}

FreqAnalysisControl::FreqAnalysisControl(QWidget* parent) : Flankpane(parent), m_ui(new Ui_FreqAnalysisControl)
{
    m_ui->setupUi(this);
    Ui_FreqAnalysisControl& ui = *m_ui;
    connect(ui.comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this]() { emit fftWindowSizeChanged(freqAnalysisEntryValue(m_ui->comboBox)); });
    connect(ui.maximaCount, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this]() { emit maxCountChanged(freqAnalysisEntryValue(m_ui->maximaCount)); });
    connect(ui.maximaDistance, &QDoubleSpinBox::editingFinished, this,
            [this]() { emit minMaximaDiffChanged(m_ui->maximaDistance->value()); });
    connect(ui.zeroValue, &QDoubleSpinBox::editingFinished, this,
            [this]() { emit overwriteZeroValueChanged(m_ui->zeroValue->value()); });
    connect(ui.markMaximas, &QCheckBox::stateChanged, this, &FreqAnalysisControl::markMaximasChanged);
    connect(ui.overwriteZero, &QCheckBox::stateChanged, this, &FreqAnalysisControl::overwriteZeroChanged);
    connect(ui.overwriteZero, &QCheckBox::stateChanged, ui.zeroValue,
            [this](int state) { m_ui->zeroValue->setEnabled(state != 0); });
    ui.zeroValue->setEnabled(ui.overwriteZero->isChecked());
    setTouchClickEnabled(true);
}

FreqAnalysisControl::~FreqAnalysisControl() = default;

void FreqAnalysisControl::setWindowSize(int size)
{
    if (size < 1 || (size & (size - 1)) != 0)
        return;
    int log2 = 0;
    while ((1 << log2) < size)
        ++log2;
    const int index = log2 - 4;
    m_ui->comboBox->setCurrentIndex(index >= 0 && index < m_ui->comboBox->count() ? index : -1);
}

void FreqAnalysisControl::setMaximaCount(int count)
{
    const int index = count - 1;
    m_ui->maximaCount->setCurrentIndex(index >= 0 && index < m_ui->maximaCount->count() ? index : -1);
}

void FreqAnalysisControl::setMinMaximaDifference(double difference)
{
    m_ui->maximaDistance->setValue(difference);
}

void FreqAnalysisControl::setMarkMaximas(bool mark)
{
    m_ui->markMaximas->setChecked(mark);
}

void FreqAnalysisControl::setOverwriteZero(bool overwrite)
{
    m_ui->overwriteZero->setChecked(overwrite);
}

void FreqAnalysisControl::setOverwriteZeroValue(double value)
{
    m_ui->zeroValue->setValue(value);
}

void FreqAnalysisControl::retranslate()
{
    Ui_FreqAnalysisControl& ui = *m_ui;
    const int window = ui.comboBox->currentIndex();
    const int maxima = ui.maximaCount->currentIndex();
    const bool windowBlocked = ui.comboBox->blockSignals(true);
    const bool maximaBlocked = ui.maximaCount->blockSignals(true);
    ui.retranslateUi(this);
    ui.comboBox->setCurrentIndex(window);
    ui.maximaCount->setCurrentIndex(maxima);
    ui.comboBox->blockSignals(windowBlocked);
    ui.maximaCount->blockSignals(maximaBlocked);
}
