#ifndef CHROMALYDESIGNERPLUGIN_H
#define CHROMALYDESIGNERPLUGIN_H

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

// One form-designer plug-in, fed by a row of the widget table: every plug-in of the
// library is this class with other data. Not exported: the designer reaches the
// plug-ins only through the collection.
class ChromalyDesignerPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    // A start value of the widget-box XML; kind is "string", "double" or "bool".
    struct Property
    {
        const char* name;
        const char* kind;
        const char* value;
    };

    struct Entry
    {
        const char* className;
        const char* toolTip;
        const char* includeFile;
        const char* icon;
        QWidget* (*create)(QWidget* parent);
        const Property* properties;
        int propertyCount;
    };

    ChromalyDesignerPlugin(const Entry& entry, QObject* parent);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    QString domXml() const override;

private:
    const Entry& m_entry;
};

// The plug-ins by name, each a row of the table.
class XJQtCiexyChromaticityDiagramPlugin : public ChromalyDesignerPlugin
{
    Q_OBJECT
public:
    explicit XJQtCiexyChromaticityDiagramPlugin(QObject* parent = nullptr);
};

class XJQtColorIntensityGradientChartPlugin : public ChromalyDesignerPlugin
{
    Q_OBJECT
public:
    explicit XJQtColorIntensityGradientChartPlugin(QObject* parent = nullptr);
};

class XJQtColorRectanglePlugin : public ChromalyDesignerPlugin
{
    Q_OBJECT
public:
    explicit XJQtColorRectanglePlugin(QObject* parent = nullptr);
};

class XJQtColorWheelPlugin : public ChromalyDesignerPlugin
{
    Q_OBJECT
public:
    explicit XJQtColorWheelPlugin(QObject* parent = nullptr);
};

class XJQtColorDreitafelPlotPlugin : public ChromalyDesignerPlugin
{
    Q_OBJECT
public:
    explicit XJQtColorDreitafelPlotPlugin(QObject* parent = nullptr);
};

#endif // CHROMALYDESIGNERPLUGIN_H
