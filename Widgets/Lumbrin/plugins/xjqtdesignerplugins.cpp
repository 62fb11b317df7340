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

template <typename W>
QWidget* newWidget(QWidget* parent)
{
    return new W(parent);
}

// The plug-ins in the order of the collection.
const LumbrinPluginInfo kPlugins[] = {
    {"XJQtTitlebar", "Displays a title bar, which gets extended horizontally and to the top.", false,
     "Lumbrin/xjqttitlebar.h", ":/images/xjqttitlebar.png", false, "XJQtTitlebar", "xjqtTitlebar", 0, 0, nullptr,
     newWidget<XJQtTitlebar>},
    {"XJQtStatusLed", "A status LED with optional text.", true, "Lumbrin/xjqtstatusled.h", ":/images/xjqtstatusled.png",
     false, "XJQtStatusLed", "xjqtStatusLed", 0, 0, "A status LED with optional text.", newWidget<XJQtStatusLed>},
    {"XJQtSwitch", "An android style toggle switch with optional text.", true, "Lumbrin/xjqtswitch.h",
     ":/images/xjqtswitch.png", false, "XJQtSwitch", "xjqtSwitch", 0, 0,
     "An android style toggle switch with optional text.", newWidget<XJQtSwitch>},
    {"XJQtRadialChart", "A radial chart graph for data visualization", true, "Lumbrin/xjqtradialchart.h",
     ":/images/xjqtradialchart.PNG", false, "XJQtRadialChart", "xjqtRadialChart", 100, 100,
     "A radial chart graph for data visualization", newWidget<XJQtRadialChart>},
    {"XJQtCompass", "A Compass widget for the visualization of angular values.", true, "Lumbrin/xjqtcompass.h",
     ":/images/compass.PNG", false, "XJQtCompasss", "xjqtCompass", 100, 100,
     "A Compass widget for the visualization of angular values.", newWidget<XJQtCompass>},
    {"XJQtLinearizationPlot",
     "A plot for visualisizing linearization problems (e.g. Two-Point-Scaling or Zero-Point-Search)", true,
     "Lumbrin/xjqtlinearizationplot.h", ":/images/xjqtlinearizationplot.png", false, "XJQtLinearizationPlot",
     "XJQtLinearizationPlot", 300, 200,
     "A plot for visualisizing linearization problems (e.g. Two-Point-Scaling or Zero-Point-Search) ",
     newWidget<XJQtLinearizationPlot>},
    {"XJQtTargetGraph", "A graph for visualizing 'good' and 'bad' values based on different thresholds", true,
     "Lumbrin/xjqttargetgraph.h", ":/images/xjqttargetgraph.png", false, "XJQtTargetGraph", "xjqtTargetGraph", 300, 100,
     "A graph for visualizing 'good' and 'bad' data based on different thresholds n", newWidget<XJQtTargetGraph>},
    {"XJQtNumberLabel", "A Number label with fixed sign, so flickering near zero is avoided", true,
     "Lumbrin/xjqtnumberlabel.h", ":/images/xjqtnumberlabel.PNG", true, "XJQtNumberLabel", "xjqtNumberLabel", 0, 0,
     "A Number label with fixed sign, so flickering near zero is avoided", newWidget<XJQtNumberLabel>},
    {"XJQtDropList", "QComboBox in ZK Corporate Design", true, "Lumbrin/xjqtdroplist.h", ":/images/xjqtdroplist.png",
     false, "XJQtDropList", "xjqtDropList", 0, 0, "QComboBox in ZK Corporate Design", newWidget<XJQtDropList>},
    {"XJQtColorButton", nullptr, false, "Lumbrin/xjqtcolorbutton.h", nullptr, false, "XJQtColorButton", nullptr, 100,
     100, nullptr, newWidget<XJQtColorButton>},
};

const LumbrinPluginInfo& infoOf(const char* className)
{
    for (const LumbrinPluginInfo& info : kPlugins)
        if (qstrcmp(info.className, className) == 0)
            return info;
    return kPlugins[0];
}

} // namespace

LumbrinDesignerPlugin::LumbrinDesignerPlugin(const LumbrinPluginInfo& info, QObject* parent)
    : QObject(parent)
    , m_info(info)
{
}

LumbrinDesignerPlugin::~LumbrinDesignerPlugin() = default;

QString LumbrinDesignerPlugin::name() const
{
    return QLatin1String(m_info.className);
}
QString LumbrinDesignerPlugin::group() const
{
    return kGroup;
}
QString LumbrinDesignerPlugin::toolTip() const
{
    return m_info.toolTip ? QString::fromUtf8(m_info.toolTip) : QString();
}
QString LumbrinDesignerPlugin::whatsThis() const
{
    return m_info.whatsThisIsToolTip ? toolTip() : QString();
}
QString LumbrinDesignerPlugin::includeFile() const
{
    return QLatin1String(m_info.includeFile);
}
QIcon LumbrinDesignerPlugin::icon() const
{
    return m_info.icon ? QIcon(QString::fromUtf8(m_info.icon)) : QIcon();
}
bool LumbrinDesignerPlugin::isContainer() const
{
    return m_info.container;
}
QWidget* LumbrinDesignerPlugin::createWidget(QWidget* parent)
{
    return m_info.create(parent);
}
bool LumbrinDesignerPlugin::isInitialized() const
{
    return false;
}
void LumbrinDesignerPlugin::initialize(QDesignerFormEditorInterface*)
{
}
QString LumbrinDesignerPlugin::codeTemplate() const
{
    return QString();
}

QString LumbrinDesignerPlugin::domXml() const
{
    return widgetBoxXml(m_info.className, m_info.domName, m_info.objectName, m_info.width, m_info.height,
                        m_info.domWhatsThis);
}

#define LUMBRIN_DESIGNER_PLUGIN_BODY(Name)                                                                             \
    Name##Plugin::Name##Plugin(QObject* parent)                                                                        \
        : LumbrinDesignerPlugin(infoOf(#Name), parent)                                                                 \
    {                                                                                                                  \
    }

LUMBRIN_DESIGNER_PLUGIN_BODY(XJQtTitlebar)
LUMBRIN_DESIGNER_PLUGIN_BODY(XJQtStatusLed)
LUMBRIN_DESIGNER_PLUGIN_BODY(XJQtSwitch)
LUMBRIN_DESIGNER_PLUGIN_BODY(XJQtRadialChart)
LUMBRIN_DESIGNER_PLUGIN_BODY(XJQtCompass)
LUMBRIN_DESIGNER_PLUGIN_BODY(XJQtLinearizationPlot)
LUMBRIN_DESIGNER_PLUGIN_BODY(XJQtTargetGraph)
LUMBRIN_DESIGNER_PLUGIN_BODY(XJQtNumberLabel)
LUMBRIN_DESIGNER_PLUGIN_BODY(XJQtDropList)
LUMBRIN_DESIGNER_PLUGIN_BODY(XJQtColorButton)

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
