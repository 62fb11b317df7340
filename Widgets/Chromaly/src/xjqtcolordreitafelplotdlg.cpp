/*
 * Builds the widget tree of a form with three plot panels and a reset button. setupUi creates the
 * outer layouts, hands the pointers and object names of each panel to buildPanel, then adjusts
 * single panels through the pointers just filled. The panels take three cells of a two by two grid
 * and a narrow placeholder takes the fourth. Texts are left to retranslateUi, which runs once the
 * widgets exist and can run again without rebuilding them.
 */
#include "xjqtcolordreitafelplotdlg.h"

#include "Framlet/framlet.h"
#include "Kestrine/xjqtaxis.h"
#include "Kestrine/xjqtplot.h"
#include "Kestrine/xjqtplotchannel.h"

#include <QColor>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <initializer_list>

namespace chromaly_dlg {

// One panel's widgets and their object names, in the order the form creates them.
struct PanelParts
{
    // The references bind to the pointer fields of the Ui class, so assigning through them fills
    // the form's own fields. The brace lists in setupUi are matched by position: two swapped
    // entries of the same type, such as boxLayout and innerLayout, would compile and land in the
    // wrong field.
    Framlet*& groupBox;
    const char* groupBoxName;
    QHBoxLayout*& boxLayout;
    const char* boxLayoutName;
    QWidget*& holder;
    const char* holderName;
    QHBoxLayout*& innerLayout;
    const char* innerLayoutName;
    QVBoxLayout*& plotColumn;
    const char* plotColumnName;
    XJQtPlot*& plot;
    const char* plotName;
    XJQtAxis*& vertical;
    const char* verticalName;
    XJQtAxis*& horizontal;
    const char* horizontalName;
    // C++ has no arrays of references, so the channels come as addresses of the pointer fields and
    // need one more dereference.
    XJQtPlotChannel** channels[7];
    // Paired with channels by index. Both lists need all seven entries, since buildPanel reads 0
    // to 6 without a null check.
    const char* channelNames[7];
    QVBoxLayout*& buttonColumn;
    const char* buttonColumnName;
    QPushButton*& button;
    const char* buttonName;
    QSpacerItem*& spacer;
};

// Creates one panel from the outside in: group box, holder, then a row with the plot column and
// the button column. p is const, yet the pointers are assigned, because constness does not reach
// through a reference. Most steps use a pointer filled by an earlier one as parent or target, so
// their order matters.
void buildPanel(QWidget* form, const PanelParts& p)
{
    p.groupBox = new Framlet(form);
    p.groupBox->setObjectName(QString::fromLatin1(p.groupBoxName));
    p.boxLayout = new QHBoxLayout(p.groupBox);
    p.boxLayout->setObjectName(QString::fromLatin1(p.boxLayoutName));
    p.boxLayout->setContentsMargins(11, 11, 11, 11);

    p.holder = new QWidget(p.groupBox);
    p.holder->setObjectName(QString::fromLatin1(p.holderName));
    QSizePolicy holderPolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    holderPolicy.setHorizontalStretch(0);
    holderPolicy.setVerticalStretch(0);
    p.holder->setSizePolicy(holderPolicy);
    p.innerLayout = new QHBoxLayout(p.holder);
    p.innerLayout->setObjectName(QString::fromLatin1(p.innerLayoutName));
    p.innerLayout->setSpacing(0);
    p.innerLayout->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; addLayout below hands it to innerLayout, which then owns it.
    p.plotColumn = new QVBoxLayout();
    p.plotColumn->setObjectName(QString::fromLatin1(p.plotColumnName));

    // The plot is passed as parent to the axes and channels, so it has to exist before them.
    p.plot = new XJQtPlot(p.holder);
    p.plot->setObjectName(QString::fromLatin1(p.plotName));
    p.plot->setMinimumSize(QSize(84, 75));
    p.plot->setBackgroundColor(QColor(233, 233, 233));
    p.plot->setBorderColor(QColor(0, 0, 0));
    p.plot->setBorderWidth(3);
    p.plot->setInteraction(XJQtPlot::PanAndScan);
    p.plot->setCanvasMarginLeft(0.06);
    p.plot->setCanvasMarginRight(0.06);
    p.plot->setCanvasMarginTop(0.06);
    p.plot->setCanvasMarginBottom(0.06);
    p.plot->setGridModeX(XJQtPlot::TickGrid);
    p.plot->setGridModeY(XJQtPlot::TickGrid);
    p.plot->setGridStyle(Qt::DashLine);
    p.plot->setKeepAspectRatio(false);
    p.plot->setMouseWheelZoom(true);
    p.plot->setTooltipMode(XJQtPlot::SHOW_ALWAYS);

    p.vertical = new XJQtAxis(p.plot);
    p.vertical->setObjectName(QString::fromLatin1(p.verticalName));
    p.vertical->setMaxTicks(4);
    p.vertical->setMaxSubTicks(0);
    p.vertical->setDrawAxisLine(false);
    p.vertical->setUseForGrid(true);
    p.horizontal = new XJQtAxis(p.plot);
    p.horizontal->setObjectName(QString::fromLatin1(p.horizontalName));
    p.horizontal->setPosition(Qt::BottomEdge);
    p.horizontal->setMaxTicks(5);
    p.horizontal->setMaxSubTicks(0);
    p.horizontal->setDrawAxisLine(false);
    p.horizontal->setUseForGrid(true);

    // Channels are created in list order, which differs between the panels: the upper left one
    // starts with the points, the lower right one with the cursor, the lower left one with the
    // circles.
    for (int i = 0; i < 7; ++i) {
        *p.channels[i] = new XJQtPlotChannel(p.plot);
        (*p.channels[i])->setObjectName(QString::fromLatin1(p.channelNames[i]));
    }
    p.plotColumn->addWidget(p.plot);
    // The plot takes the room the button column does not need.
    p.innerLayout->addLayout(p.plotColumn, 1);

    p.buttonColumn = new QVBoxLayout();
    p.buttonColumn->setObjectName(QString::fromLatin1(p.buttonColumnName));
    p.button = new QPushButton(p.holder);
    p.button->setObjectName(QString::fromLatin1(p.buttonName));
    // Equal minimum and maximum sizes fix the button at 20 by 20 pixels, whatever the style would
    // prefer.
    p.button->setMinimumSize(QSize(20, 20));
    p.button->setMaximumSize(QSize(20, 20));
    p.buttonColumn->addWidget(p.button);
    // The expanding spacer takes the height left under the button and so holds it at the top.
    p.spacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    p.buttonColumn->addItem(p.spacer);
    p.innerLayout->addLayout(p.buttonColumn);

    p.boxLayout->addWidget(p.holder);
}

} // namespace chromaly_dlg

