// The form of one result entry: a header row (name, interface, blink box,
// raw-view toggle) over a body row (picture, parameter pages, actions).
#include "Dialogs/SensorFinder/finderresultwidget.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The context is the widget's class name and must stay the same as in finderresultwidget.cpp, or
// texts used in both places would be looked up separately.
QString formTr(const char* text)
{
    return QCoreApplication::translate("FinderResultWidget", text);
}

// Sets what the four action buttons share. The text is left to retranslateUi(), which then also
// widens the minimum of 200 where the text needs more. The height stays between 30 and 32.
QCommandLinkButton* commandButton(QWidget* parent, const char* name, const char* icon)
{
    auto* button = new QCommandLinkButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setMinimumSize(200, 30);
    button->setMaximumHeight(32);

    return button;
}

}  // namespace

// Fills the member pointers, so it must run before any of them is used, and only once per frame.
// The widgets end up as children of the frame, directly or through their containers, and are
// deleted with it; the struct itself frees nothing.
void Ui_FinderResultWidget::setupUi(QFrame* frame)
{
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("FinderResultWidget"));
    frame->resize(734, 520);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Plain);
    frame->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(frame);
    outer->setObjectName(QStringLiteral("verticalLayout"));

    horizontalWidget = new QWidget(frame);
    horizontalWidget->setObjectName(QStringLiteral("horizontalWidget"));
    gridLayout_1 = new QGridLayout(horizontalWidget);
    gridLayout_1->setObjectName(QStringLiteral("gridLayout_1"));
    gridLayout_1->setContentsMargins(0, 0, 0, 0);
    labelName = new QLabel(horizontalWidget);
    labelName->setObjectName(QStringLiteral("labelName"));
    // The font is copied, changed and set again because the label hands out its font only for
    // reading.
    QFont bold = labelName->font();
    bold.setBold(true);
    labelName->setFont(bold);
    gridLayout_1->addWidget(labelName, 0, 0);
    labelInterface = new QLabel(horizontalWidget);
    labelInterface->setObjectName(QStringLiteral("labelInterface"));
    // Rich text lets the address appear as a link. It also means that whatever is set here must
    // already be escaped, which interfaceText() takes care of.
    labelInterface->setTextFormat(Qt::RichText);
    gridLayout_1->addWidget(labelInterface, 0, 1);
    // The expanding spacer takes the spare width, which keeps the name and the interface at the
    // left and pushes the blink box and the raw-view toggle to the right edge.
    gridLayout_1->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    checkBoxBlinkLED = new QCheckBox(horizontalWidget);
    checkBoxBlinkLED->setObjectName(QStringLiteral("checkBoxBlinkLED"));
    checkBoxBlinkLED->setStyleSheet(
        QStringLiteral("QCheckBox::indicator { width: 20px; height: 20px; }"
                       "QCheckBox::indicator:checked { image: url(:/icons/light-bulb-off.svg); }"
                       "QCheckBox::indicator:unchecked { image: url(:/icons/light-bulb-on.svg); }"));
    gridLayout_1->addWidget(checkBoxBlinkLED, 0, 3);
    gridLayout_1->addItem(new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 4);
    btnShowAllParams = new QToolButton(horizontalWidget);
    btnShowAllParams->setObjectName(QStringLiteral("btnShowAllParams"));
    btnShowAllParams->setCheckable(true);
    gridLayout_1->addWidget(btnShowAllParams, 0, 5);
    line = new QFrame(horizontalWidget);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // Spans all six columns, 0 to 5; a further header column needs a larger span.
    gridLayout_1->addWidget(line, 1, 0, 1, 6);
    outer->addWidget(horizontalWidget);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto* pictureColumn = new QVBoxLayout();
    labelImage = new QPushButton(frame);
    labelImage->setObjectName(QStringLiteral("labelImage"));
    labelImage->setMaximumSize(100, 80);
    labelImage->setIconSize(QSize(80, 100));
    labelImage->setFlat(true);
    pictureColumn->addWidget(labelImage);
    // Takes the spare height, so the picture stays at the top when the parameter side grows.
    pictureColumn->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_2->addLayout(pictureColumn);

    stackParams = new QStackedWidget(frame);
    stackParams->setObjectName(QStringLiteral("stackParams"));
    // Created without a parent, as is page_2; adding it to the stack below makes the stack its
    // owner.
    page = new QWidget();
    page->setObjectName(QStringLiteral("page"));
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // Gets no layout here: the constructor of FinderResultWidget installs the grid and would fail
    // to do so if one were already set.
    gbParameters = new QGroupBox(page);
    gbParameters->setObjectName(QStringLiteral("gbParameters"));
    gbParameters->setMinimumSize(240, 60);
    pageLayout->addWidget(gbParameters);
    cbAddToMultiDAQ = new QCheckBox(page);
    cbAddToMultiDAQ->setObjectName(QStringLiteral("cbAddToMultiDAQ"));
    // The rule for the disabled state stands last on purpose of order: the selectors weigh the
    // same, so the later one wins and a disabled box shows its own image whether it is checked or
    // not.
    cbAddToMultiDAQ->setStyleSheet(
        QStringLiteral("QCheckBox::indicator { width: 18px; height: 18px; }"
                       "QCheckBox::indicator:checked { image: url(:/icons/Added_Sensor_Green.svg); }"
                       "QCheckBox::indicator:unchecked { image: url(:/icons/Add_Sensor.svg); }"
                       "QCheckBox::indicator:disabled { image: url(:/icons/Add_Sensor_Disabled.svg); }"));
    pageLayout->addWidget(cbAddToMultiDAQ, 0, Qt::AlignTop);
    // Added first and therefore index 0, with page_2 as index 1; onShowAllParamsToggled() switches
    // by these numbers.
    stackParams->addWidget(page);
    page_2 = new QWidget();
    page_2->setObjectName(QStringLiteral("page_2"));
    auto* page2Layout = new QVBoxLayout(page_2);
    page2Layout->setContentsMargins(0, 0, 0, 0);
    gbRawParams = new QGroupBox(page_2);
    gbRawParams->setObjectName(QStringLiteral("gbRawParams"));
    page2Layout->addWidget(gbRawParams);
    stackParams->addWidget(page_2);
    // The stretch factor gives spare width to the parameter pages, not to the picture or the
    // buttons.
    horizontalLayout_2->addWidget(stackParams, 1);

    auto* actions = new QVBoxLayout();
    btnShowDaq = commandButton(frame, "btnShowDaq", ":/icons/sorvex_start-without-border.svg");
    actions->addWidget(btnShowDaq);
    btnOpenWebPage = commandButton(frame, "btnOpenWebPage", ":/icons/Tabbar_home.svg");
    actions->addWidget(btnOpenWebPage);
    baudRateInfoLabel = new QLabel(frame);
    baudRateInfoLabel->setObjectName(QStringLiteral("baudRateInfoLabel"));
    baudRateInfoLabel->setAlignment(Qt::AlignCenter);
    baudRateInfoLabel->setMinimumWidth(220);
    baudRateInfoLabel->setWordWrap(true);
    // The grey rule makes the hint lose its warning colour when the label or a parent is disabled.
    baudRateInfoLabel->setStyleSheet(
        QStringLiteral("QLabel { color: red; font-size: 8pt; } QLabel:disabled { color: grey; }"));
    actions->addWidget(baudRateInfoLabel);
    btnIpConfig = commandButton(frame, "btnIpConfig", ":/icons/Tabbar_adjustment.svg");
    actions->addWidget(btnIpConfig);
    configureSerial = commandButton(frame, "configureSerial", ":/icons/Tabbar_settings.svg");
    actions->addWidget(configureSerial);
    // Keeps the visible buttons together at the top; hidden ones take up no space in the column.
    actions->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_2->addLayout(actions);
    outer->addLayout(horizontalLayout_2);

    // Comes last because it writes to widgets from every part of the form and would meet null
    // pointers earlier.
    retranslateUi(frame);
}

