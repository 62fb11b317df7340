// Form-designer plug-ins of the plot widgets and the collection that hands them over.
#pragma once

#include "kestrine_global.h"

#include <QList>
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

// Designer's view of the plot widget, and the one plug-in here that reports a container. QObject
// has to stay the first base class because moc requires it, and Q_INTERFACES is what lets
// qobject_cast find the Designer interface behind it. The classes below follow the same pattern.
class KESTRINE_EXPORT XJQtPlotPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    // The collection passes itself as parent; with the null default the creator has to delete the
    // plug-in.
    explicit XJQtPlotPlugin(QObject* parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    // Returns the path for generated include lines, not the header of this plug-in.
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    // Returns a new widget on each call; ownership follows the parent, so with a null parent it
    // falls to the caller.
    QWidget* createWidget(QWidget* parent) override;
    // The XML sets the start values of a newly dropped widget and has to name the same class as
    // name().
    QString domXml() const override;
    QString codeTemplate() const override;
};

// Offers the channel editor at 200 x 40. Tool tip, what's-this text and XML share one sentence.
class KESTRINE_EXPORT XJQtPlotChannelEditPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit XJQtPlotChannelEditPlugin(QObject* parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    QString domXml() const override;
    QString codeTemplate() const override;
};

// Offers the axis without a start size. Its help text is found only in the XML, while toolTip()
// and whatsThis() are empty.
class KESTRINE_EXPORT XJQtAxisPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit XJQtAxisPlugin(QObject* parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    QString domXml() const override;
    QString codeTemplate() const override;
};

// Offers the plain channel with neither start size nor help text.
class KESTRINE_EXPORT XJQtPlotChannelPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit XJQtPlotChannelPlugin(QObject* parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    QString domXml() const override;
    QString codeTemplate() const override;
};

// Offers the slider at 200 x 40, with the same sentence as tool tip, what's-this text and XML
// property.
class KESTRINE_EXPORT XJQtPlotSliderPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit XJQtPlotSliderPlugin(QObject* parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    QString domXml() const override;
    QString codeTemplate() const override;
};

// Offers the buffered channel, set up like the plain one but with its own class name, header and
// icon.
class KESTRINE_EXPORT XJQtBufferedChannelPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit XJQtBufferedChannelPlugin(QObject* parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget* createWidget(QWidget* parent) override;
    QString domXml() const override;
    QString codeTemplate() const override;
};

// The library's entry for the form designer; the metadata makes libKestrine the plug-in.
class KESTRINE_EXPORT XJQtPlotCollection : public QObject, public QDesignerCustomWidgetCollectionInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    // Creates all the plug-ins at once. The default argument is needed because Qt's plug-in loader
    // creates this object without arguments.
    explicit XJQtPlotCollection(QObject* parent = nullptr);

    // Gives the plug-ins in the order in which the constructor added them; they live as long as
    // the collection.
    QList<QDesignerCustomWidgetInterface*> customWidgets() const override;

private:
    // The plug-ins are children of the collection; the list only refers to them.
    QList<QDesignerCustomWidgetInterface*> m_widgets;
};
