/*
 * Feeds the form designer from constant tables: a property array holds a widget's start values,
 * and an entry joins it to the class name, header, icon and factory function. The small plug-in
 * classes at the end only choose an entry, and the base class answers the designer's queries from
 * it. domXml turns the property array into the description of a newly dropped widget, while
 * createWidget calls the factory. A further widget needs an array, an entry and a plug-in class,
 * and must also be appended in the collection's constructor.
 */
#include "chromalydesignerplugin.h"

#include "Chromaly/xjqtciexychromaticitydiagram.h"
#include "Chromaly/xjqtcolordreitafelplot.h"
#include "Chromaly/xjqtcolorintensitygradientchart.h"
#include "Chromaly/xjqtcolorrectangle.h"
#include "Chromaly/xjqtcolorwheel.h"

#include <QIcon>

namespace chromaly_designer {

using Property = ChromalyDesignerPlugin::Property;
using Entry = ChromalyDesignerPlugin::Entry;

// Each instantiation has the signature of Entry::create, so a plain function pointer in the table
// can stand for a constructor call.
template <typename W>
QWidget* create(QWidget* parent)
{
    return new W(parent);
}

// Takes the length from the array's type, so propertyCount follows when rows are added or removed;
// kCieProperties gives 11. A plain pointer does not compile here.
template <int N>
constexpr int count(const Property (&)[N])
{
    return N;
}

// The colour values are no properties of the widgets; the designer keeps them as
// dynamic properties, and they are set at run time through setColorValues.
const Property kCieProperties[] = {
    {"objectName", "string", "xjqtCieDiagram"},
    {"whatsThis", "string", "Diagram for the CIE 1931 xy chromaticity space"},
    {"firstColorValue", "double", "0.0"},
    {"secondColorValue", "double", "0.0"},
    {"thirdColorValue", "double", "0.0"},
    {"inputColorSpace", "string", "RGB"},
    {"toolTipMode", "string", "SHOW_NEVER"},
    {"toolTipPosition", "string", "MOUSE_CURSOR"},
    {"convertColorSpaceIfNecessary", "bool", "true"},
    {"drawIntensity", "bool", "false"},
    {"cursorRadius", "double", "15"},
};

// No cursor radius or tooltip rows, so the XML leaves those settings at the widget's own defaults.
const Property kGradientProperties[] = {
    {"objectName", "string", "xjqtColorIntensityGradientChart"},
    {"whatsThis", "string", "Chart for visualizing color intensity of a specific color"},
    {"firstColorValue", "double", "0.0"},
    {"secondColorValue", "double", "0.0"},
    {"thirdColorValue", "double", "0.0"},
    {"inputColorSpace", "string", "RGB"},
    {"convertColorSpaceIfNecessary", "bool", "true"},
};

const Property kRectangleProperties[] = {
    {"objectName", "string", "xjqtColorRectangle"},
    {"whatsThis", "string", "Color Rectangle for visualizing HSV color values"},
    {"firstColorValue", "double", "130"},
    {"secondColorValue", "double", "0.8"},
    {"thirdColorValue", "double", "1.0"},
    {"inputColorSpace", "string", "HSV"},
    {"convertColorSpaceIfNecessary", "bool", "true"},
    {"drawIntensity", "bool", "false"},
    {"cursorRadius", "double", "15"},
    {"toolTipMode", "string", "SHOW_NEVER"},
    {"toolTipPosition", "string", "MOUSE_CURSOR"},
};

// Apart from objectName and whatsThis, the names and values equal those of the rectangle; only the
// row order differs, and domXml writes the rows in that order.
const Property kWheelProperties[] = {
    {"objectName", "string", "xjqtColorWheel"},
    {"whatsThis", "string", "Color Wheel for visualizing HSV color values"},
    {"firstColorValue", "double", "130"},
    {"secondColorValue", "double", "0.8"},
    {"thirdColorValue", "double", "1.0"},
    {"inputColorSpace", "string", "HSV"},
    {"toolTipMode", "string", "SHOW_NEVER"},
    {"toolTipPosition", "string", "MOUSE_CURSOR"},
    {"convertColorSpaceIfNecessary", "bool", "true"},
    {"drawIntensity", "bool", "false"},
    {"cursorRadius", "double", "15"},
};

const Property kDreitafelProperties[] = {
    {"objectName", "string", "xjqtColorDreitafelPlot"},
    {"whatsThis", "string", "Dreitafelplot for visualizing learnt colors for LPA color sensor."},
    {"firstColorValue", "double", "130"},
    {"secondColorValue", "double", "0.8"},
    {"thirdColorValue", "double", "1.0"},
    {"inputColorSpace", "string", "HSV"},
};

// The fields are filled by position, so their order must match Entry. The first string must be the
// exact C++ class name, because domXml also uses it as the widget class.
const Entry kCieDiagram = {
    "XJQtCiexyChromaticityDiagram",
    "Diagram for the CIE 1931 xy chromaticity space, also showing the chromaticities of black-body light sources "
    "of various temperatures, and lines of constant correlated color temperature.",
    "Chromaly/xjqtciexychromaticitydiagram",
    ":/images/cie1931diagram.png",
    &create<XJQtCiexyChromaticityDiagram>,
    kCieProperties,
    count(kCieProperties),
};

// The header path is stored without its suffix, which includeFile appends.
const Entry kGradientChart = {
    "XJQtColorIntensityGradientChart",
    "Chart for visualizing color intensity of a specific color.",
    "Chromaly/xjqtcolorintensitygradientchart",
    ":/images/colorgradientchart.png",
    &create<XJQtColorIntensityGradientChart>,
    kGradientProperties,
    count(kGradientProperties),
};

const Entry kColorRectangle = {
    "XJQtColorRectangle",          "Color Rectangle for visualizing HSV color values",
    "Chromaly/xjqtcolorrectangle", ":/images/rectanglecolordiagram.png",
    &create<XJQtColorRectangle>,   kRectangleProperties,
    count(kRectangleProperties),
};

const Entry kColorWheel = {
    "XJQtColorWheel",          "Color Wheel for visualizing HSV color values",
    "Chromaly/xjqtcolorwheel", ":/images/circlecolordiagram.png",
    &create<XJQtColorWheel>,   kWheelProperties,
    count(kWheelProperties),
};

// Qt resource paths are case-sensitive, so the upper-case PNG has to match the name in the
// resource file.
const Entry kDreitafelPlot = {
    "XJQtColorDreitafelPlot",          "Plot diagram for visualizing learnt colors for LPA sensor",
    "Chromaly/xjqtcolordreitafelplot", ":/images/dreitafelplot.PNG",
    &create<XJQtColorDreitafelPlot>,   kDreitafelProperties,
    count(kDreitafelProperties),
};

} // namespace chromaly_designer

