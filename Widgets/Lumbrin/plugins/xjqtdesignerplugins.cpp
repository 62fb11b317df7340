#include "xjqtdesignerplugins.h"

#include "Lumbrin/xjqtcolorbutton.h"
#include "Lumbrin/xjqtcompass.h"
#include "Lumbrin/xjqtdroplist.h"
#include "Lumbrin/xjqtlinearizationplot.h"
#include "Lumbrin/xjqtnumberlabel.h"
#include "Lumbrin/xjqtradialchart.h"
#include "Lumbrin/xjqtstatusled.h"
#include "Lumbrin/xjqtswitch.h"
#include "Lumbrin/xjqttargetgraph.h"
#include "Lumbrin/xjqttitlebar.h"

#include <QIcon>

namespace {

const QString kGroup = QStringLiteral("Veltrana Widgets");

// The widget-box entry of a widget: object name, optional geometry and what's-this blocks.
// The texts are the designer's own and stay as they are, odd spacing included.
QString widgetBoxXml(const char* className, const char* domName, const char* objectName, int width, int height,
                     const char* whatsThis)
{
    QString xml;
    xml += QStringLiteral("<ui language=\"c++\" displayname=\"%1\">\n").arg(QLatin1String(className));
    xml += QStringLiteral(" <widget class=\"%1\" name=\"%2\">\n").arg(QLatin1String(className), QLatin1String(domName));
    xml += QStringLiteral("  <property name=\"objectName\" >\n");
    xml += QStringLiteral("   <string>%1</string>\n").arg(QLatin1String(objectName));
    xml += QStringLiteral("  </property>\n");
    if (width > 0) {
        xml += QStringLiteral(" <property name=\"geometry\">\n");
        xml += QStringLiteral("  <rect>\n");
        xml += QStringLiteral("   <x>0</x>\n");
        xml += QStringLiteral("   <y>0</y>\n");
        xml += QStringLiteral("   <width>%1</width>\n").arg(width);
        xml += QStringLiteral("   <height>%1</height>\n").arg(height);
        xml += QStringLiteral("  </rect>\n");
        xml += QStringLiteral(" </property>\n");
    }
    if (whatsThis) {
        xml += QStringLiteral("  <property name=\"whatsThis\" >\n");
        xml += QStringLiteral("   <string>%1</string>\n").arg(QLatin1String(whatsThis));
        xml += QStringLiteral("  </property>\n");
    }
    xml += QStringLiteral(" </widget>\n");
    xml += QStringLiteral("</ui>\n");
    return xml;
}

} // namespace

// ---- XJQtTitlebarPlugin ----

XJQtTitlebarPlugin::XJQtTitlebarPlugin(QObject* parent)
    : QObject(parent)
{
}

XJQtTitlebarPlugin::~XJQtTitlebarPlugin() = default;

QString XJQtTitlebarPlugin::name() const
{
    return QStringLiteral("XJQtTitlebar");
}

QString XJQtTitlebarPlugin::group() const
{
    return kGroup;
}

QString XJQtTitlebarPlugin::toolTip() const
{
    return QStringLiteral("Displays a title bar, which gets extended horizontally and to the top.");
}

QString XJQtTitlebarPlugin::whatsThis() const
{
    return QString();
}

QString XJQtTitlebarPlugin::includeFile() const
{
    return QStringLiteral("Lumbrin/xjqttitlebar.h");
}

QIcon XJQtTitlebarPlugin::icon() const
{
    return QIcon(QStringLiteral(":/images/xjqttitlebar.png"));
}

bool XJQtTitlebarPlugin::isContainer() const
{
    return false;
}

QWidget* XJQtTitlebarPlugin::createWidget(QWidget* parent)
{
    return new XJQtTitlebar(parent);
}

bool XJQtTitlebarPlugin::isInitialized() const
{
    return false;
}

void XJQtTitlebarPlugin::initialize(QDesignerFormEditorInterface*)
{
}

QString XJQtTitlebarPlugin::domXml() const
{
    return widgetBoxXml("XJQtTitlebar", "XJQtTitlebar", "xjqtTitlebar", 0, 0, nullptr);
}

QString XJQtTitlebarPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtStatusLedPlugin ----

XJQtStatusLedPlugin::XJQtStatusLedPlugin(QObject* parent)
    : QObject(parent)
{
}

XJQtStatusLedPlugin::~XJQtStatusLedPlugin() = default;

QString XJQtStatusLedPlugin::name() const
{
    return QStringLiteral("XJQtStatusLed");
}

QString XJQtStatusLedPlugin::group() const
{
    return kGroup;
}

QString XJQtStatusLedPlugin::toolTip() const
{
    return QStringLiteral("A status LED with optional text.");
}

QString XJQtStatusLedPlugin::whatsThis() const
{
    return toolTip();
}

