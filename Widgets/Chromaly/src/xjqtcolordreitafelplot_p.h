/*
 * Declares the state and helpers behind the three-panel plot: the generated form, a cursor and a
 * list of drawn channels per view, and the objects as they were handed in. The stored objects are
 * the source for every redraw, while the lists describe what the views hold now and are rebuilt
 * each time. Three flags, fullScreen, syncingCanvases and autoScaling, silence the canvas
 * handlers.
 */
#ifndef XJQTCOLORDREITAFELPLOT_P_H
#define XJQTCOLORDREITAFELPLOT_P_H

#include "Chromaly/xjqtcolordreitafelplot.h"
#include "xjqtcolordreitafelplotdlg.h"
#include "xjqtcolorwidgetbase_p.h"

#include <QRectF>
#include <QString>
#include <QVector>

class XJQtDreitafelPlotCursor;
class XJQtPlot;
class XJQtPlotChannel;

class XJQtColorDreitafelPlotPrivate : public XJQtColorWidgetBasePrivate
{
    Q_OBJECT

public:
    using GeometricalObject = DreitafelGeometry::GeometricalObject;

    // An object channel in one view and the object as it was drawn there.
    struct PanelEntry
    {
        // Stays valid until clearObjectChannels() deletes the channel and empties the list.
        XJQtPlotChannel* channel = nullptr;
        GeometricalObject object;
    };

    explicit XJQtColorDreitafelPlotPrivate(XJQtColorDreitafelPlot* owner);
    ~XJQtColorDreitafelPlotPrivate() override;

    // The views are child widgets; there is no picture and no cursor position of the base.
    void updateBackgroundImage(double intensity) override;
    void updateColorPosition() override;

    // Must run once after construction, before any colour values arrive.
    void initialize();
    void configureForColorSpace(COLOR_SPACE colorSpace);
    void registerGrid(bool lch);
    void updateCursors();
    void onUpperLeftCanvasChanged(const QRectF& canvas);
    void onLowerLeftCanvasChanged(const QRectF& canvas);
    void onLowerRightCanvasChanged(const QRectF& canvas);
    void autoScaleAll();
    void toggleFullScreen();
    void makeHorizontalOriginLine(XJQtPlotChannel* channel);
    void makeVerticalOriginLine(XJQtPlotChannel* channel);

    void drawGeometricalObjects(const QVector<GeometricalObject>& objects);
    void addObjectChannel(XJQtPlot* plot, XJQtPlotChannel* channel, const GeometricalObject& object);
    void addHueLightnessRectangles(XJQtPlotChannel* channel, const GeometricalObject& object);
    void applyObjectStyle(XJQtPlotChannel* channel, const GeometricalObject& object);
    void clearObjectChannels();
    void appendHoverText(double x, double y, const PanelEntry& entry, QString& text);

    XJQtColorDreitafelPlot* plot;
    Ui::XJQtColorDreitafelPlotDlg* ui = nullptr;
    // Follows the input space, whereas labColorInfo is set once by the constructor.
    XJQtColorWidgetBase::ColorInfo inputColorInfo;
    XJQtColorWidgetBase::ColorInfo labColorInfo;
    QVector<PanelEntry> upperLeftObjects;
    QVector<PanelEntry> lowerLeftObjects;
    QVector<PanelEntry> lowerRightObjects;
    // The cursors are created in initialize() and deleted by the destructor.
    XJQtDreitafelPlotCursor* upperLeftCursor = nullptr;
    XJQtDreitafelPlotCursor* lowerLeftCursor = nullptr;
    XJQtDreitafelPlotCursor* lowerRightCursor = nullptr;
    bool fullScreen = false;
    bool syncingCanvases = false;
    QString toolTipFullScreen;
    QString toolTipLeaveFullScreen;
    QVector<GeometricalObject> geometricalObjects;
    // The space the stored values are in; they are drawn again only while shownColorSpace equals
    // it.
    COLOR_SPACE objectsColorSpace = XJQtColorWidgetBase::LAB;
    COLOR_SPACE shownColorSpace = XJQtColorWidgetBase::LAB;
    // shownColorSpace holds a recorded space: none is recorded before the first objects.
    bool shownColorSpaceRecorded = false;
    // Holds for one call of setGeometricalObjects(), which resets it.
    bool redrawRequested = false;
    bool autoScaling = false;
    // The number of decimals used for drawing; the stored objects are not rounded.
    int posPrecision = 3;
    QString fullScreenText;
    QString splitScreenText;

    static XJQtColorDreitafelPlotPrivate* get(XJQtColorDreitafelPlot* widget) { return widget->d_func(); }
};

#endif // XJQTCOLORDREITAFELPLOT_P_H