// Runs at setup and again on each language change. It sets the default texts without regard to
// state, so FinderResultWidget::retranslate() has to restore the ones that depend on it
// afterwards.
void Ui_FinderResultWidget::retranslateUi(QFrame* frame)
{
    frame->setWindowTitle(formTr("Frame"));
    // The placeholder is written only into an empty label, so a language change does not overwrite
    // the sensor's name.
    if (labelName->text().isEmpty())
        labelName->setText(QStringLiteral("<SensorName>"));
    labelInterface->setToolTip(formTr("Connection parameters: Channel number, card number and usb-ID are 0 based."));
    btnShowAllParams->setText(formTr("$RawParameterView$"));
    btnShowAllParams->setToolTip(formTr("$ShowParamNivora$"));
    gbParameters->setTitle(formTr("Parameters"));
    cbAddToMultiDAQ->setText(formTr("Add to multi-sensor mode"));
    cbAddToMultiDAQ->setToolTip(formTr("Several sensors at the same interface board can be acquired simultaneously"));
    gbRawParams->setTitle(formTr("$RawParameters$"));
    btnShowDaq->setText(formTr("$StartDataAccquisition$"));
    btnShowDaq->setToolTip(formTr("Opens the found sensor for DAQ"));
    btnOpenWebPage->setText(formTr("$OpenWebPage$"));
    btnOpenWebPage->setToolTip(formTr("$OpenWebpage$"));
    baudRateInfoLabel->setText(formTr("$>900 kBaud for web site recommended$"));
    baudRateInfoLabel->setToolTip(
        formTr("$The web interface requires more than 900 kBaud for a responsive interface.$"));
    btnIpConfig->setText(formTr("$ConfigureSensorIP$"));
    btnIpConfig->setToolTip(formTr("$ChangeIp$"));
    configureSerial->setText(formTr("$ConfigureSerial$"));
    configureSerial->setToolTip(formTr("$ChangeSerial$"));
    // At least 200 wide, and never narrower than the text.
    for (QCommandLinkButton* button : {btnShowDaq, btnOpenWebPage, btnIpConfig, configureSerial})
        button->setMinimumWidth(qMax(200, static_cast<QWidget*>(button)->sizeHint().width()));
}