QString XJQtStatusLedPlugin::includeFile() const
{
    return QStringLiteral("Lumbrin/xjqtstatusled.h");
}

QIcon XJQtStatusLedPlugin::icon() const
{
    return QIcon(QStringLiteral(":/images/xjqtstatusled.png"));
}

bool XJQtStatusLedPlugin::isContainer() const
{
    return false;
}

QWidget* XJQtStatusLedPlugin::createWidget(QWidget* parent)
{
    return new XJQtStatusLed(parent);
}

bool XJQtStatusLedPlugin::isInitialized() const
{
    return false;
}

void XJQtStatusLedPlugin::initialize(QDesignerFormEditorInterface*)
{
}

QString XJQtStatusLedPlugin::domXml() const
{
    return widgetBoxXml("XJQtStatusLed", "XJQtStatusLed", "xjqtStatusLed", 0, 0, "A status LED with optional text.");
}

QString XJQtStatusLedPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtSwitchPlugin ----

XJQtSwitchPlugin::XJQtSwitchPlugin(QObject* parent)
    : QObject(parent)
{
}

XJQtSwitchPlugin::~XJQtSwitchPlugin() = default;

QString XJQtSwitchPlugin::name() const
{
    return QStringLiteral("XJQtSwitch");
}

QString XJQtSwitchPlugin::group() const
{
    return kGroup;
}

QString XJQtSwitchPlugin::toolTip() const
{
    return QStringLiteral("An android style toggle switch with optional text.");
}

QString XJQtSwitchPlugin::whatsThis() const
{
    return toolTip();
}

QString XJQtSwitchPlugin::includeFile() const
{
    return QStringLiteral("Lumbrin/xjqtswitch.h");
}

QIcon XJQtSwitchPlugin::icon() const
{
    return QIcon(QStringLiteral(":/images/xjqtswitch.png"));
}

bool XJQtSwitchPlugin::isContainer() const
{
    return false;
}

QWidget* XJQtSwitchPlugin::createWidget(QWidget* parent)
{
    return new XJQtSwitch(parent);
}

bool XJQtSwitchPlugin::isInitialized() const
{
    return false;
}

void XJQtSwitchPlugin::initialize(QDesignerFormEditorInterface*)
{
}

QString XJQtSwitchPlugin::domXml() const
{
    return widgetBoxXml("XJQtSwitch", "XJQtSwitch", "xjqtSwitch", 0, 0, "An android style toggle switch with optional text.");
}

QString XJQtSwitchPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtRadialChartPlugin ----

XJQtRadialChartPlugin::XJQtRadialChartPlugin(QObject* parent)
    : QObject(parent)
{
}

XJQtRadialChartPlugin::~XJQtRadialChartPlugin() = default;

QString XJQtRadialChartPlugin::name() const
{
    return QStringLiteral("XJQtRadialChart");
}

QString XJQtRadialChartPlugin::group() const
{
    return kGroup;
}

QString XJQtRadialChartPlugin::toolTip() const
{
    return QStringLiteral("A radial chart graph for data visualization");
}

QString XJQtRadialChartPlugin::whatsThis() const
{
    return toolTip();
}

QString XJQtRadialChartPlugin::includeFile() const
{
    return QStringLiteral("Lumbrin/xjqtradialchart.h");
}

QIcon XJQtRadialChartPlugin::icon() const
{
    return QIcon(QStringLiteral(":/images/xjqtradialchart.PNG"));
}

bool XJQtRadialChartPlugin::isContainer() const
{
    return false;
}

QWidget* XJQtRadialChartPlugin::createWidget(QWidget* parent)
{
    return new XJQtRadialChart(parent);
}

bool XJQtRadialChartPlugin::isInitialized() const
{
    return false;
}

void XJQtRadialChartPlugin::initialize(QDesignerFormEditorInterface*)
{
}

QString XJQtRadialChartPlugin::domXml() const
{
    return widgetBoxXml("XJQtRadialChart", "XJQtRadialChart", "xjqtRadialChart", 100, 100, "A radial chart graph for data visualization");
}

QString XJQtRadialChartPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtCompassPlugin ----

XJQtCompassPlugin::XJQtCompassPlugin(QObject* parent)
    : QObject(parent)
{
}

XJQtCompassPlugin::~XJQtCompassPlugin() = default;

QString XJQtCompassPlugin::name() const
{
    return QStringLiteral("XJQtCompass");
}

QString XJQtCompassPlugin::group() const
{
    return kGroup;
}

QString XJQtCompassPlugin::toolTip() const
{
    return QStringLiteral("A Compass widget for the visualization of angular values.");
}

QString XJQtCompassPlugin::whatsThis() const
{
    return toolTip();
}