// Stores a reference, not a copy, so the entry must outlive the plug-in; the tables above have
// static storage duration and do.
ChromalyDesignerPlugin::ChromalyDesignerPlugin(const Entry& entry, QObject* parent)
    : QObject(parent)
    , m_entry(entry)
{
}

QString ChromalyDesignerPlugin::name() const
{
    return QString::fromUtf8(m_entry.className);
}

// The same heading for each plug-in, so the designer's widget box lists them together.
QString ChromalyDesignerPlugin::group() const
{
    return QStringLiteral("Veltrana Widgets");
}

QString ChromalyDesignerPlugin::toolTip() const
{
    return QString::fromUtf8(m_entry.toolTip);
}

QString ChromalyDesignerPlugin::whatsThis() const
{
    return toolTip();
}

// For the wheel this gives Chromaly/xjqtcolorwheel.h, the path that code generated from a form
// includes.
QString ChromalyDesignerPlugin::includeFile() const
{
    return QString::fromUtf8(m_entry.includeFile) + QStringLiteral(".h");
}

QIcon ChromalyDesignerPlugin::icon() const
{
    return QIcon(QString::fromUtf8(m_entry.icon));
}

// With false the designer does not treat the widget as a parent for other widgets dropped on it.
bool ChromalyDesignerPlugin::isContainer() const
{
    return false;
}

// The plug-in keeps no pointer to the new widget, so its lifetime is up to the caller and the
// parent.
QWidget* ChromalyDesignerPlugin::createWidget(QWidget* parent)
{
    return m_entry.create(parent);
}

QString ChromalyDesignerPlugin::domXml() const
{
    const QString cls = QString::fromUtf8(m_entry.className);
    QString xml = QStringLiteral("<ui language=\"c++\" displayname=\"%1\">\n").arg(cls);
    // A single arg call fills both places, since it replaces each occurrence of the
    // lowest-numbered marker; the object name therefore starts out equal to the class name.
    xml += QStringLiteral(" <widget class=\"%1\" name=\"%1\">\n").arg(cls);
    for (int i = 0; i < m_entry.propertyCount; ++i) {
        const Property& p = m_entry.properties[i];
        // All three strings go into one arg call, so a percent marker inside a value is not
        // substituted again. The kind names both the opening and the closing element: the row
        // cursorRadius, double, 15 becomes a property named cursorRadius that contains a double
        // element with the text 15. Only the value is escaped, so names and kinds must be valid
        // XML as they stand.
        xml += QStringLiteral("  <property name=\"%1\">\n   <%2>%3</%2>\n  </property>\n")
                   .arg(QLatin1String(p.name), QLatin1String(p.kind), QString::fromUtf8(p.value).toHtmlEscaped());
    }
    xml += QStringLiteral(" </widget>\n</ui>\n");
    return xml;
}

// The base class keeps a reference to what is passed here, so it has to be a table entry and not a
// temporary.
XJQtCiexyChromaticityDiagramPlugin::XJQtCiexyChromaticityDiagramPlugin(QObject* parent)
    : ChromalyDesignerPlugin(chromaly_designer::kCieDiagram, parent)
{
}

XJQtColorIntensityGradientChartPlugin::XJQtColorIntensityGradientChartPlugin(QObject* parent)
    : ChromalyDesignerPlugin(chromaly_designer::kGradientChart, parent)
{
}

XJQtColorRectanglePlugin::XJQtColorRectanglePlugin(QObject* parent)
    : ChromalyDesignerPlugin(chromaly_designer::kColorRectangle, parent)
{
}

XJQtColorWheelPlugin::XJQtColorWheelPlugin(QObject* parent)
    : ChromalyDesignerPlugin(chromaly_designer::kColorWheel, parent)
{
}

XJQtColorDreitafelPlotPlugin::XJQtColorDreitafelPlotPlugin(QObject* parent)
    : ChromalyDesignerPlugin(chromaly_designer::kDreitafelPlot, parent)
{
}
