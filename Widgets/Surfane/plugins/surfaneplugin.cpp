/*
 * Answers Qt Designer's questions about the Surfane widget and builds instances for its forms. The
 * answers are constants, except for the flag that initialize() sets and isInitialized() reports.
 * The class name and the header path must match the real widget, because code generated from a
 * form uses both.
 */
#include "surfaneplugin.h"

#include "Surfane/Surfane.h"

#include <QIcon>

SurfanePlugin::SurfanePlugin(QObject* parent)
    : QObject(parent)
{
}

QString SurfanePlugin::name() const
{
    return QStringLiteral("Surfane");
}
QString SurfanePlugin::group() const
{
    return QStringLiteral("Veltrana Widgets");
}
QString SurfanePlugin::toolTip() const
{
    return QStringLiteral("A web browser embedded into a widget for using in applications");
}
QString SurfanePlugin::whatsThis() const
{
    return toolTip();
}
QString SurfanePlugin::includeFile() const
{
    return QStringLiteral("Surfane/Surfane.h");
}
QIcon SurfanePlugin::icon() const
{
    return QIcon(QStringLiteral(":/Surfane_logo.png"));
}
bool SurfanePlugin::isContainer() const
{
    return false;
}
QWidget* SurfanePlugin::createWidget(QWidget* parent)
{
    // The plug-in keeps no pointer to the widget, so its lifetime rests with the caller and the
    // parent.
    return new Surfane(parent);
}
bool SurfanePlugin::isInitialized() const
{
    return m_initialized;
}

void SurfanePlugin::initialize(QDesignerFormEditorInterface*)
{
    m_initialized = true;
}

QString SurfanePlugin::domXml() const
{
    // The class attribute must equal name(); a newly dropped widget starts at 100 by 100.
    return QStringLiteral("<widget class=\"Surfane\" name=\"surfane\">\n"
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

QString SurfanePlugin::codeTemplate() const
{
    return QString();
}