QString XJQtCompassPlugin::includeFile() const
{
    return QStringLiteral("Lumbrin/xjqtcompass.h");
}

QIcon XJQtCompassPlugin::icon() const
{
    return QIcon(QStringLiteral(":/images/compass.PNG"));
}

bool XJQtCompassPlugin::isContainer() const
{
    return false;
}

QWidget* XJQtCompassPlugin::createWidget(QWidget* parent)
{
    return new XJQtCompass(parent);
}

bool XJQtCompassPlugin::isInitialized() const
{
    return false;
}

void XJQtCompassPlugin::initialize(QDesignerFormEditorInterface*)
{
}

QString XJQtCompassPlugin::domXml() const
{
    return widgetBoxXml("XJQtCompass", "XJQtCompasss", "xjqtCompass", 100, 100, "A Compass widget for the visualization of angular values.");
}

QString XJQtCompassPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtLinearizationPlotPlugin ----

XJQtLinearizationPlotPlugin::XJQtLinearizationPlotPlugin(QObject* parent)
    : QObject(parent)
{
}

XJQtLinearizationPlotPlugin::~XJQtLinearizationPlotPlugin() = default;

QString XJQtLinearizationPlotPlugin::name() const
{
    return QStringLiteral("XJQtLinearizationPlot");
}

QString XJQtLinearizationPlotPlugin::group() const
{
    return kGroup;
}

QString XJQtLinearizationPlotPlugin::toolTip() const
{
    return QStringLiteral("A plot for visualisizing linearization problems (e.g. Two-Point-Scaling or Zero-Point-Search)");
}

QString XJQtLinearizationPlotPlugin::whatsThis() const
{
    return toolTip();
}

QString XJQtLinearizationPlotPlugin::includeFile() const
{
    return QStringLiteral("Lumbrin/xjqtlinearizationplot.h");
}

QIcon XJQtLinearizationPlotPlugin::icon() const
{
    return QIcon(QStringLiteral(":/images/xjqtlinearizationplot.png"));
}

bool XJQtLinearizationPlotPlugin::isContainer() const
{
    return false;
}

QWidget* XJQtLinearizationPlotPlugin::createWidget(QWidget* parent)
{
    return new XJQtLinearizationPlot(parent);
}

bool XJQtLinearizationPlotPlugin::isInitialized() const
{
    return false;
}

void XJQtLinearizationPlotPlugin::initialize(QDesignerFormEditorInterface*)
{
}

QString XJQtLinearizationPlotPlugin::domXml() const
{
    return widgetBoxXml("XJQtLinearizationPlot", "XJQtLinearizationPlot", "XJQtLinearizationPlot", 300, 200, "A plot for visualisizing linearization problems (e.g. Two-Point-Scaling or Zero-Point-Search) ");
}

QString XJQtLinearizationPlotPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtTargetGraphPlugin ----

XJQtTargetGraphPlugin::XJQtTargetGraphPlugin(QObject* parent)
    : QObject(parent)
{
}

XJQtTargetGraphPlugin::~XJQtTargetGraphPlugin() = default;

QString XJQtTargetGraphPlugin::name() const
{
    return QStringLiteral("XJQtTargetGraph");
}

QString XJQtTargetGraphPlugin::group() const
{
    return kGroup;
}

QString XJQtTargetGraphPlugin::toolTip() const
{
    return QStringLiteral("A graph for visualizing 'good' and 'bad' values based on different thresholds");
}

QString XJQtTargetGraphPlugin::whatsThis() const
{
    return toolTip();
}

QString XJQtTargetGraphPlugin::includeFile() const
{
    return QStringLiteral("Lumbrin/xjqttargetgraph.h");
}

QIcon XJQtTargetGraphPlugin::icon() const
{
    return QIcon(QStringLiteral(":/images/xjqttargetgraph.png"));
}

bool XJQtTargetGraphPlugin::isContainer() const
{
    return false;
}

QWidget* XJQtTargetGraphPlugin::createWidget(QWidget* parent)
{
    return new XJQtTargetGraph(parent);
}

bool XJQtTargetGraphPlugin::isInitialized() const
{
    return false;
}

void XJQtTargetGraphPlugin::initialize(QDesignerFormEditorInterface*)
{
}

QString XJQtTargetGraphPlugin::domXml() const
{
    return widgetBoxXml("XJQtTargetGraph", "XJQtTargetGraph", "xjqtTargetGraph", 300, 100, "A graph for visualizing 'good' and 'bad' data based on different thresholds n");
}

QString XJQtTargetGraphPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtNumberLabelPlugin ----

XJQtNumberLabelPlugin::XJQtNumberLabelPlugin(QObject* parent)
    : QObject(parent)
{
}

XJQtNumberLabelPlugin::~XJQtNumberLabelPlugin() = default;

