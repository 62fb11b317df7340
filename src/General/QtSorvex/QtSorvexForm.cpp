#include "General/QtSorvex/QtSorvexForm.h"

#include "Lumbrin/xjqtcollapsiblewidget.h"
#include "Lumbrin/xjqttitlebar.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QScrollArea>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

void Ui_QtSorvex::setupUi(QMainWindow* window)
{
    window->setObjectName(QStringLiteral("QtSorvex"));
    window->resize(1280, 800);

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    verticalLayout_10 = new QVBoxLayout(centralwidget);
    verticalLayout_10->setObjectName(QStringLiteral("verticalLayout_10"));
    verticalLayout_10->setSpacing(0);
    verticalLayout_10->setContentsMargins(0, 0, 0, 0);

    xjqtTitlebar = new XJQtTitlebar(centralwidget);
    xjqtTitlebar->setObjectName(QStringLiteral("xjqtTitlebar"));
    xjqtTitlebar->setMinimumHeight(120);
    xjqtTitlebar->setLineWidth(0);
    xjqtTitlebar->setImage(QPixmap(QStringLiteral(":/icons/nameAndLogo.svg")));
    xjqtTitlebar->setDesign(XJQtTitlebar::NEW_CORPORATEDESIGN);
    xjqtTitlebar->setLanguagePaddingRight(100.0);
    xjqtTitlebar->setPaddingTabBarBottomTop(1);
    xjqtTitlebar->setTabBarHeight(35);
    xjqtTitlebar->setLanguages({QStringLiteral("English"), QStringLiteral("Deutsch")});
    xjqtTitlebar->setLocales(
        {QStringLiteral("DE"), QStringLiteral("EN"), QStringLiteral("ZH"), QStringLiteral("KO"), QStringLiteral("JA")});
    verticalLayout_10->addWidget(xjqtTitlebar);

    horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));

    groupBoxFlankpanes = new QGroupBox(centralwidget);
    groupBoxFlankpanes->setObjectName(QStringLiteral("groupBoxFlankpanes"));
    groupBoxFlankpanes->setTitle(QString());
    groupBoxFlankpanes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    horizontalLayout_6 = new QHBoxLayout(groupBoxFlankpanes);
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    horizontalLayout_6->setSpacing(1);
    horizontalLayout_6->setContentsMargins(0, 10, 0, 0);

    xjqtCollapsibleWidget = new XJQtCollapsibleWidget(groupBoxFlankpanes);
    xjqtCollapsibleWidget->setObjectName(QStringLiteral("xjqtCollapsibleWidget"));
    xjqtCollapsibleWidget->setMinimumWidth(100);
    xjqtcollapsibleContainer = new QWidget(xjqtCollapsibleWidget);
    xjqtcollapsibleContainer->setObjectName(QStringLiteral("xjqtcollapsibleContainer"));
    horizontalLayout_5 = new QHBoxLayout(xjqtcollapsibleContainer);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(xjqtcollapsibleContainer);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideBarScrollArea = new QWidget();
    sideBarScrollArea->setObjectName(QStringLiteral("sideBarScrollArea"));
    verticalLayout_2 = new QVBoxLayout(sideBarScrollArea);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSizeConstraint(QLayout::SetMinAndMaxSize);
    verticalLayout_2->setContentsMargins(0, 5, 0, 0);
    scrollArea->setWidget(sideBarScrollArea);
    horizontalLayout_5->addWidget(scrollArea);
    xjqtCollapsibleWidget->setContainerWidget(xjqtcollapsibleContainer);
    horizontalLayout_6->addWidget(xjqtCollapsibleWidget);
    horizontalLayout_6->addItem(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Expanding));
    horizontalLayout_4->addWidget(groupBoxFlankpanes);

    groupBox = new QGroupBox(centralwidget);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    verticalLayout_3 = new QVBoxLayout(groupBox);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 1, 0, 0);
    widgetOverlay = new QWidget(groupBox);
    widgetOverlay->setObjectName(QStringLiteral("widgetOverlay"));
    horizontalLayout = new QHBoxLayout(widgetOverlay);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout_3->addWidget(widgetOverlay);
    horizontalLayout_4->addWidget(groupBox, 1);
    verticalLayout_10->addLayout(horizontalLayout_4, 1);

    line = new QFrame(centralwidget);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout_10->addWidget(line);

    footerWidget = new QWidget(centralwidget);
    footerWidget->setObjectName(QStringLiteral("footerWidget"));
    footerWidget->setMinimumHeight(25);
    footerWidget->setMaximumHeight(25);
    horizontalLayout_2 = new QHBoxLayout(footerWidget);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    const QMargins margins = horizontalLayout_2->contentsMargins();
    horizontalLayout_2->setContentsMargins(margins.left(), 0, margins.right(), 1);
    widget = new QWidget(footerWidget);
    widget->setObjectName(QStringLiteral("widget"));
    statusBarLayout = new QHBoxLayout(widget);
    statusBarLayout->setObjectName(QStringLiteral("statusBarLayout"));
    statusBarLayout->setSpacing(0);
    statusBarLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2->addWidget(widget, 1);
    unitComboBox = new QComboBox(footerWidget);
    unitComboBox->setObjectName(QStringLiteral("unitComboBox"));
    unitComboBox->setMaximumWidth(50);
    horizontalLayout_2->addWidget(unitComboBox);
    btnInfo = new QToolButton(footerWidget);
    btnInfo->setObjectName(QStringLiteral("btnInfo"));
    btnInfo->setIcon(QIcon(QStringLiteral(":/icons/info.png")));
    btnInfo->setIconSize(QSize(16, 16));
    btnInfo->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnInfo->setAutoRaise(true);
    horizontalLayout_2->addWidget(btnInfo);
    verticalLayout_10->addWidget(footerWidget);

    window->setCentralWidget(centralwidget);
}
