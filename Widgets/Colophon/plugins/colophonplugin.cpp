/*
 * Describes the Colophon dialog to Qt Designer: the text methods and the icon fill its widget-box
 * entry, domXml() gives the start values and createWidget() builds the instance for a form. The
 * class name appears in name(), domXml() and createWidget() and has to agree in all three.
 */
#include "colophonplugin.h"

#include "Colophon/colophon.h"

#include <QIcon>

ColophonPlugin::ColophonPlugin(QObject* parent)
    : QObject(parent)
{
}

QString ColophonPlugin::name() const
{
    return QStringLiteral("Colophon");
}
QString ColophonPlugin::group() const
{
    return QStringLiteral("Veltrana Widgets");
}
QString ColophonPlugin::toolTip() const
{
    return QStringLiteral("About dialog with license information");
}
QString ColophonPlugin::whatsThis() const
{
    return QString();
}
QString ColophonPlugin::includeFile() const
{
    // Ends up in the include lines of code generated from a form, so it has to resolve from the
    // include path of projects that use the dialog.
    return QStringLiteral("Colophon/colophon.h");
}
QIcon ColophonPlugin::icon() const
{
    return QIcon(QStringLiteral(":/colophon/icons/designer"));
}
bool ColophonPlugin::isContainer() const
{
    return false;
}
QWidget* ColophonPlugin::createWidget(QWidget* parent)
{
    return new Colophon(parent);
}
bool ColophonPlugin::isInitialized() const
{
    return m_initialized;
}

void ColophonPlugin::initialize(QDesignerFormEditorInterface*)
{
    // The form editor argument is not needed; the flag is what isInitialized() reports back to
    // Designer.
    m_initialized = true;
}

QString ColophonPlugin::domXml() const
{
    // The class attribute has to equal name(). A newly dropped dialog starts at 200 x 100.
    return QStringLiteral("<widget class=\"Colophon\" name=\"colophon\">\n"
                          " <property name=\"geometry\">\n"
                          "  <rect>\n"
                          "   <x>0</x>\n"
                          "   <y>0</y>\n"
                          "   <width>200</width>\n"
                          "   <height>100</height>\n"
                          "  </rect>\n"
                          " </property>\n"
                          "</widget>\n");
}

QString ColophonPlugin::codeTemplate() const
{
    return QString();
}