// Expects a form that has no layout yet. The lines that adjust a panel have to stay behind its
// buildPanel call, because the panel's pointers are null until then.
void Ui_XJQtColorDreitafelPlotDlg::setupUi(QWidget* XJQtColorDreitafelPlotDlg)
{
    QWidget* form = XJQtColorDreitafelPlotDlg;
    // A name given by the caller is kept; the default is set only when there is none.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("XJQtColorDreitafelPlotDlg"));
    form->resize(803, 655);
    form->setStyleSheet(QString());

    parentLayout = new QGridLayout(form);
    parentLayout->setObjectName(QStringLiteral("parentLayout"));
    // Ties the form's minimum size to that of the layout, so the form cannot be made smaller than
    // its contents need.
    parentLayout->setSizeConstraint(QLayout::SetMinimumSize);
    parentLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // Only the left margin is set to 0; -1 leaves the other sides at their default.
    gridLayout->setContentsMargins(0, -1, -1, -1);

    chromaly_dlg::buildPanel(
        form,
        {groupBoxUpperLeft,
         "groupBoxUpperLeft",
         horizontalLayout,
         "horizontalLayout",
         plotWidget_upperleft,
         "plotWidget_upperleft",
         horizontalLayout_3,
         "horizontalLayout_3",
         verticalLayout_4,
         "verticalLayout_4",
         xjqtPlot_upperleft,
         "xjqtPlot_upperleft",
         xjqtAxis_upperleft_v,
         "xjqtAxis_upperleft_v",
         xjqtAxis_upperleft_h,
         "xjqtAxis_upperleft_h",
         {&pointsChannelUppeLeft, &rectanglesChannelUpperLeft, &circlesChannelUpperLeft, &cursorChannelUpperLeft,
          &cosyOriginVertical_upperleft, &cosyOriginHorizontal_upperleft, &xjqtPlotChannelMinBoundingRectUpperLeft},
         {"pointsChannelUppeLeft", "rectanglesChannelUpperLeft", "circlesChannelUpperLeft", "cursorChannelUpperLeft",
          "cosyOriginVertical_upperleft", "cosyOriginHorizontal_upperleft", "xjqtPlotChannelMinBoundingRectUpperLeft"},
         verticalLayout_2,
         "verticalLayout_2",
         pushButton_upperleft,
         "pushButton_upperleft",
         verticalSpacer_upperleft});
    // buildPanel holds what the panels share; settings for one panel alone follow its call.
    horizontalLayout->setSpacing(7);
    xjqtPlot_upperleft->setGridSpacing(QSizeF(10, 10));
    // The four cells use rows 2 and 3 and columns 0 and 1, so this is the upper left one.
    gridLayout->addWidget(groupBoxUpperLeft, 2, 0, 1, 1);

    chromaly_dlg::buildPanel(
        form,
        {groupBoxLowerRight,
         "groupBoxLowerRight",
         horizontalLayout_8,
         "horizontalLayout_8",
         plotWidget_lowerright,
         "plotWidget_lowerright",
         horizontalLayout_4,
         "horizontalLayout_4",
         verticalLayout_6,
         "verticalLayout_6",
         xjqtPlot_lowerright,
         "xjqtPlot_lowerright",
         xjqtAxis_lowerright_v,
         "xjqtAxis_lowerright_v",
         xjqtAxis_lowerright_h,
         "xjqtAxis_lowerright_h",
         {&cursorChannelLowerRight, &circlesChannelLowerRight, &rectanglesChannelLowerRight, &pointsChannelLowerRight,
          &cosyOriginVertical_lowerright, &cosyOriginHorizontal_lowerright, &xjqtPlotChannelMinBoundingRectLowerRight},
         {"cursorChannelLowerRight", "circlesChannelLowerRight", "rectanglesChannelLowerRight",
          "pointsChannelLowerRight", "cosyOriginVertical_lowerright", "cosyOriginHorizontal_lowerright",
          "xjqtPlotChannelMinBoundingRectLowerRight"},
         verticalLayout_3,
         "verticalLayout_3",
         pushButton_lowerright,
         "pushButton_lowerright",
         verticalSpacer_lowerright});
    xjqtAxis_lowerright_v->setSubTickSize(5);
    gridLayout->addWidget(groupBoxLowerRight, 3, 1, 1, 1);

    chromaly_dlg::buildPanel(
        form,
        {groupBoxLowerLeft,
         "groupBoxLowerLeft",
         horizontalLayout_7,
         "horizontalLayout_7",
         plotWidget_lowerleft,
         "plotWidget_lowerleft",
         horizontalLayout_5,
         "horizontalLayout_5",
         verticalLayout,
         "verticalLayout",
         xjqtPlot_lowerleft,
         "xjqtPlot_lowerleft",
         xjqtAxis_lowerleft_v,
         "xjqtAxis_lowerleft_v",
         xjqtAxis_lowerleft_h,
         "xjqtAxis_lowerleft_h",
         {&circlesChannelLowerLeft, &pointsChannelLowerLeft, &rectanglesChannelLowerLeft, &cursorChannelLowerLeft,
          &cosyOriginVertical_lowerleft, &cosyOriginHorizontal_lowerleft, &xjqtPlotChannelMinBoundingRectLowerLeft},
         {"circlesChannelLowerLeft", "pointsChannelLowerLeft", "rectanglesChannelLowerLeft", "cursorChannelLowerLeft",
          "cosyOriginVertical_lowerleft", "cosyOriginHorizontal_lowerleft", "xjqtPlotChannelMinBoundingRectLowerLeft"},
         verticalLayout_5,
         "verticalLayout_5",
         pushButton_lowerleft,
         "pushButton_lowerleft",
         verticalSpacer_lowerleft});
    xjqtAxis_lowerleft_v->setTickSize(10);
    xjqtAxis_lowerleft_v->setSubTickSize(5);
    gridLayout->addWidget(groupBoxLowerLeft, 3, 0, 1, 1);

    // The cursors take part in automatic fitting; the other channels keep the default.
    cursorChannelUpperLeft->setUseForScaling(true);
    cursorChannelLowerLeft->setUseForScaling(true);
    cursorChannelLowerRight->setUseForScaling(true);

    // Stands in the one cell without a panel, with a minimum width of 50 and no minimum height.
    plotWidget_spaceHolder = new QWidget(form);
    plotWidget_spaceHolder->setObjectName(QStringLiteral("plotWidget_spaceHolder"));
    QSizePolicy holderPolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    holderPolicy.setHorizontalStretch(0);
    holderPolicy.setVerticalStretch(0);
    plotWidget_spaceHolder->setSizePolicy(holderPolicy);
    plotWidget_spaceHolder->setMinimumSize(QSize(50, 0));
    horizontalLayout_6 = new QHBoxLayout(plotWidget_spaceHolder);
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    horizontalLayout_6->setContentsMargins(0, 0, 0, 0);
    pushButton_spaceHolder = new QPushButton(plotWidget_spaceHolder);
    pushButton_spaceHolder->setObjectName(QStringLiteral("pushButton_spaceHolder"));
    // A maximum width of 0 keeps the button out of sight, while 16777215, Qt's largest widget
    // size, leaves the height unlimited.
    pushButton_spaceHolder->setMaximumSize(QSize(0, 16777215));
    horizontalLayout_6->addWidget(pushButton_spaceHolder);
    gridLayout->addWidget(plotWidget_spaceHolder, 2, 1, 1, 1);

    // In the outer layout the panels are in row 2 and the button row is in row 0, both in column
    // 1.
    parentLayout->addLayout(gridLayout, 2, 1, 1, 1);

    horizontalLayout_9 = new QHBoxLayout();
    horizontalLayout_9->setObjectName(QStringLiteral("horizontalLayout_9"));
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_9->addItem(horizontalSpacer);
    autoScale = new QPushButton(form);
    autoScale->setObjectName(QStringLiteral("autoScale"));
    autoScale->setMinimumSize(QSize(16, 16));
    autoScale->setMaximumSize(QSize(32, 32));
    QIcon zoomOut;
    // The path names a Qt resource that has to be linked in; without it the button has neither
    // picture nor text.
    zoomOut.addFile(QStringLiteral(":/images/ZoomOut.ico"), QSize(), QIcon::Normal, QIcon::Off);
    autoScale->setIcon(zoomOut);
    autoScale->setIconSize(QSize(32, 32));
    horizontalLayout_9->addWidget(autoScale);
    parentLayout->addLayout(horizontalLayout_9, 0, 1, 1, 1);

    // The pointers used in retranslateUi are filled by now; an earlier call would dereference
    // null.
    retranslateUi(form);
    // Connects slots by object name, for example a slot on_autoScale_clicked of the form to the
    // button autoScale. It must follow the creation and naming of the widgets, and renaming an
    // object cuts such a connection without a compile error.
    QMetaObject::connectSlotsByName(form);
}

