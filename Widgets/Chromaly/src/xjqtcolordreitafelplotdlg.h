/*
 * Holds the pointers to the layouts and widgets of a form with three plot panels, with one method
 * that creates them and one that sets their texts. Forward declarations are enough, since only
 * pointers are stored. The pointers are null until setupUi has run; afterwards the form's parts
 * are reached through them.
 */
#ifndef XJQTCOLORDREITAFELPLOTDLG_H
#define XJQTCOLORDREITAFELPLOTDLG_H

#include <QString>

class Framlet;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class QWidget;
class XJQtAxis;
class XJQtPlot;
class XJQtPlotChannel;

// The panel form of the three-panel colour plot, built in code the way the user-interface
// compiler builds a designer form: setupUi fills the pointers, the widgets belong to the
// Qt object tree of the widget it is applied to.
class Ui_XJQtColorDreitafelPlotDlg
{
public:
    QGridLayout* parentLayout = nullptr;
    // Nested in parentLayout; its rows 2 and 3 hold the panels and the placeholder.
    QGridLayout* gridLayout = nullptr;

    // The fields of a panel follow the order of PanelParts. Layouts and widgets carry their field
    // name as object name too, so rename both together.
    Framlet* groupBoxUpperLeft = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QWidget* plotWidget_upperleft = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    // The numbers in the layout names do not tell the role: here _4 is the plot column and _2 the
    // button column, in the lower right panel these are _6 and _3.
    QVBoxLayout* verticalLayout_4 = nullptr;
    XJQtPlot* xjqtPlot_upperleft = nullptr;
    XJQtAxis* xjqtAxis_upperleft_v = nullptr;
    XJQtAxis* xjqtAxis_upperleft_h = nullptr;
    XJQtPlotChannel* pointsChannelUppeLeft = nullptr;
    XJQtPlotChannel* rectanglesChannelUpperLeft = nullptr;
    XJQtPlotChannel* circlesChannelUpperLeft = nullptr;
    XJQtPlotChannel* cursorChannelUpperLeft = nullptr;
    XJQtPlotChannel* cosyOriginVertical_upperleft = nullptr;
    XJQtPlotChannel* cosyOriginHorizontal_upperleft = nullptr;
    XJQtPlotChannel* xjqtPlotChannelMinBoundingRectUpperLeft = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QPushButton* pushButton_upperleft = nullptr;
    // Owned by its layout and not by a QObject parent, as a spacer item is no QObject.
    QSpacerItem* verticalSpacer_upperleft = nullptr;

    Framlet* groupBoxLowerRight = nullptr;
    QHBoxLayout* horizontalLayout_8 = nullptr;
    QWidget* plotWidget_lowerright = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    XJQtPlot* xjqtPlot_lowerright = nullptr;
    XJQtAxis* xjqtAxis_lowerright_v = nullptr;
    XJQtAxis* xjqtAxis_lowerright_h = nullptr;
    XJQtPlotChannel* cursorChannelLowerRight = nullptr;
    XJQtPlotChannel* circlesChannelLowerRight = nullptr;
    XJQtPlotChannel* rectanglesChannelLowerRight = nullptr;
    XJQtPlotChannel* pointsChannelLowerRight = nullptr;
    XJQtPlotChannel* cosyOriginVertical_lowerright = nullptr;
    XJQtPlotChannel* cosyOriginHorizontal_lowerright = nullptr;
    XJQtPlotChannel* xjqtPlotChannelMinBoundingRectLowerRight = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QPushButton* pushButton_lowerright = nullptr;
    QSpacerItem* verticalSpacer_lowerright = nullptr;

    Framlet* groupBoxLowerLeft = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QWidget* plotWidget_lowerleft = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    XJQtPlot* xjqtPlot_lowerleft = nullptr;
    XJQtAxis* xjqtAxis_lowerleft_v = nullptr;
    XJQtAxis* xjqtAxis_lowerleft_h = nullptr;
    XJQtPlotChannel* circlesChannelLowerLeft = nullptr;
    XJQtPlotChannel* pointsChannelLowerLeft = nullptr;
    XJQtPlotChannel* rectanglesChannelLowerLeft = nullptr;
    XJQtPlotChannel* cursorChannelLowerLeft = nullptr;
    XJQtPlotChannel* cosyOriginVertical_lowerleft = nullptr;
    XJQtPlotChannel* cosyOriginHorizontal_lowerleft = nullptr;
    XJQtPlotChannel* xjqtPlotChannelMinBoundingRectLowerLeft = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QPushButton* pushButton_lowerleft = nullptr;
    QSpacerItem* verticalSpacer_lowerleft = nullptr;

    // Occupies the grid cell that has no panel.
    QWidget* plotWidget_spaceHolder = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QPushButton* pushButton_spaceHolder = nullptr;

    // The row above the panels: the spacer pushes autoScale to the right end.
    QHBoxLayout* horizontalLayout_9 = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* autoScale = nullptr;

    // Call it once on a new form. A second call would build another set of widgets and leave the
    // pointers on that set.
    void setupUi(QWidget* XJQtColorDreitafelPlotDlg);
    void retranslateUi(QWidget* XJQtColorDreitafelPlotDlg);
};

namespace Ui {
// Adds nothing; it gives the form the name Ui::XJQtColorDreitafelPlotDlg, which does not clash
// with a widget class of the same name outside the namespace.
class XJQtColorDreitafelPlotDlg : public Ui_XJQtColorDreitafelPlotDlg
{
};
} // namespace Ui

#endif // XJQTCOLORDREITAFELPLOTDLG_H
