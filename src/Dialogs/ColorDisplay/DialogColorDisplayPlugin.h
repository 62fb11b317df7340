// DialogColorDisplayPlugin: the colour page of the colour sensors (EZH5666,
// the LPA family and the BKT controller). It shows the colour of the checked
// row of its value table in a CIE 1931 diagram, a colour rectangle, a colour
// wheel, the three-panel plot of learnt colours (not for the BKT) or the
// BKT's painted front with every channel (BKT only), chosen in the title of
// a group box. The page is a sink of the sensor's acquisition stream for its
// whole life and evaluates samples between resume and suspend; it reads the
// sensor's colour settings on resume and whenever acquisition starts.
//
// GUI thread only; sensor commands run through DriverCall.
#pragma once

#include "DAQ/xjdatabuffer.h"
#include "General/SorvexPluginWidget.h"

#include "Chromaly/dreitafelgeometry.h"
#include "Chromaly/xjqtcolorwidgetbase.h"

#include "ui_DialogColorDisplayPlugin.h"

#include <QString>
#include <QVector>

class BKTControlDisplay;
class ManagedSensorInstance;
class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QSlider;
class QSpacerItem;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;
class XJQtCiexyChromaticityDiagram;
class XJQtColorDreitafelPlot;
class XJQtColorIntensityGradientChart;
class XJQtColorRectangle;
class XJQtColorWheel;
class XJQtGroupBoxCombo;

namespace NivoraQt {
class SensorInstance;
class SpecialSensorInstanceLPA;
}  // namespace NivoraQt

// One learnt matcher of an LPA detection profile.
struct MatcherEntry {
    QString uuid;
    DreitafelGeometry::GeometricalObject geometry;
};

// The angle in degrees; wrapped: a negative angle once into 0..360, any
// other modulo 360.
double radiansToDegrees(double radians, bool wrap);

class DialogColorDisplayPlugin : public SorvexPluginWidget, public SignalSampleSink {
    Q_OBJECT

public:
    // View ids, stored as item data of the view rows and in the settings.
    enum ViewId { CieView = 0, RectangleView = 1, WheelView = 2, ThreePanelView = 3, BKTView = 4 };

    DialogColorDisplayPlugin(ManagedSensorInstance* sensorInstance, SharedWidgetManager* manager,
                             QWidget* parent = nullptr);
    ~DialogColorDisplayPlugin() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override;
    void suspend() override;
    void resume() override;
    bool usesAcquisition() override { return false; }
    bool clearBufferOnResume() override { return false; }
    void retranslate() override;

    void writeSample(const SignalSample& sample) override;
    void setChannelInfos(const ChannelInfos& channelInfos) override;
    void flush() override {}

    virtual void readSensorColorSettings();

    Ui_DialogColorDisplayPlugin* form() const { return ui; }
    BKTControlDisplay* bktControlDisplay() const { return m_bktControlDisplay; }
    int checkedRow() const { return m_checkedRow; }
    int currentViewId() const;
    XJQtColorWidgetBase::COLOR_SPACE colorSpace() const { return m_colorSpace; }
    bool isOverdriven() const { return m_overdriven; }
    bool isThreePanelViewHidden() const { return m_hideThreePanelView; }
    const QVector<DreitafelGeometry::GeometricalObject>& learntObjects() const { return m_learntObjects; }
    // What the three-panel plot and the colour wheel were given last.
    const QVector<DreitafelGeometry::GeometricalObject>& plotObjects() const { return m_plotObjects; }
    XJQtColorWidgetBase::LIGHT_SOURCE wheelLightSource() const { return m_wheelLightSource; }
    XJQtColorWidgetBase::OBSERVER wheelObserver() const { return m_wheelObserver; }
    // The text the colour views show on hover.
    QString hoverText(double first, double second, double third, XJQtColorWidgetBase::COLOR_SPACE space) const;
    // Reads the LPA's matchers and their detectables (used by the settings).
    int readLPAMatchers(const QString& profileUuid, QVector<MatcherEntry>& matchers);
    int readLPADetectables(const QString& profileUuid, const QVector<MatcherEntry>& matchers);
    void readEZHColorTable();

public slots:
    void onWindowSizeChanged();
    void onExpertModeEnabled(bool enabled);

private slots:
    void checkStateChanged(int state);

private:
    NivoraQt::SensorInstance* sensor() const;
    int baseType() const;
    int fullType() const;
    bool isSerialLine() const;

    // The frame.
    void setEZHInput(bool isEZH);
    void updateProjectionLabels();
    void fillViewCombo();
    void removeView(int viewId);
    void selectView(int viewId);
    void hideThreePanelViewIfNeeded();
    void onViewChanged(int index);
    void loadSettings();
    void saveSettings();
    void setTableHeaderLabels();
    void adjustTableColumns();
    void fitRowNameColumn();
    void registerHoverCallbacks();
    void applyRemovedViews();

    // Values and the table.
    void updateColorValues(bool isEZH, const SignalSample& sample);
    XJQtColorWidgetBase::COLOR_SPACE colorSpaceOfCheckedRow(bool isEZH, int& first, int& second, int& third);
    void updateBKTChannelDisplay(const SignalSample& sample);
    void updateSignalLevel(const SignalSample& sample);
    void updateValueTable(bool isEZH, const SignalSample& sample);
    void appendRow(const QString& name, const double values[3]);
    QCheckBox* rowCheckBox(int row) const;
    void enterThreePanelMode(bool hideOthers);
    void leaveThreePanelMode();
    void selectRememberedRow();
    void enterBKTViewMode();
    void leaveBKTViewMode();
    void showCursors(bool withPlot);
    void hideCursors(bool withPlot);

    // The sensor's settings.
    void readLPAColorSettings();
    void updateWheelSensorInfos();
    void readBKTColorSpace();
    void readBKTChannelCount();
    void setViewsColorSpace(XJQtColorWidgetBase::COLOR_SPACE space);
    void setPlotObjects(const QVector<DreitafelGeometry::GeometricalObject>& objects, bool fromEZH);

    ManagedSensorInstance* m_sensorInstance = nullptr;
    NivoraQt::SpecialSensorInstanceLPA* m_lpaInstance = nullptr;
    ChannelInfos m_channelInfos;
    Ui_DialogColorDisplayPlugin* ui = nullptr;
    XJQtColorWidgetBase::COLOR_SPACE m_shownColorSpace = XJQtColorWidgetBase::XYZ;
    XJQtColorWidgetBase::COLOR_SPACE m_colorSpace = XJQtColorWidgetBase::XYZ;
    QString m_threePanelRowText;
    QString m_rememberedRowText;
    bool m_isEZH = false;
    QVector<DreitafelGeometry::GeometricalObject> m_learntObjects;
    int m_checkedRow = -1;
    bool m_active = false;
    bool m_rowSelectionChanged = false;
    bool m_channelInfosChanged = true;
    bool m_cursorsShown = true;
    bool m_overdriven = false;
    bool m_hideThreePanelView = false;
    SignalSample m_lastSample;
    BKTControlDisplay* m_bktControlDisplay = nullptr;
    // The view shown before the current one, per page.
    int m_previousViewId = 0;
    QVector<DreitafelGeometry::GeometricalObject> m_plotObjects;
    XJQtColorWidgetBase::LIGHT_SOURCE m_wheelLightSource = XJQtColorWidgetBase::D65;
    XJQtColorWidgetBase::OBSERVER m_wheelObserver = XJQtColorWidgetBase::TwoDegrees;
};
