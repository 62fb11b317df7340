#ifndef LUMBRINCOLLECTION_H
#define LUMBRINCOLLECTION_H

#include <QList>
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>

// The library's entry for the form designer: hands the ten widget plug-ins over.
// Declaring the metadata here makes libLumbrin itself the designer plug-in.
class Lumbrin : public QObject, public QDesignerCustomWidgetCollectionInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit Lumbrin(QObject* parent = nullptr);
    ~Lumbrin() override;

    QList<QDesignerCustomWidgetInterface*> customWidgets() const override;

private:
    // The plug-ins are children of the collection; the list only refers to them.
    QList<QDesignerCustomWidgetInterface*> m_widgets;
};

#endif // LUMBRINCOLLECTION_H
