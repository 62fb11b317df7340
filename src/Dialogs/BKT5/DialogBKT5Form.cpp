/*
 * Builds the whole widget tree of a settings page in code and keeps a pointer to each widget that
 * later code needs in the members of Ui_DialogBKT5. setupUi drives everything: it prepares the
 * form, has the tab builders and the display group builder create their parts, joins those parts
 * under one scroll area, chains the keyboard focus and then calls retranslateUi for the texts. The
 * builders create and arrange widgets but set hardly any visible text, so the page is complete
 * after retranslateUi has run. The small helpers at the top give widgets their object names and
 * shared looks. Widgets belong to their Qt parents, and through them to the form, so the member
 * pointers own nothing.
 */
#include "Dialogs/BKT5/DialogBKT5.h"

#include "Lumbrin/xjqtcolorbutton.h"
#include "Lumbrin/xjqtgroupboxcombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <climits>

namespace {

// Looks the text up under the context "DialogBKT5", which must match the context in the
// translation files. With no translation installed, the source text itself comes back, so the page
// still reads in English.
QString formTr(const char* text)
{
    return QCoreApplication::translate("DialogBKT5", text);
}

// Creates a widget and gives it an object name, which findChild and style sheet selectors can use.
// With a null parent the widget has no owner yet: the caller must hand it to a tab widget or
// scroll area, which then takes it over.
template <typename W>
W* named(const char* name, QWidget* parent)
{
    auto* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The default height is Qt's own upper limit for widgets, so a call without the last argument
// leaves the label's height unrestricted.
QLabel* label(const char* name, QWidget* parent, int maximumHeight = QWIDGETSIZE_MAX)
{
    auto* l = named<QLabel>(name, parent);
    l->setMaximumHeight(maximumHeight);
    return l;
}

// The button is 60 by 60 whatever icon size is passed. An icon size of 60 covers it completely,
// which suits the flat buttons, while 56 leaves 2 px on each side for a visible frame. The icon
// path is used as given, and resource paths are case-sensitive, so its spelling must match the
// resource entry, extension included.
QPushButton* iconButton(const char* name, QWidget* parent, const char* iconPath, int iconSize, bool flat)
{
    auto* button = named<QPushButton>(name, parent);
    button->setFixedSize(60, 60);
    button->setIcon(QIcon(QLatin1String(iconPath)));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setFlat(flat);
    return button;
}

// Word wrap lets a long text grow downwards instead of widening the page, and the top-left
// alignment keeps short texts at the start of the reserved area. Rich text is set outright, so
// markup is interpreted without Qt guessing the format.
QLabel* helpLabel(const char* name, QWidget* parent)
{
    auto* l = named<QLabel>(name, parent);
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// Makes an output field: it can't be edited, and since it is disabled it takes no focus either.
// The given text is a sample that stays visible until other code calls setText, which works on a
// disabled field too.
QLineEdit* valueEdit(const char* name, QWidget* parent, const char* text)
{
    auto* edit = named<QLineEdit>(name, parent);
    edit->setText(QLatin1String(text));
    edit->setReadOnly(true);
    edit->setEnabled(false);
    edit->setMaximumSize(88, 20);
    return edit;
}

// Entry i holds the text of 2 to the power i, so index and value convert directly: index 0 is "1",
// index 3 is "8" and index 10 is "1024". The items carry no user data, so a reader has to go by
// the index or the text.
QComboBox* powersOfTwo(const char* name, QWidget* parent, int count)
{
    auto* combo = named<QComboBox>(name, parent);
    // The shift works on an int, so count must stay at 31 or below; a shift by 31 would no longer
    // fit.
    for (int i = 0; i < count; ++i)
        combo->addItem(QString::number(1 << i));
    combo->setMaxVisibleItems(20);
    return combo;
}

// The text views' font (also named in the summaries' HTML) is a Windows
// one: where it is missing, the system's fixed font stands in for it, so the
// summaries' columns line up.
QFont consoleFont()
{
    const QString family = QStringLiteral("Lucida Console");
    QFontDatabase fonts;
    // Both checks matter. A substitution already registered, by an earlier call or elsewhere in
    // the program, is left alone, so the second text view doesn't repeat the search or add a
    // further entry.
    if (!fonts.families().contains(family) && QFont::substitutes(family).isEmpty()) {
        QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        const QStringList families = fonts.families();
        // The system's fixed font is kept if it really has a fixed pitch. Otherwise the loop walks
        // through the installed families and stops at the first one that has. If none has, it ends
        // on the last family in the list, and columns may then not line up.
        for (auto it = families.begin(); !fonts.isFixedPitch(fixed) && it != families.end(); ++it)
            fixed = *it;
        // Substitutions apply to the whole application, not just to the font returned here. That
        // is how HTML that names the family gets the same replacement.
        QFont::insertSubstitution(family, fixed);
    }
    QFont font(family);
    // The style hint steers Qt's own font matching towards a monospaced face if neither the family
    // nor its substitute can be used.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

}  // namespace

// Outside any namespace, as the resource macro needs.
static void initBKTPageResources()
{
    // Registers the compiled resource collection by hand. This is needed when it is linked in from
    // a static library, where its automatic registration may be dropped. The argument must match
    // the base name of the .qrc file, and the call may be repeated.
    Q_INIT_RESOURCE(dialogbkt5);
}

// Call this once per form, before using any member pointer. The form must not be null and must not
// have a layout yet, since one is installed here. The order inside counts: pages are built, then
// joined to the form, then put in the tab order, and the texts come last.
void Ui_DialogBKT5::setupUi(QWidget* form)
{
    initBKTPageResources();
    // A name that the caller has already set is kept, so style sheets or lookups that rely on it
    // go on working.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("DialogBKT5"));
    form->resize(760, 834);
    form->setWindowTitle(QStringLiteral("Form"));
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    form->setMinimumSize(0, 0);
    // The form paints its own background from the palette's Window colour, which is set to white
    // just below.
    form->setAutoFillBackground(true);
    QPalette palette = form->palette();
    // All three colour groups are set, so the page stays white when its window loses focus or the
    // form is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, QColor(255, 255, 255));
        palette.setColor(group, QPalette::Window, QColor(255, 255, 255));
    }
    form->setPalette(palette);
    // The sizes below were drawn for an 8-point font; larger ones overrun
    // them. Styled widgets take their font from the style sheet only.
    form->setStyleSheet(QStringLiteral("QScrollArea QGroupBox, QScrollArea QFrame { background-color: #ffffff; }\n"
                                       "QWidget { font-size: 8pt; }"));

    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    scrollArea = named<QScrollArea>("scrollArea", form);
    scrollArea->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area itself out of the keyboard focus; the controls inside it still take
    // focus.
    scrollArea->setFocusPolicy(Qt::NoFocus);
    // Lets the contents follow the width and height of the scroll area. Without it they would stay
    // at their own size and the expanding spacers below would have nothing to fill.
    scrollArea->setWidgetResizable(true);
    // Created without a parent because setWidget further down hands it to the scroll area, which
    // then owns it.
    scrollAreaWidgetContents_5 = named<QWidget>("scrollAreaWidgetContents_5", nullptr);
    auto* contentsLayout = new QVBoxLayout(scrollAreaWidgetContents_5);
    contentsLayout->setObjectName(QStringLiteral("verticalLayout_5"));

    BKT_tabWidget = named<QTabWidget>("BKT_tabWidget", scrollAreaWidgetContents_5);
    // At least 390 high, and as high as its tabs and pages need: the tabs
    // above the fixed 381 of the modulation page take more than 9 px, and
    // at 390 the page's lower part was cut off.
    BKT_tabWidget->setMinimumHeight(390);
    // With the Maximum policy the tab widget doesn't grow past its size hint. Spare height goes to
    // the expanding spacer at the bottom of the contents instead.
    BKT_tabWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    BKT_tabWidget->setFocusPolicy(Qt::NoFocus);
    BKT_tabWidget->tabBar()->setAutoHide(false);
    BKT_tabWidget->setStyleSheet(
        QStringLiteral("QTabWidget, QTabWidget QStackedWidget, QTabWidget QScrollArea, XJQtGroupBoxCombo "
                       "{ background-color: rgba(255, 255, 255, 255); }"));
    // The three builders don't depend on each other, but each must run before its page is added
    // below, because it creates that page. Until addTab takes them over, the pages have no parent.
    setupModulationTab();
    setupSetupTab();
    setupOverviewTab();
    // The order of these calls fixes the indexes: tab_3 is 0, tab is 1 and tab_2 is 2. The
    // setCurrentIndex call at the end of setupUi relies on it. The titles stay blank until
    // retranslateUi sets them.
    BKT_tabWidget->addTab(tab_3, QString());
    BKT_tabWidget->addTab(tab, QString());
    BKT_tabWidget->addTab(tab_2, QString());
    contentsLayout->addWidget(BKT_tabWidget);

    auto* displayRow = new QHBoxLayout();
    displayRow->setObjectName(QStringLiteral("horizontalLayout_display"));
    // Creates groupBoxControlDisplay, so it must come before the next line uses that pointer.
    setupDisplayGroup(scrollAreaWidgetContents_5);
    displayRow->addWidget(groupBoxControlDisplay);
    // Takes up the spare width, so the display group, which has a fixed size, stays at the left.
    displayRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    contentsLayout->addLayout(displayRow);
    // Pushes the tabs and the display group to the top when the form is higher than they need.
    contentsLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    scrollArea->setWidget(scrollAreaWidgetContents_5);
    verticalLayout->addWidget(scrollArea);

    // This box sits below the scroll area, not in it, so it stays in view while the contents
    // scroll.
    useColorStableModulation_checkBox = named<QCheckBox>("useColorStableModulation_checkBox", form);
    verticalLayout->addWidget(useColorStableModulation_checkBox);

    // The order in which the Tab key visits these widgets. Since setTabOrder requires both of its
    // widgets to be in the same window, the chain can be built only now that the pages and the
    // scroll contents have been attached to the form. The array copies the pointers, so all of
    // them must be assigned by this point.
    QWidget* const order[] = {correctionChannel_comboBox,
                              ledOnButton,
                              ledOffButton,
                              startColorCorrStep2_Button,
                              ledOnButton_2,
                              colorCorrectionSetupCancel_Button,
                              colorSpace_Combo,
                              sampleRate_Spin,
                              outputColorTemp_checkBox,
                              outputWaveLen_checkBox,
                              outputTimeStamp_checkBox,
                              parameterManagement_GroupCombo,
                              loadSettings_Button,
                              storePersistent_Button,
                              channelManagement_GroupCombo,
                              addToOutput_checkBox,
                              colorValEdit_1,
                              colorValEdit_2,
                              colorValEdit_3,
                              waveLengthEdit,
                              temperatureEdit,
                              timeStampEdit,
                              integrationTime_Combo,
                              gainLevel_Combo,
                              movingAveraging_Spin,
                              execAutoGain_Button,
                              resetWhiteCorr_Button,
                              Overview_textBrowser,
                              whiteCorr_textBrowser,
                              colorButtonStatusMeasure,
                              colorButtonStatusOverflow,
                              colorButtonStatusAutogain,
                              colorButtonStatusConfigure,
                              colorButtonStatusError,
                              colorButtonStatusNotRetrieved,
                              colorButtonStatusDeactivated,
                              useColorStableModulation_checkBox,
                              scrollArea_2};
    // Links neighbours in pairs: first entry 0 to 1, then 1 to 2, and so on. The 38 entries give
    // 37 calls. The length is taken from the array, so a new entry needs no change here.
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // Must follow the addTab calls, because the titles are set by looking up each page's index.
    retranslateUi(form);
    // Opens the form on the page at index 1, the one titled "Setup".
    BKT_tabWidget->setCurrentIndex(1);
}

// Builds a guided sequence of three steps. Each row pairs an icon button with a group box, and
// only the box of step 1 starts enabled. The page is nested as tab, scroll area, contents, frame
// and group box, so a window too small for it gets scroll bars rather than squeezed controls.
void Ui_DialogBKT5::setupModulationTab()
{
    tab_3 = named<QWidget>("tab_3", nullptr);
    tab_3->setFixedHeight(381);
    auto* tabLayout = new QVBoxLayout(tab_3);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea_3 = named<QScrollArea>("scrollArea_3", tab_3);
    scrollArea_3->setFrameShape(QFrame::NoFrame);
    // Makes the scroll area's size hint follow its contents, so the page asks for the room the
    // steps need.
    scrollArea_3->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    scrollArea_3->setWidgetResizable(true);
    scrollAreaWidgetContents_3 = named<QWidget>("scrollAreaWidgetContents_3", nullptr);
    scrollAreaWidgetContents_3->setAutoFillBackground(true);
    auto* contents = new QVBoxLayout(scrollAreaWidgetContents_3);
    contents->setContentsMargins(0, 0, 0, 0);
    frame_2 = named<QFrame>("frame_2", scrollAreaWidgetContents_3);
    frame_2->setFrameShape(QFrame::StyledPanel);
    frame_2->setFrameShadow(QFrame::Raised);
    auto* frameLayout = new QVBoxLayout(frame_2);
    frameLayout->setContentsMargins(4, 4, 4, 4);
    frameLayout->setSpacing(2);
    contents->addWidget(frame_2);

    groupBox = named<QGroupBox>("groupBox", frame_2);
    // Equal minimum and maximum widths fix the box at 600 px, while its height may vary between
    // 333 and 335. Rows added or enlarged here have to fit into that height.
    groupBox->setMinimumSize(600, 333);
    groupBox->setMaximumSize(600, 335);
    groupBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* steps = new QVBoxLayout(groupBox);
    // Room for the title, which the program's style draws inside the frame.
    steps->setContentsMargins(9, 18, 9, 2);
    steps->setSpacing(4);
    frameLayout->addWidget(groupBox);
    helpText_3 = helpLabel("helpText_3", frame_2);
    helpText_3->setMinimumSize(300, 20);
    helpText_3->setMaximumHeight(70);
    frameLayout->addWidget(helpText_3);

    auto* channelRow = new QHBoxLayout();
    // Indents the channel choice by 74 px, past the 60 px icon buttons that start the rows below,
    // so it stands above the step boxes.
    channelRow->addItem(new QSpacerItem(74, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    correctionChannel_label = label("correctionChannel_label", groupBox);
    correctionChannel_comboBox = named<QComboBox>("correctionChannel_comboBox", groupBox);
    correctionChannel_comboBox->setMaximumWidth(180);
    channelRow->addWidget(correctionChannel_label);
    channelRow->addWidget(correctionChannel_comboBox);
    channelRow->addStretch();
    steps->addLayout(channelRow);

    // Step 1
    auto* step1 = new QHBoxLayout();
    ledOnButton = iconButton("ledOnButton", groupBox, ":/icons/BKT/LED_ON_button_1x1.SVG", 60, true);
    // Neither Tab nor a click gives this button the focus; it can still be clicked.
    ledOnButton->setFocusPolicy(Qt::NoFocus);
    correctionStep1a_GroupBox = named<QGroupBox>("correctionStep1a_GroupBox", groupBox);
    // The height is tight: margins of 4 + 4, labels of 19 + 19, a button of 28 and two gaps of 2
    // make 78 px, which leaves 17 of the minimum 95 for the title and frame.
    correctionStep1a_GroupBox->setMinimumSize(500, 95);
    correctionStep1a_GroupBox->setMaximumSize(2000, 101);
    auto* grid1 = new QGridLayout(correctionStep1a_GroupBox);
    grid1->setContentsMargins(9, 4, 9, 4);
    grid1->setVerticalSpacing(2);
    colorCorrStep1a_Label1 = label("colorCorrStep1a_Label1", correctionStep1a_GroupBox, 19);
    colorCorrStep1a_Label2 = label("colorCorrStep1a_Label2", correctionStep1a_GroupBox, 19);
    colorCorr_StartButtonLabel = label("colorCorr_StartButtonLabel", correctionStep1a_GroupBox, 19);
    startColorCorrSetup_Button = named<QPushButton>("startColorCorrSetup_Button", correctionStep1a_GroupBox);
    startColorCorrSetup_Button->setFixedSize(100, 28);
    grid1->addWidget(colorCorrStep1a_Label1, 0, 0);
    grid1->addWidget(colorCorrStep1a_Label2, 1, 0);
    grid1->addWidget(colorCorr_StartButtonLabel, 2, 0);
    // Shares row 2 with the label that asks for the button press. The 28 px button sets the height
    // of that row, as the label is limited to 19.
    grid1->addWidget(startColorCorrSetup_Button, 2, 1, Qt::AlignBottom);
    step1->addWidget(ledOnButton);
    step1->addWidget(correctionStep1a_GroupBox);
    steps->addLayout(step1);

    // Step 2
    auto* step2 = new QHBoxLayout();
    ledOffButton = iconButton("ledOffButton", groupBox, ":/icons/BKT/LED_Off_button_1x1.svg", 60, true);
    correctionStep2a_GroupBox = named<QGroupBox>("correctionStep2a_GroupBox", groupBox);
    correctionStep2a_GroupBox->setMinimumSize(500, 50);
    correctionStep2a_GroupBox->setMaximumSize(2000, 60);
    // Starts disabled, which also disables the label and button inside. The step can't be started
    // until setEnabled(true) is called on this box.
    correctionStep2a_GroupBox->setEnabled(false);
    auto* row2 = new QHBoxLayout(correctionStep2a_GroupBox);
    colorCorrStep2a_ButtonLabel = label("colorCorrStep2a_ButtonLabel", correctionStep2a_GroupBox);
    startColorCorrStep2_Button = named<QPushButton>("startColorCorrStep2_Button", correctionStep2a_GroupBox);
    startColorCorrStep2_Button->setFixedWidth(100);
    startColorCorrStep2_Button->setMinimumHeight(23);
    row2->addWidget(colorCorrStep2a_ButtonLabel);
    row2->addWidget(startColorCorrStep2_Button);
    step2->addWidget(ledOffButton);
    step2->addWidget(correctionStep2a_GroupBox);
    steps->addLayout(step2);

    // Step 3
    auto* step3 = new QHBoxLayout();
    ledOnButton_2 = iconButton("ledOnButton_2", groupBox, ":/icons/BKT/LED_ON_button_1x1.SVG", 60, true);
    correctionStep3a_GroupBox = named<QGroupBox>("correctionStep3a_GroupBox", groupBox);
    correctionStep3a_GroupBox->setMinimumWidth(500);
    correctionStep3a_GroupBox->setMaximumWidth(2000);
    // Margins of 4 + 4, rows of about 20 and 28 and a gap of 2 come to about 58 px, leaving some
    // 22 for the title and frame.
    correctionStep3a_GroupBox->setFixedHeight(80);
    // Locked at first like step 2. Enabling the box unlocks the level field and the button
    // together.
    correctionStep3a_GroupBox->setEnabled(false);
    auto* grid3 = new QGridLayout(correctionStep3a_GroupBox);
    grid3->setContentsMargins(9, 4, 9, 4);
    grid3->setVerticalSpacing(2);
    ModulationLevel_Label = label("ModulationLevel_Label", correctionStep3a_GroupBox);
    colorCorrStep3a_ButtonLabel = label("colorCorrStep3a_ButtonLabel", correctionStep3a_GroupBox);
    ModulationLevel_dSpin = named<QDoubleSpinBox>("ModulationLevel_dSpin", correctionStep3a_GroupBox);
    ModulationLevel_dSpin->setFixedWidth(100);
    ModulationLevel_dSpin->setMaximumHeight(20);
    // The decimals come first because the spin box rounds its limits and its value to them.
    ModulationLevel_dSpin->setDecimals(2);
    // The spin box forces values into this range, so a setValue(5) would be stored as 10. The
    // range must therefore be set before the starting value.
    ModulationLevel_dSpin->setRange(10.0, 100.0);
    ModulationLevel_dSpin->setValue(80.0);
    startColorCorrStep3_Button = named<QPushButton>("startColorCorrStep3_Button", correctionStep3a_GroupBox);
    startColorCorrStep3_Button->setFixedSize(100, 28);
    grid3->addWidget(ModulationLevel_Label, 0, 0);
    grid3->addWidget(colorCorrStep3a_ButtonLabel, 1, 0);
    grid3->addWidget(ModulationLevel_dSpin, 0, 1);
    grid3->addWidget(startColorCorrStep3_Button, 1, 1);
    step3->addWidget(ledOnButton_2);
    step3->addWidget(correctionStep3a_GroupBox);
    steps->addLayout(step3);

    auto* cancelRow = new QHBoxLayout();
    // Takes up the spare width, so the Cancel button stands at the right edge.
    cancelRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    colorCorrectionSetupCancel_Button = named<QPushButton>("colorCorrectionSetupCancel_Button", groupBox);
    colorCorrectionSetupCancel_Button->setFixedWidth(100);
    cancelRow->addWidget(colorCorrectionSetupCancel_Button);
    steps->addLayout(cancelRow);

    // The contents already have their layout at this point, as setWidget requires; a layout
    // installed afterwards would leave them invisible until shown by hand.
    scrollArea_3->setWidget(scrollAreaWidgetContents_3);
    tabLayout->addWidget(scrollArea_3);
}

// Places two columns side by side with a help line below. The left column stacks the measurement,
// global and storage boxes, and the other one shows the settings and latest values of one channel.
// The page has a fixed height, so the boxes limit their own heights to share it.
void Ui_DialogBKT5::setupSetupTab()
{
    tab = named<QWidget>("tab", nullptr);
    tab->setFixedHeight(381);
    auto* tabLayout = new QVBoxLayout(tab);
    auto* columns = new QHBoxLayout();
    tabLayout->addLayout(columns);

    // Left column
    auto* left = new QVBoxLayout();
    left->setSpacing(7);
    measurementSettings_GroupBox = named<QGroupBox>("measurementSettings_GroupBox", tab);
    measurementSettings_GroupBox->setMinimumWidth(260);
    measurementSettings_GroupBox->setMaximumWidth(270);
    measurementSettings_GroupBox->setFixedHeight(66);
    auto* measurement = new QGridLayout(measurementSettings_GroupBox);
    measurement->setContentsMargins(6, 2, 6, 2);
    colorSpace_Label = label("colorSpace_Label", measurementSettings_GroupBox);
    colorSpace_Combo = named<QComboBox>("colorSpace_Combo", measurementSettings_GroupBox);
    colorSpace_Combo->setMinimumHeight(16);
    colorSpace_Combo->setMaximumHeight(20);
    // These names are the same in every language, so they are added once here and retranslateUi
    // leaves them alone; a language change keeps the selection. The position identifies the entry,
    // from 0 for XYZ to 4 for RGB, so insert new ones with care.
    colorSpace_Combo->addItems({QStringLiteral("XYZ"), QStringLiteral("xyY"), QStringLiteral("Luv"),
                                QStringLiteral("uvL"), QStringLiteral("RGB")});
    sampleRate_Label_7 = label("sampleRate_Label_7", measurementSettings_GroupBox);
    sampleRate_Spin = named<QDoubleSpinBox>("sampleRate_Spin", measurementSettings_GroupBox);
    // The limits are set while the box still has its default of two decimals. Both fit the single
    // decimal chosen below, so rounding doesn't change them.
    sampleRate_Spin->setRange(0.1, 100.0);
    sampleRate_Spin->setSingleStep(0.1);
    sampleRate_Spin->setDecimals(1);
    sampleRate_Spin->setValue(1.0);
    measurement->addWidget(colorSpace_Label, 0, 0);
    // The middle column takes the spare width, which keeps the labels at the left and the controls
    // at the right.
    measurement->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    measurement->addWidget(colorSpace_Combo, 0, 2);
    measurement->addWidget(sampleRate_Label_7, 1, 0);
    measurement->addWidget(sampleRate_Spin, 1, 2);
    left->addWidget(measurementSettings_GroupBox);

    globalSettings_GroupBox = named<QGroupBox>("globalSettings_GroupBox", tab);
    globalSettings_GroupBox->setMinimumWidth(240);
    globalSettings_GroupBox->setMaximumWidth(260);
    globalSettings_GroupBox->setFixedHeight(90);
    auto* global = new QVBoxLayout(globalSettings_GroupBox);
    global->setSpacing(1);
    outputColorTemp_checkBox = named<QCheckBox>("outputColorTemp_checkBox", globalSettings_GroupBox);
    outputWaveLen_checkBox = named<QCheckBox>("outputWaveLen_checkBox", globalSettings_GroupBox);
    outputTimeStamp_checkBox = named<QCheckBox>("outputTimeStamp_checkBox", globalSettings_GroupBox);
    global->addWidget(outputColorTemp_checkBox);
    global->addWidget(outputWaveLen_checkBox);
    global->addWidget(outputTimeStamp_checkBox);
    left->addWidget(globalSettings_GroupBox);
    // Absorbs the height left over in this column, so the storage box moves to the bottom and the
    // other two stay at the top.
    left->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // One text shared by both combo-titled boxes on this page.
    const QString groupComboHelp =
        QStringLiteral("A GroupBox kind of widget, which supports a QComboBox instead of the title text");
    parameterManagement_GroupCombo = named<XJQtGroupBoxCombo>("parameterManagement_GroupCombo", tab);
    parameterManagement_GroupCombo->setMinimumWidth(240);
    parameterManagement_GroupCombo->setMaximumWidth(260);
    parameterManagement_GroupCombo->setFixedHeight(110);
    parameterManagement_GroupCombo->setFrameColor(QColor(220, 220, 220));
    parameterManagement_GroupCombo->setWhatsThis(groupComboHelp);
    // The container is created as a child of the box, filled with its layout and buttons, and then
    // handed over with setContainerWidget. The channel box further down follows the same order.
    XJQtGroupBoxComboContainer_2 = named<QWidget>("XJQtGroupBoxComboContainer_2", parameterManagement_GroupCombo);
    auto* storage = new QHBoxLayout(XJQtGroupBoxComboContainer_2);
    storage->setSpacing(6);
    storage->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The 56 px icon leaves room for the frame of this raised button, unlike the flat ones of the
    // modulation page.
    loadSettings_Button =
        iconButton("loadSettings_Button", XJQtGroupBoxComboContainer_2, ":/icons/BKT/Load Settings.svg", 56, false);
    storePersistent_Button = iconButton("storePersistent_Button", XJQtGroupBoxComboContainer_2,
                                        ":/icons/BKT/Store Settings Persistently.svg", 56, false);
    storage->addWidget(loadSettings_Button);
    storage->addWidget(storePersistent_Button);
    parameterManagement_GroupCombo->setContainerWidget(XJQtGroupBoxComboContainer_2);
    left->addWidget(parameterManagement_GroupCombo);
    columns->addLayout(left);
    columns->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    // Middle column: the chosen channel.
    channelManagement_GroupCombo = named<XJQtGroupBoxCombo>("channelManagement_GroupCombo", tab);
    channelManagement_GroupCombo->setFixedWidth(312);
    channelManagement_GroupCombo->setMinimumHeight(320);
    channelManagement_GroupCombo->setMaximumHeight(330);
    channelManagement_GroupCombo->setFrameColor(QColor(220, 220, 220));
    channelManagement_GroupCombo->setWhatsThis(groupComboHelp);
    XJQtGroupBoxComboContainer = named<QWidget>("XJQtGroupBoxComboContainer", channelManagement_GroupCombo);
    auto* channel = new QVBoxLayout(XJQtGroupBoxComboContainer);
    addToOutput_checkBox = named<QCheckBox>("addToOutput_checkBox", XJQtGroupBoxComboContainer);
    addToOutput_checkBox->setMaximumHeight(20);
    channel->addWidget(addToOutput_checkBox);

    auto* values = new QGridLayout();
    values->setVerticalSpacing(2);
    colorValue1_Label = label("colorValue1_Label", XJQtGroupBoxComboContainer);
    colorValue2_Label = label("colorValue2_Label", XJQtGroupBoxComboContainer);
    colorValue3_Label = label("colorValue3_Label", XJQtGroupBoxComboContainer);
    colorValue1_Caption = label("colorValue1_Caption", XJQtGroupBoxComboContainer);
    colorValue2_Caption = label("colorValue2_Caption", XJQtGroupBoxComboContainer);
    colorValue3_Caption = label("colorValue3_Caption", XJQtGroupBoxComboContainer);
    // The numbers in these fields are samples, not measurements. They show until real values are
    // written.
    colorValEdit_1 = valueEdit("colorValEdit_1", XJQtGroupBoxComboContainer, "0.623");
    colorValEdit_2 = valueEdit("colorValEdit_2", XJQtGroupBoxComboContainer, "0.523");
    colorValEdit_3 = valueEdit("colorValEdit_3", XJQtGroupBoxComboContainer, "0.423");
    // The three arrays run in parallel: the same index in each gives the label, caption and field
    // of one colour value. Keep their order and length equal.
    QLabel* const valueLabels[] = {colorValue1_Label, colorValue2_Label, colorValue3_Label};
    QLabel* const captions[] = {colorValue1_Caption, colorValue2_Caption, colorValue3_Caption};
    QLineEdit* const edits[] = {colorValEdit_1, colorValEdit_2, colorValEdit_3};
    for (int row = 0; row < 3; ++row) {
        values->addWidget(valueLabels[row], row, 0);
        values->addWidget(captions[row], row, 1);
        values->addWidget(edits[row], row, 2);
    }
    channel->addLayout(values);

    auto* derived = new QGridLayout();
    derived->setVerticalSpacing(2);
    waveLen_Label = label("waveLen_Label", XJQtGroupBoxComboContainer);
    // This matches the minimum width of the integration time label in the next grid. The two grids
    // are laid out separately, so the common minimum is what helps their right-hand columns line
    // up.
    waveLen_Label->setMinimumWidth(150);
    waveLengthEdit = valueEdit("waveLengthEdit", XJQtGroupBoxComboContainer, "0.423");
    colTemp_Label = label("colTemp_Label", XJQtGroupBoxComboContainer);
    temperatureEdit = valueEdit("temperatureEdit", XJQtGroupBoxComboContainer, "0.423");
    timeStamp_Label = label("timeStamp_Label", XJQtGroupBoxComboContainer);
    timeStampEdit = valueEdit("timeStampEdit", XJQtGroupBoxComboContainer, "0.423");
    // The row numbers start at 5, but the empty rows 0 to 4 take no space. Only their order
    // matters.
    derived->addWidget(waveLen_Label, 5, 0);
    derived->addWidget(waveLengthEdit, 5, 1);
    derived->addWidget(colTemp_Label, 6, 0);
    derived->addWidget(temperatureEdit, 6, 1);
    derived->addWidget(timeStamp_Label, 7, 0);
    derived->addWidget(timeStampEdit, 7, 1);
    channel->addLayout(derived);

    auto* acquisition = new QGridLayout();
    acquisition->setVerticalSpacing(2);
    // A fixed gap of 6 px that sets the adjustable settings apart from the measured values above.
    acquisition->addItem(new QSpacerItem(20, 6, QSizePolicy::Minimum, QSizePolicy::Fixed), 0, 0);
    integrationTime_Label = label("integrationTime_Label", XJQtGroupBoxComboContainer);
    integrationTime_Label->setMinimumWidth(150);
    // The 15 entries run from 1 to 16384, in milliseconds according to the label's text.
    integrationTime_Combo = powersOfTwo("integrationTime_Combo", XJQtGroupBoxComboContainer, 15);
    integrationTime_Combo->setMinimumWidth(88);
    gainLevel_Label = label("gainLevel_Label", XJQtGroupBoxComboContainer);
    // The 12 entries run from 1 to 2048.
    gainLevel_Combo = powersOfTwo("gainLevel_Combo", XJQtGroupBoxComboContainer, 12);
    movingAveraging_Label = label("movingAveraging_Label", XJQtGroupBoxComboContainer);
    movingAveraging_Label->setMinimumHeight(20);
    movingAveraging_Label->setMaximumHeight(30);
    movingAveraging_Spin = named<QSpinBox>("movingAveraging_Spin", XJQtGroupBoxComboContainer);
    // The lower limit keeps 0 and negative counts out; the upper one is simply the largest int.
    // The limit also affects the layout, since the box's size hint makes room for its ten digits.
    movingAveraging_Spin->setRange(1, INT_MAX);
    movingAveraging_Spin->setSingleStep(1);
    movingAveraging_Spin->setValue(1);
    acquisition->addWidget(integrationTime_Label, 2, 0);
    acquisition->addWidget(integrationTime_Combo, 2, 1);
    acquisition->addWidget(gainLevel_Label, 3, 0);
    acquisition->addWidget(gainLevel_Combo, 3, 1);
    acquisition->addWidget(movingAveraging_Label, 5, 0);
    acquisition->addWidget(movingAveraging_Spin, 5, 1);
    channel->addLayout(acquisition);
    channel->addItem(new QSpacerItem(20, 4, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto* actions = new QHBoxLayout();
    actions->setSpacing(6);
    actions->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    execAutoGain_Button = iconButton("execAutoGain_Button", XJQtGroupBoxComboContainer,
                                     ":/icons/BKT/Execute AutoGain All.svg", 60, false);
    resetWhiteCorr_Button = iconButton("resetWhiteCorr_Button", XJQtGroupBoxComboContainer,
                                       ":/icons/BKT/Reset White Corr All.svg", 60, false);
    actions->addWidget(execAutoGain_Button);
    actions->addWidget(resetWhiteCorr_Button);
    channel->addLayout(actions);
    // Called once the container holds all its layouts, so the box receives it complete.
    channelManagement_GroupCombo->setContainerWidget(XJQtGroupBoxComboContainer);
    columns->addWidget(channelManagement_GroupCombo);

    // Right column
    columns->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    helpText = helpLabel("helpText", tab);
    // The label reserves at least 40 px of height even while it has no text, so the columns above
    // don't jump when a help text appears or disappears.
    helpText->setMinimumSize(500, 40);
    helpText->setMaximumHeight(50);
    tabLayout->addWidget(helpText);
}

// Builds the page with two text views side by side. Unlike the other two pages it has no fixed
// height, so its views can use whatever height the tab widget gives it.
void Ui_DialogBKT5::setupOverviewTab()
{
    tab_2 = named<QWidget>("tab_2", nullptr);
    auto* tabLayout = new QVBoxLayout(tab_2);
    scrollArea_2 = named<QScrollArea>("scrollArea_2", tab_2);
    scrollArea_2->setFrameShape(QFrame::NoFrame);
    scrollArea_2->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    scrollArea_2->setWidgetResizable(true);
    scrollAreaWidgetContents_2 = named<QWidget>("scrollAreaWidgetContents_2", nullptr);
    auto* contents = new QVBoxLayout(scrollAreaWidgetContents_2);
    frame = named<QFrame>("frame", scrollAreaWidgetContents_2);
    auto* views = new QHBoxLayout(frame);
    Overview_textBrowser = named<QTextBrowser>("Overview_textBrowser", frame);
    whiteCorr_textBrowser = named<QTextBrowser>("whiteCorr_textBrowser", frame);
    for (QTextBrowser* view : {Overview_textBrowser, whiteCorr_textBrowser}) {
        // Each view asks for the font separately. If a substitute has to be registered, the first
        // call does it and the second finds it in place.
        view->setFont(consoleFont());
        // Dragged text or files are refused, so a drop can't alter what the view shows.
        view->setAcceptDrops(false);
        // Equal stretch factors give both views the same share of the width.
        views->addWidget(view, 1);
    }
    contents->addWidget(frame);
    scrollArea_2->setWidget(scrollAreaWidgetContents_2);
    tabLayout->addWidget(scrollArea_2);
}

// Creates the group with an empty area on the left and a colour legend on the right. It doesn't
// place the group in the form: the caller has to add groupBoxControlDisplay to a layout.
void Ui_DialogBKT5::setupDisplayGroup(QWidget* parent)
{
    groupBoxControlDisplay = named<QGroupBox>("groupBoxControlDisplay", parent);
    groupBoxControlDisplay->setFixedSize(600, 250);
    auto* row = new QHBoxLayout(groupBoxControlDisplay);
    // An empty layout kept in a member, so that a widget can be added to it later and appear to
    // the left of the legend. The row layout owns it once addLayout has run.
    BKTControlDisplayPlaceHolder = new QHBoxLayout();
    BKTControlDisplayPlaceHolder->setObjectName(QStringLiteral("BKTControlDisplayPlaceHolder"));
    row->addLayout(BKTControlDisplayPlaceHolder);

    auto* legendColumn = new QVBoxLayout();
    legendColumn->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* legend = new QGridLayout();
    legend->setHorizontalSpacing(14);
    // Each row holds the addresses of two member pointers, not their values, because the members
    // aren't assigned yet. The loop below writes the new widgets through these addresses; const
    // protects the table, not the members. The order of the rows is the order of the legend.
    const struct {
        XJQtColorButton** button;
        const char* buttonName;
        QLabel** label;
        const char* labelName;
    } rows[] = {
        {&colorButtonStatusMeasure, "colorButtonStatusMeasure", &label_Status_Measure, "label_Status_Measure"},
        {&colorButtonStatusOverflow, "colorButtonStatusOverflow", &label_Status_Overflow, "label_Status_Overflow"},
        {&colorButtonStatusAutogain, "colorButtonStatusAutogain", &label_Status_Autogain, "label_Status_Autogain"},
        {&colorButtonStatusConfigure, "colorButtonStatusConfigure", &label_Status_Configure, "label_Status_Configure"},
        {&colorButtonStatusError, "colorButtonStatusError", &label_Status_Error, "label_Status_Error"},
        {&colorButtonStatusNotRetrieved, "colorButtonStatusNotRetrieved", &label_Status_NoAnswer,
         "label_Status_NoAnswer"},
        {&colorButtonStatusDeactivated, "colorButtonStatusDeactivated", &label_Status_Deactivated,
         "label_Status_Deactivated"},
    };
    int r = 0;
    // For the first entry, r is 0: its button goes to column 0 and its label to column 1. The
    // seven entries fill rows 0 to 6, so a new status needs just another table row here, besides
    // its members and texts.
    for (const auto& entry : rows) {
        auto* button = named<XJQtColorButton>(entry.buttonName, groupBoxControlDisplay);
        button->setFixedSize(18, 18);
        button->setIconSize(QSize(24, 24));
        // The button looks flat until the mouse is over it, so at rest it reads as a colour
        // swatch.
        button->setAutoRaise(true);
        *entry.button = button;
        *entry.label = label(entry.labelName, groupBoxControlDisplay);
        legend->addWidget(button, r, 0);
        legend->addWidget(*entry.label, r, 1);
        ++r;
    }
    legendColumn->addLayout(legend);
    // Together with the equal spacer above the legend, this centres it vertically.
    legendColumn->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    row->addLayout(legendColumn);
}

// Sets the visible texts and can run again after a language change, but only once setupUi has
// created the widgets. A rerun also resets content: both text views go back to their waiting
// messages, the help texts are emptied and the tooltips in the list near the end are cleared.
// Whoever calls it again must fill these in afterwards. The argument isn't used.
void Ui_DialogBKT5::retranslateUi(QWidget*)
{
    // The title is set by looking up the page, not by a number, so it stays right if the tabs are
    // reordered.
    BKT_tabWidget->setTabText(BKT_tabWidget->indexOf(tab_3), formTr("Modulation"));
    BKT_tabWidget->setTabText(BKT_tabWidget->indexOf(tab), formTr("Setup"));
    // QTabWidget can remove a page without deleting it, and indexOf then returns -1. In that case
    // the title is skipped, so this page may be taken out at run time.
    if (BKT_tabWidget->indexOf(tab_2) >= 0)
        BKT_tabWidget->setTabText(BKT_tabWidget->indexOf(tab_2), formTr("Overview"));
    useColorStableModulation_checkBox->setText(formTr("Set color correction (requires white LED)"));

    groupBoxControlDisplay->setTitle(formTr("Display of transmitted channel states"));
    // Translated once and shared by all seven status buttons.
    const QString colorTip = formTr("Click to change status color");
    for (XJQtColorButton* button :
         {colorButtonStatusMeasure, colorButtonStatusOverflow, colorButtonStatusAutogain, colorButtonStatusConfigure,
          colorButtonStatusError, colorButtonStatusNotRetrieved, colorButtonStatusDeactivated})
        button->setToolTip(colorTip);
    label_Status_Measure->setText(formTr("Measure"));
    label_Status_Overflow->setText(formTr("Overflow"));
    label_Status_Autogain->setText(formTr("Autogain"));
    label_Status_Configure->setText(formTr("Configure"));
    label_Status_Error->setText(formTr("Error"));
    label_Status_NoAnswer->setText(formTr("No status retrieved"));
    label_Status_Deactivated->setText(formTr("Disabled"));

    groupBox->setTitle(formTr("Modulation Setup"));
    correctionChannel_label->setText(formTr("Execute color modulation setup for:"));
    correctionStep1a_GroupBox->setTitle(formTr("Step 1 (Autogain)"));
    colorCorrStep1a_Label1->setText(formTr("- Attach QYD sensors to the modulation channels"));
    colorCorrStep1a_Label2->setText(formTr("- Attach QYD protection plug to unused channels"));
    colorCorr_StartButtonLabel->setText(formTr("- Turn on reference light sources and press button"));
    startColorCorrSetup_Button->setText(formTr("Start Setup"));
    correctionStep2a_GroupBox->setTitle(formTr("Step 2 (Dark Correction)"));
    colorCorrStep2a_ButtonLabel->setText(formTr("- Turn off  light sources and press button "));
    startColorCorrStep2_Button->setText(formTr("Start Step 2"));
    correctionStep3a_GroupBox->setTitle(formTr("Step 3 (Automatic modulation)"));
    ModulationLevel_Label->setText(formTr("- Specify modulation level of current light source [%]: "));
    colorCorrStep3a_ButtonLabel->setText(formTr("- Turn on light sources again and press button"));
    startColorCorrStep3_Button->setText(formTr("Start Step 3"));
    colorCorrectionSetupCancel_Button->setText(formTr("Cancel"));
    // The suffix is only displayed: with two decimals the field shows something like 80.00%, while
    // value() still returns 80.
    ModulationLevel_dSpin->setSuffix(formTr("%"));

    measurementSettings_GroupBox->setTitle(formTr("Measurement"));
    colorSpace_Label->setText(formTr("Color space:"));
    sampleRate_Label_7->setText(formTr("Data rate:"));
    globalSettings_GroupBox->setTitle(formTr("Global Settings"));
    outputColorTemp_checkBox->setText(formTr("Output color temperature"));
    outputWaveLen_checkBox->setText(formTr("Output dominant wavelength"));
    outputTimeStamp_checkBox->setText(formTr("Output acquisition timestamp"));
    // These entries change with the language, so their meaning rests on position: 0 for all
    // settings, 1 for measurement and 2 for interface. Keep the order when translating or
    // extending them.
    parameterManagement_GroupCombo->setComboBoxItems(
        {formTr("All settings"), formTr("Measurement settings"), formTr("Interface settings")});
    addToOutput_checkBox->setText(formTr("Activate output"));
    colorValue1_Label->setText(formTr("Color value "));
    colorValue2_Label->setText(formTr("Color value "));
    colorValue3_Label->setText(formTr("Color value"));
    // The captions X, Y and Z fit XYZ, the first entry of the colour space list. For another
    // colour space they have to be set again after this method has run.
    colorValue1_Caption->setText(formTr("X:"));
    colorValue2_Caption->setText(formTr("Y:"));
    colorValue3_Caption->setText(formTr("Z:"));
    waveLen_Label->setToolTip(formTr("Displays the dominant wave length"));
    waveLen_Label->setText(formTr("Dominant wave length (nm):"));
    colTemp_Label->setText(formTr("Color temperature (Kelvin):"));
    timeStamp_Label->setText(formTr("Timestamp (seconds):"));
    integrationTime_Label->setText(formTr("Integration time (ms):"));
    gainLevel_Label->setText(formTr("Gain level:"));
    movingAveraging_Label->setText(formTr("Averaging:"));

    Overview_textBrowser->setToolTip(formTr("Shows the controller values retrieved."));
    // Shown until the first summary replaces it. The markup is part of the translated text, so a
    // translation has to keep the tags.
    Overview_textBrowser->setHtml(formTr("<p style=\"font-size:8pt;\">retrieving color values</p>"));
    whiteCorr_textBrowser->setHtml(formTr("<p style=\"font-size:8pt;\">retrieving white corr</p>"));

    // The list type is spelled out because the entries have different widget classes, and the
    // compiler couldn't deduce a common type from them.
    for (QWidget* w : std::initializer_list<QWidget*>{
             correctionChannel_comboBox, startColorCorrSetup_Button, startColorCorrStep2_Button,
             startColorCorrStep3_Button, colorCorrectionSetupCancel_Button, ModulationLevel_dSpin, sampleRate_Spin,
             colorSpace_Combo, parameterManagement_GroupCombo, loadSettings_Button, storePersistent_Button,
             timeStampEdit, temperatureEdit, execAutoGain_Button, resetWhiteCorr_Button})
        w->setToolTip(QString());
    // Both help labels start without text; their minimum sizes keep their places on the page.
    helpText->setText(QString());
    helpText_3->setText(QString());
}
