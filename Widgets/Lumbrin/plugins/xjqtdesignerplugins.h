#ifndef XJQTDESIGNERPLUGINS_H
#define XJQTDESIGNERPLUGINS_H

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

// What the form designer shows of one widget: names, texts, icon and widget-box entry.
struct LumbrinPluginInfo
{
    const char* className;
    const char* toolTip;     // nullptr: none
    bool whatsThisIsToolTip; // else no what's-this text
    const char* includeFile;
    const char* icon; // nullptr: an empty icon
    bool container;
    // The widget-box entry: element name, object name, geometry (0: none), what's-this text.
    const char* domName;
    const char* objectName;
    int width;
    int height;
    const char* domWhatsThis;
    QWidget* (*create)(QWidget* parent);
};

// One form-designer plug-in, fed by its table row. Not exported: the designer reaches the
// plug-ins only through the collection.
class LumbrinDesignerPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    LumbrinDesignerPlugin(const LumbrinPluginInfo& info, QObject* parent);
    ~LumbrinDesignerPlugin() override;

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface* core) override;
    QString domXml() const override;
    QString codeTemplate() const override;

private:
    const LumbrinPluginInfo& m_info;
};

// The plug-in classes keep their own names, which the designer and the tests see.
#define LUMBRIN_DESIGNER_PLUGIN(Name)                                                                                  \
    class Name##Plugin : public LumbrinDesignerPlugin                                                                  \
    {                                                                                                                  \
        Q_OBJECT                                                                                                       \
    public:                                                                                                            \
        explicit Name##Plugin(QObject* parent = nullptr);                                                              \
    };

LUMBRIN_DESIGNER_PLUGIN(XJQtTitlebar)
LUMBRIN_DESIGNER_PLUGIN(XJQtStatusLed)
LUMBRIN_DESIGNER_PLUGIN(XJQtSwitch)
LUMBRIN_DESIGNER_PLUGIN(XJQtRadialChart)
LUMBRIN_DESIGNER_PLUGIN(XJQtCompass)
LUMBRIN_DESIGNER_PLUGIN(XJQtLinearizationPlot)
LUMBRIN_DESIGNER_PLUGIN(XJQtTargetGraph)
LUMBRIN_DESIGNER_PLUGIN(XJQtNumberLabel)
LUMBRIN_DESIGNER_PLUGIN(XJQtDropList)

// The colour button's entry is a bare widget element, and it keeps its initialised flag.
class XJQtColorButtonPlugin : public LumbrinDesignerPlugin
{
    Q_OBJECT
public:
    explicit XJQtColorButtonPlugin(QObject* parent = nullptr);
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface* core) override;
    QString domXml() const override;

private:
    bool m_initialized = false;
};

#endif // XJQTDESIGNERPLUGINS_H