// Needs a finished setupUi. It only sets texts, so it can be called again after a language change.
void Ui_XJQtColorDreitafelPlotDlg::retranslateUi(QWidget* XJQtColorDreitafelPlotDlg)
{
    // Translations are looked up by this context and the source text together, so changing either
    // one detaches existing translations. Without a match, translate returns the source text.
    const char* const context = "XJQtColorDreitafelPlotDlg";
    XJQtColorDreitafelPlotDlg->setWindowTitle(QCoreApplication::translate(context, "XJQtColorDreitafelPlotDlg"));
    const QString plotText =
        QCoreApplication::translate(context, "A graphical slider widget to control a qplot widget");
    const QString partText = QCoreApplication::translate(context, "A graph axis widget");
    for (XJQtPlot* plot : {xjqtPlot_upperleft, xjqtPlot_lowerright, xjqtPlot_lowerleft})
        plot->setWhatsThis(plotText);
    // Axes and channels have different types, so the list type cannot be deduced and is spelled
    // out with their common base. A channel added to a panel has to be added here by hand to get
    // its help text.
    for (QWidget* part : std::initializer_list<QWidget*>{xjqtAxis_upperleft_v,
                                                         xjqtAxis_upperleft_h,
                                                         pointsChannelUppeLeft,
                                                         rectanglesChannelUpperLeft,
                                                         circlesChannelUpperLeft,
                                                         cursorChannelUpperLeft,
                                                         cosyOriginVertical_upperleft,
                                                         cosyOriginHorizontal_upperleft,
                                                         xjqtPlotChannelMinBoundingRectUpperLeft,
                                                         xjqtAxis_lowerright_v,
                                                         xjqtAxis_lowerright_h,
                                                         cursorChannelLowerRight,
                                                         circlesChannelLowerRight,
                                                         rectanglesChannelLowerRight,
                                                         pointsChannelLowerRight,
                                                         cosyOriginVertical_lowerright,
                                                         cosyOriginHorizontal_lowerright,
                                                         xjqtPlotChannelMinBoundingRectLowerRight,
                                                         xjqtAxis_lowerleft_v,
                                                         xjqtAxis_lowerleft_h,
                                                         circlesChannelLowerLeft,
                                                         pointsChannelLowerLeft,
                                                         rectanglesChannelLowerLeft,
                                                         cursorChannelLowerLeft,
                                                         cosyOriginVertical_lowerleft,
                                                         cosyOriginHorizontal_lowerleft,
                                                         xjqtPlotChannelMinBoundingRectLowerLeft})
        part->setWhatsThis(partText);
    pushButton_upperleft->setText(QString());
    pushButton_lowerright->setText(QString());
    pushButton_lowerleft->setText(QString());
    pushButton_spaceHolder->setText(QCoreApplication::translate(context, "PushButton"));
    autoScale->setToolTip(QCoreApplication::translate(context, "$resetScale$"));
    autoScale->setText(QString());
}
