/*
 * Presents the plot widgets to Qt Designer, with one small plug-in class per widget.
 * XJQtPlotCollection creates the plug-ins and hands Designer the list; Designer then asks each for
 * its names, icon and XML and calls createWidget() when it needs an instance. The XML comes from
 * the shared helper widgetBoxXml(), so the entries differ only in the values passed to it. The
 * plug-ins hold no state, and for each one the class name in name(), domXml() and createWidget()
 * has to agree.
 */
#include "xjqtplotplugins.h"

#include "xjqtaxis.h"
#include "xjqtbufferedchannel.h"
#include "xjqtplot.h"
#include "xjqtplotchannel.h"
#include "xjqtplotchanneledit.h"
#include "xjqtplotslider.h"

#include <QIcon>

namespace {

// One shared value, so the widgets appear under a single heading in the widget box.
const QString kGroup = QStringLiteral("Veltrana Widgets");

// The widget-box template: one element per line, one blank of indent per level. The
// designer's own spacing before ">" in the objectName and whatsThis tags stays as it is.
QString widgetBoxXml(const char* className, int width, int height, const char* objectName, const char* whatsThis)
{
    // The arguments are read as Latin-1, so the literals passed in should stay within that range.
    const QString cls = QLatin1String(className);
    QString xml = QStringLiteral("<ui language=\"c++\" displayname=\"%1\">\n").arg(cls);
    // A single arg() call replaces both %1 markers, so class and name get the same text.
    xml += QStringLiteral(" <widget class=\"%1\" name=\"%1\">\n").arg(cls);
    // A width of 0 leaves out the whole geometry element, and the height is then ignored. The axis
    // and the two channel widgets use this and get no start size from the XML.
    if (width > 0) {
        xml += QStringLiteral("  <property name=\"geometry\">\n"
                              "   <rect>\n"
                              "    <x>0</x>\n"
                              "    <y>0</y>\n"
                              "    <width>%1</width>\n"
                              "    <height>%2</height>\n"
                              "   </rect>\n"
                              "  </property>\n")
                   .arg(width)
                   .arg(height);
    }
    // The object name differs from the name attribute above: the plot has XJQtPlot there and
    // xjqtPlot here.
    xml += QStringLiteral("  <property name=\"objectName\" >\n"
                          "   <string>%1</string>\n"
                          "  </property>\n")
               .arg(QLatin1String(objectName));
    // Null leaves the property out. The text is inserted without XML escaping, so it must not
    // contain characters such as "<" or "&".
    if (whatsThis) {
        xml += QStringLiteral("  <property name=\"whatsThis\" >\n"
                              "   <string>%1</string>\n"
                              "  </property>\n")
                   .arg(QLatin1String(whatsThis));
    }
    xml += QStringLiteral(" </widget>\n</ui>\n");
    return xml;
}

} // namespace

// ---- XJQtPlotPlugin

XJQtPlotPlugin::XJQtPlotPlugin(QObject* parent)
    : QObject(parent)
{
}

QString XJQtPlotPlugin::name() const
{
    // Has to be the exact C++ class name, since Designer matches it with the class attribute in
    // the XML and in saved forms.
    return QStringLiteral("XJQtPlot");
}
QString XJQtPlotPlugin::group() const
{
    return kGroup;
}
QString XJQtPlotPlugin::toolTip() const
{
    return QString();
}
QString XJQtPlotPlugin::whatsThis() const
{
    return QString();
}
QString XJQtPlotPlugin::includeFile() const
{
    // Written into the include lines of code generated from a form, so the path is relative to the
    // directory above Kestrine.
    return QStringLiteral("Kestrine/xjqtplot.h");
}
QIcon XJQtPlotPlugin::icon() const
{
    return QIcon(QStringLiteral(":/images/xjqtplot.png"));
}
bool XJQtPlotPlugin::isContainer() const
{
    // Lets Designer place other widgets inside the plot; the other plug-ins here return false.
    return true;
}
QWidget* XJQtPlotPlugin::createWidget(QWidget* parent)
{
    // The parent given by Designer owns the new widget.
    return new XJQtPlot(parent);
}
QString XJQtPlotPlugin::domXml() const
{
    // Starts at 200 x 200 and carries no what's-this text.
    return widgetBoxXml("XJQtPlot", 200, 200, "xjqtPlot", nullptr);
}
QString XJQtPlotPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtPlotChannelEditPlugin

XJQtPlotChannelEditPlugin::XJQtPlotChannelEditPlugin(QObject* parent)
    : QObject(parent)
{
}

QString XJQtPlotChannelEditPlugin::name() const
{
    return QStringLiteral("XJQtPlotChannelEdit");
}
QString XJQtPlotChannelEditPlugin::group() const
{
    return kGroup;
}
QString XJQtPlotChannelEditPlugin::toolTip() const
{
    return QStringLiteral("A Widget to control the appearance of a plot channel.");
}
QString XJQtPlotChannelEditPlugin::whatsThis() const
{
    // Designer shows this text for the widget-box entry; the same sentence in domXml() becomes a
    // property of the placed widget. Keep the two alike.
    return QStringLiteral("A Widget to control the appearance of a plot channel.");
}
QString XJQtPlotChannelEditPlugin::includeFile() const
{
    return QStringLiteral("Kestrine/xjqtplotchanneledit.h");
}
QIcon XJQtPlotChannelEditPlugin::icon() const
{
    return QIcon(QStringLiteral(":/images/xjqtplotchanneledit.png"));
}
bool XJQtPlotChannelEditPlugin::isContainer() const
{
    return false;
}
QWidget* XJQtPlotChannelEditPlugin::createWidget(QWidget* parent)
{
    return new XJQtPlotChannelEdit(parent);
}
QString XJQtPlotChannelEditPlugin::domXml() const
{
    // Starts wide and low, at 200 x 40, like the slider.
    return widgetBoxXml("XJQtPlotChannelEdit", 200, 40, "xjqtPlotChannelEdit",
                        "A Widget to control the appearance of a plot channel.");
}
QString XJQtPlotChannelEditPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtAxisPlugin

XJQtAxisPlugin::XJQtAxisPlugin(QObject* parent)
    : QObject(parent)
{
}

QString XJQtAxisPlugin::name() const
{
    return QStringLiteral("XJQtAxis");
}
QString XJQtAxisPlugin::group() const
{
    return kGroup;
}
QString XJQtAxisPlugin::toolTip() const
{
    return QString();
}
QString XJQtAxisPlugin::whatsThis() const
{
    // Empty here, although domXml() gives the placed axis a what's-this text.
    return QString();
}
QString XJQtAxisPlugin::includeFile() const
{
    return QStringLiteral("Kestrine/xjqtaxis.h");
}
QIcon XJQtAxisPlugin::icon() const
{
    return QIcon(QStringLiteral(":/images/xjqtaxis.png"));
}
bool XJQtAxisPlugin::isContainer() const
{
    return false;
}
QWidget* XJQtAxisPlugin::createWidget(QWidget* parent)
{
    return new XJQtAxis(parent);
}
QString XJQtAxisPlugin::domXml() const
{
    // The zeros leave the geometry out, so the XML sets only the object name and the what's-this
    // text.
    return widgetBoxXml("XJQtAxis", 0, 0, "xjqtAxis", "A graph axis widget");
}
QString XJQtAxisPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtPlotChannelPlugin

XJQtPlotChannelPlugin::XJQtPlotChannelPlugin(QObject* parent)
    : QObject(parent)
{
}

QString XJQtPlotChannelPlugin::name() const
{
    // XJQtBufferedChannel has a plug-in of its own, so this name stands for the plain channel
    // only.
    return QStringLiteral("XJQtPlotChannel");
}
QString XJQtPlotChannelPlugin::group() const
{
    return kGroup;
}
QString XJQtPlotChannelPlugin::toolTip() const
{
    return QString();
}
QString XJQtPlotChannelPlugin::whatsThis() const
{
    return QString();
}
QString XJQtPlotChannelPlugin::includeFile() const
{
    return QStringLiteral("Kestrine/xjqtplotchannel.h");
}
QIcon XJQtPlotChannelPlugin::icon() const
{
    return QIcon(QStringLiteral(":images/xjqtplotchannel.png"));
}
bool XJQtPlotChannelPlugin::isContainer() const
{
    return false;
}
QWidget* XJQtPlotChannelPlugin::createWidget(QWidget* parent)
{
    // A real channel is built even on a form, so its constructor has to work with whatever parent
    // Designer passes.
    return new XJQtPlotChannel(parent);
}
QString XJQtPlotChannelPlugin::domXml() const
{
    // With no size and no what's-this text, the object name is the only property written.
    return widgetBoxXml("XJQtPlotChannel", 0, 0, "xjqtPlotChannel", nullptr);
}
QString XJQtPlotChannelPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtPlotSliderPlugin

XJQtPlotSliderPlugin::XJQtPlotSliderPlugin(QObject* parent)
    : QObject(parent)
{
}

QString XJQtPlotSliderPlugin::name() const
{
    return QStringLiteral("XJQtPlotSlider");
}
QString XJQtPlotSliderPlugin::group() const
{
    return kGroup;
}
QString XJQtPlotSliderPlugin::toolTip() const
{
    return QStringLiteral("A graphical slider widget to control a qplot widget");
}
QString XJQtPlotSliderPlugin::whatsThis() const
{
    // The same sentence is used for the tool tip and in domXml(); change all three together.
    return QStringLiteral("A graphical slider widget to control a qplot widget");
}
QString XJQtPlotSliderPlugin::includeFile() const
{
    return QStringLiteral("Kestrine/xjqtplotslider.h");
}
QIcon XJQtPlotSliderPlugin::icon() const
{
    return QIcon(QStringLiteral(":/images/xjqtplotslider.png"));
}
bool XJQtPlotSliderPlugin::isContainer() const
{
    return false;
}
QWidget* XJQtPlotSliderPlugin::createWidget(QWidget* parent)
{
    return new XJQtPlotSlider(parent);
}
QString XJQtPlotSliderPlugin::domXml() const
{
    // The 200 x 40 start size goes into the geometry element, followed by the object name and the
    // help text.
    return widgetBoxXml("XJQtPlotSlider", 200, 40, "xjqtPlotSlider",
                        "A graphical slider widget to control a qplot widget");
}
QString XJQtPlotSliderPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtBufferedChannelPlugin

XJQtBufferedChannelPlugin::XJQtBufferedChannelPlugin(QObject* parent)
    : QObject(parent)
{
}

QString XJQtBufferedChannelPlugin::name() const
{
    // Needs its own entry because Designer looks widgets up by exact class name.
    return QStringLiteral("XJQtBufferedChannel");
}
QString XJQtBufferedChannelPlugin::group() const
{
    return kGroup;
}
QString XJQtBufferedChannelPlugin::toolTip() const
{
    return QString();
}
QString XJQtBufferedChannelPlugin::whatsThis() const
{
    return QString();
}
QString XJQtBufferedChannelPlugin::includeFile() const
{
    return QStringLiteral("Kestrine/xjqtbufferedchannel.h");
}
QIcon XJQtBufferedChannelPlugin::icon() const
{
    return QIcon(QStringLiteral(":/images/xjqtbufferedchannel.png"));
}
bool XJQtBufferedChannelPlugin::isContainer() const
{
    return false;
}
QWidget* XJQtBufferedChannelPlugin::createWidget(QWidget* parent)
{
    return new XJQtBufferedChannel(parent);
}
QString XJQtBufferedChannelPlugin::domXml() const
{
    // The same shape as for the plain channel: no geometry and no help text, just the object name.
    return widgetBoxXml("XJQtBufferedChannel", 0, 0, "xjqtBufferedChannel", nullptr);
}
QString XJQtBufferedChannelPlugin::codeTemplate() const
{
    return QString();
}

// ---- XJQtPlotCollection

XJQtPlotCollection::XJQtPlotCollection(QObject* parent)
    : QObject(parent)
{
    // Designer learns of a widget only through this list, so a new plug-in class also needs a line
    // here. Passing this as parent ties the plug-in's life to the collection.
    m_widgets.append(new XJQtPlotPlugin(this));
    m_widgets.append(new XJQtPlotChannelEditPlugin(this));
    m_widgets.append(new XJQtAxisPlugin(this));
    m_widgets.append(new XJQtPlotChannelPlugin(this));
    m_widgets.append(new XJQtPlotSliderPlugin(this));
    m_widgets.append(new XJQtBufferedChannelPlugin(this));
}

QList<QDesignerCustomWidgetInterface*> XJQtPlotCollection::customWidgets() const
{
    // Returns a copy of the list, but the pointers in it still belong to the collection and must
    // not be deleted by the caller.
    return m_widgets;
}