QString XJQtNumberLabelPlugin::name() const
{
    return QStringLiteral("XJQtNumberLabel");
}

QString XJQtNumberLabelPlugin::group() const
{
    return kGroup;
}

QString XJQtNumberLabelPlugin::toolTip() const
{
    return QStringLiteral("A Number label with fixed sign, so flickering near zero is avoided");
}

QString XJQtNumberLabelPlugin::whatsThis() const
{
    return toolTip();
}

QString XJQtNumberLabelPlugin::includeFile() const
{
    return QStringLiteral("Lumbrin/xjqtnumberlabel.h");
}

QIcon XJQtNumberLabelPlugin::icon() const
{
    return QIcon(QStringLiteral(":/images/xjqtnumberlabel.PNG"));
}

bool XJQtNumberLabelPlugin::isContainer() const
{
    return true;
}

QWidget* XJQtNumberLabelPlugin::createWidget(QWidget* parent)
{
    return new XJQtNumberLabel(parent);
}

bool XJQtNumberLabelPlugin::isInitialized() const
{
    return false;
}

void XJQtNumberLabelPlugin::initialize(QDesignerFormEditorInterface*)
{
}

QString XJQtNumberLabelPlugin::domXml() const
{
    return widgetBoxXml("XJQtNumberLabel", "XJQtNumberLabel", "xjqtNumberLabel", 0, 0, "A Number label with fixed sign, so flickering near zero is avoided");
}

QString XJQtNumberLabelPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtDropListPlugin ----

XJQtDropListPlugin::XJQtDropListPlugin(QObject* parent)
    : QObject(parent)
{
}

XJQtDropListPlugin::~XJQtDropListPlugin() = default;

QString XJQtDropListPlugin::name() const
{
    return QStringLiteral("XJQtDropList");
}

QString XJQtDropListPlugin::group() const
{
    return kGroup;
}

QString XJQtDropListPlugin::toolTip() const
{
    return QStringLiteral("QComboBox in ZK Corporate Design");
}

QString XJQtDropListPlugin::whatsThis() const
{
    return toolTip();
}

QString XJQtDropListPlugin::includeFile() const
{
    return QStringLiteral("Lumbrin/xjqtdroplist.h");
}

QIcon XJQtDropListPlugin::icon() const
{
    return QIcon(QStringLiteral(":/images/xjqtdroplist.png"));
}

bool XJQtDropListPlugin::isContainer() const
{
    return false;
}

QWidget* XJQtDropListPlugin::createWidget(QWidget* parent)
{
    return new XJQtDropList(parent);
}

bool XJQtDropListPlugin::isInitialized() const
{
    return false;
}

void XJQtDropListPlugin::initialize(QDesignerFormEditorInterface*)
{
}

QString XJQtDropListPlugin::domXml() const
{
    return widgetBoxXml("XJQtDropList", "XJQtDropList", "xjqtDropList", 0, 0, "QComboBox in ZK Corporate Design");
}

QString XJQtDropListPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtColorButtonPlugin ----

XJQtColorButtonPlugin::XJQtColorButtonPlugin(QObject* parent)
    : QObject(parent)
{
}

XJQtColorButtonPlugin::~XJQtColorButtonPlugin() = default;

QString XJQtColorButtonPlugin::name() const
{
    return QStringLiteral("XJQtColorButton");
}

QString XJQtColorButtonPlugin::group() const
{
    return kGroup;
}

QString XJQtColorButtonPlugin::toolTip() const
{
    return QString();
}

QString XJQtColorButtonPlugin::whatsThis() const
{
    return QString();
}

QString XJQtColorButtonPlugin::includeFile() const
{
    return QStringLiteral("Lumbrin/xjqtcolorbutton.h");
}

QIcon XJQtColorButtonPlugin::icon() const
{
    return QIcon();
}

bool XJQtColorButtonPlugin::isContainer() const
{
    return false;
}

QWidget* XJQtColorButtonPlugin::createWidget(QWidget* parent)
{
    return new XJQtColorButton(parent);
}

bool XJQtColorButtonPlugin::isInitialized() const
{
    return m_initialized;
}

void XJQtColorButtonPlugin::initialize(QDesignerFormEditorInterface*)
{
    if (!m_initialized)
        m_initialized = true;
}

QString XJQtColorButtonPlugin::domXml() const
{
    return QStringLiteral("<widget class=\"XJQtColorButton\" name=\"XJQtColorButton\">\n"
                          " <property name=\"geometry\">\n"
                          "  <rect>\n"
                          "   <x>0</x>\n"
                          "   <y>0</y>\n"
                          "   <width>100</width>\n"
                          "   <height>100</height>\n"
                          "  </rect>\n"
                          " </property>\n"
                          "</widget>\n");
}

QString XJQtColorButtonPlugin::codeTemplate() const
{
    return QString();
}
