#ifndef CHROMALYCOLLECTION_H
#define CHROMALYCOLLECTION_H

#include <QList>
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>

// The library's entry for the form designer: hands the colour widget plug-ins over.
// Declaring the metadata here makes libChromaly itself the designer plug-in.
class Chromaly : public QObject, public QDesignerCustomWidgetCollectionInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit Chromaly(QObject* parent = nullptr);
    ~Chromaly() override;

    QList<QDesignerCustomWidgetInterface*> customWidgets() const override;

private:
    // The plug-ins are children of the collection; the list only refers to them.
    QList<QDesignerCustomWidgetInterface*> m_widgets;
};

#endif // CHROMALYCOLLECTION_H
