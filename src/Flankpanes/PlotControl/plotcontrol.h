// PlotControl: the "Plot Settings" sidebar of the measurement page. It keeps
// the vertical scaling mode, the horizontal reset mode, fixed decimal counts
// and colours of both vertical axes and, for a replayed recording, whether the
// plot area stays at reload, and announces every change through its signals;
// it does not touch the plot itself. The page connects the signals, then
// calls loadSettings so that the stored values reach the view.
//
// Threads: GUI thread only.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include "Kestrine/xjqtaxis.h"
#include "Kestrine/xjqtplot.h"

#include <QColor>
#include <QPointer>
#include <QScopedPointer>

class ManagedSensorInstance;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QSpinBox;
class XJQtColorButton;

class Ui_PlotControl;

class PlotControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    enum ScaleMode { ScaleToViewRange = 0, ScaleToData = 1 };
    Q_ENUM(ScaleMode)
    enum ResetScaleMode { ResetXAndAutoFitY = 0, KeepXAndAutoFitY = 1 };
    Q_ENUM(ResetScaleMode)

    PlotControl(ManagedSensorInstance* instance, XJQtAxis* xAxis, XJQtAxis* yAxis, QWidget* parent = nullptr);
    ~PlotControl() override;

    void loadSettings();
    void saveSettings();
    void retranslate() override;

    static void fillScaleModeCombo(QComboBox* combo);
    static void fillResetScaleModeCombo(QComboBox* combo);
    // A stored reset mode: the mode itself, its key name or its value as a
    // whole number; anything else gives ResetXAndAutoFitY.
    static ResetScaleMode resetScaleModeFromVariant(const QVariant& stored);

    Ui_PlotControl* form() const { return m_ui.data(); }
    XJQtAxis* xAxis() const { return m_xAxis; }
    XJQtAxis* yAxis() const { return m_yAxis; }

signals:
    void minValueXChanged(double val);
    void maxValueXChanged(double val);
    void minValueYChanged(double val);
    void maxValueYChanged(double val);
    void scaleModeYChanged(PlotControl::ScaleMode scaleMode);
    void resetScaleModeChanged(PlotControl::ResetScaleMode resetScaleMode);
    void precisionChanged(int precision, XJQtPlot::CoordinateSystem cosy);
    void keepPlotAreaAtReload(bool keepPlotArea);
    void yAxisInverted(bool inverted);
    void labelFormatChanged(XJQtPlot::PlotAxis axis, XJQtAxis::LabelFormat labelFormat);
    void unitFactorChanged(XJQtPlot::PlotAxis axis, double unitFactor);
    void leftAxisColorChanged(QColor color);
    void rightAxisColorChanged(QColor color);

private:
    bool isReplay() const;
    void connectPrecision(QCheckBox* box, QSpinBox* spin, XJQtPlot::CoordinateSystem cosy);

    QScopedPointer<Ui_PlotControl> m_ui;
    QPointer<ManagedSensorInstance> m_instance;
    QPointer<XJQtAxis> m_xAxis;
    QPointer<XJQtAxis> m_yAxis;
};

class Ui_PlotControl {
public:
    QWidget* sidebarContainer = nullptr;
    QGridLayout* gridLayout = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QCheckBox* checkBoxUseYPrecisionFromPlotControlLeftAxis = nullptr;
    QSpinBox* spinBoxPrecisionLeftAxis = nullptr;
    QCheckBox* checkBoxUseYPrecisionFromPlotControlRightAxis = nullptr;
    QSpinBox* spinBoxPrecisionRightAxis = nullptr;
    QLabel* labelScaleMode = nullptr;
    QComboBox* comboBoxScaleMode = nullptr;
    QLabel* labelResetScale = nullptr;
    QComboBox* comboBoxResetScale = nullptr;
    QLabel* labelColorAxisLeft = nullptr;
    XJQtColorButton* xjqtColorButtonAxisLeft = nullptr;
    QLabel* labelColorAxisRight = nullptr;
    XJQtColorButton* xjqtColorButtonAxisRight = nullptr;
    QCheckBox* checkBoxKeepPlotAreaAtReload = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};

Q_DECLARE_METATYPE(PlotControl::ScaleMode)
Q_DECLARE_METATYPE(PlotControl::ResetScaleMode)
