/*
 * Shows a colour as a cursor in three plots, each of which pairs two colour values, beside the
 * learnt objects drawn by the same private part. The widget's constructor creates that part and
 * must run initialize(), because later calls use the cursors made there. New colour values pass
 * through the base class first, then updateCursors() places the three cursors. A change of colour
 * space rearranges the grid, renews the axis links and can redraw the stored objects. The flags
 * fullScreen, syncingCanvases and autoScaling decide whether a moved canvas hands its range to its
 * neighbours.
 */
#include "xjqtcolordreitafelplot_p.h"

#include "baseanimation.h"
#include "xjqtdreitafelplotcursor.h"

#include "Framlet/framlet.h"
#include "Kestrine/xjqtaxis.h"
#include "Kestrine/xjqtplot.h"
#include "Kestrine/xjqtplotchannel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QPushButton>

#include <utility>

namespace chromaly_dreitafel {

// The constants are named for the current state, the icons for the view a click leads to: the
// maximised state goes with the split-screen icon, just as registerGrid() passes splitScreenText
// ahead of fullScreenText.
const char* const kMaximisedImage = ":/images/splitscreen_24px.ico";
const char* const kNormalImage = ":/images/fullscreen_24px.ico";

} // namespace chromaly_dreitafel

// ---- private part

XJQtColorDreitafelPlotPrivate::XJQtColorDreitafelPlotPrivate(XJQtColorDreitafelPlot* owner)
    : XJQtColorWidgetBasePrivate(owner)
    , plot(owner)
    , ui(new Ui::XJQtColorDreitafelPlotDlg)
    , labColorInfo(XJQtColorWidgetBase::getStringsForColorSpace(XJQtColorWidgetBase::LAB))
    , toolTipFullScreen(QStringLiteral("$toolTipFullScreen$"))
    , toolTipLeaveFullScreen(QStringLiteral("$toolTipLeaveFullScreen$"))
{
    // No input space is known yet; setInputColorSpace() replaces this. Until then the hover text
    // reads missing axis names through value(), which yields empty strings.
    inputColorInfo.axisCount = 0;
    // This creates the child widgets, so it has to come before any access through ui.
    ui->setupUi(owner);
    // Automatic fitting always covers at least -5 to 5 on both axes of every view.
    for (XJQtPlotChannel* minimum :
         {ui->xjqtPlotChannelMinBoundingRectUpperLeft, ui->xjqtPlotChannelMinBoundingRectLowerLeft,
          ui->xjqtPlotChannelMinBoundingRectLowerRight}) {
        minimum->setRectangle(QRectF(-5, -5, 10, 10));
        // With alpha 0 the rectangle is never seen; it is there for its extent alone.
        minimum->setLineColor(QColor(255, 255, 255, 0));
    }
}

XJQtColorDreitafelPlotPrivate::~XJQtColorDreitafelPlotPrivate()
{
    // The channels outlive this part by a moment; they must not keep the cursors.
    ui->cursorChannelUpperLeft->setCustomFeature(nullptr);
    ui->cursorChannelLowerLeft->setCustomFeature(nullptr);
    ui->cursorChannelLowerRight->setCustomFeature(nullptr);
    // The cursors may go only after all three channels have let go of them.
    delete upperLeftCursor;
    delete lowerLeftCursor;
    delete lowerRightCursor;
    // This frees just the struct of pointers; the child widgets belong to the public widget and
    // are destroyed with it.
    delete ui;
}

void XJQtColorDreitafelPlotPrivate::updateBackgroundImage(double)
{
}

void XJQtColorDreitafelPlotPrivate::updateColorPosition()
{
}

// Hands the four panels and their buttons to the 2x2 grid in the order they stand in the layout.
// In L*C*h configureForColorSpace() has the place holder at the upper left, so that pair is
// swapped here too; the lower row stays the same. A grid registered earlier must be removed first.
void XJQtColorDreitafelPlotPrivate::registerGrid(bool lch)
{
    QWidget* upperLeft = ui->groupBoxUpperLeft;
    QWidget* upperRight = ui->plotWidget_spaceHolder;
    QPushButton* upperLeftButton = ui->pushButton_upperleft;
    QPushButton* upperRightButton = ui->pushButton_spaceHolder;
    if (lch) {
        std::swap(upperLeft, upperRight);
        std::swap(upperLeftButton, upperRightButton);
    }
    BaseAnimation::add2x2Widget(upperLeft, upperRight, ui->groupBoxLowerLeft, ui->groupBoxLowerRight, upperLeftButton,
                                upperRightButton, ui->pushButton_lowerleft, ui->pushButton_lowerright, plot,
                                QString::fromLatin1(chromaly_dreitafel::kMaximisedImage),
                                QString::fromLatin1(chromaly_dreitafel::kNormalImage), splitScreenText, fullScreenText);

    // The plot's own tool tips come after the grid's on the same click.
    for (QPushButton* button : {ui->pushButton_lowerleft, ui->pushButton_lowerright, ui->pushButton_upperleft}) {
        // Qt calls slots in the order of their connection, so renewing the link puts it behind
        // those made by add2x2Widget(). It also keeps a repeated registration from toggling twice
        // per click, which would leave fullScreen unchanged.
        disconnect(button, &QPushButton::clicked, this, &XJQtColorDreitafelPlotPrivate::toggleFullScreen);
        connect(button, &QPushButton::clicked, this, &XJQtColorDreitafelPlotPrivate::toggleFullScreen);
    }
}

void XJQtColorDreitafelPlotPrivate::initialize()
{
    // Both texts are needed before registerGrid(), which passes them on to the grid.
    fullScreenText = QCoreApplication::translate("XJQtColorDreitafelPlotPrivate", "$fullscreen$");
    splitScreenText = QCoreApplication::translate("XJQtColorDreitafelPlotPrivate", "$splitscreen$");
    registerGrid(false);
    redrawRequested = false;
    posPrecision = 3;
    connect(ui->autoScale, &QPushButton::clicked, this, &XJQtColorDreitafelPlotPrivate::autoScaleAll);

    makeHorizontalOriginLine(ui->cosyOriginHorizontal_upperleft);
    makeHorizontalOriginLine(ui->cosyOriginHorizontal_lowerleft);
    makeHorizontalOriginLine(ui->cosyOriginHorizontal_lowerright);
    makeVerticalOriginLine(ui->cosyOriginVertical_upperleft);
    makeVerticalOriginLine(ui->cosyOriginVertical_lowerleft);
    makeVerticalOriginLine(ui->cosyOriginVertical_lowerright);

    upperLeftCursor = new XJQtDreitafelPlotCursor(ui->xjqtPlot_upperleft);
    lowerLeftCursor = new XJQtDreitafelPlotCursor(ui->xjqtPlot_lowerleft);
    lowerRightCursor = new XJQtDreitafelPlotCursor(ui->xjqtPlot_lowerright);

    // The callback keeps a pointer to the member vector, not a copy, so it sees the entries of the
    // latest drawing without being registered again. The vectors may be refilled but must stay
    // members of this object.
    const auto hoverOver = [this](const QVector<PanelEntry>* entries) {
        return [this, entries](double x, double y) {
            QString text;
            for (const PanelEntry& entry : *entries)
                appendHoverText(x, y, entry, text);
            return text;
        };
    };
    ui->xjqtPlot_upperleft->registerHoverCallback(hoverOver(&upperLeftObjects));
    ui->xjqtPlot_lowerright->registerHoverCallback(hoverOver(&lowerRightObjects));
    ui->xjqtPlot_lowerleft->registerHoverCallback(hoverOver(&lowerLeftObjects));
}

void XJQtColorDreitafelPlotPrivate::makeHorizontalOriginLine(XJQtPlotChannel* channel)
{
    channel->setLineColor(Qt::black);
    channel->setLineWidth(2);
    // The line has fixed ends in plot units, so a canvas reaching beyond -1000 or 1000 shows where
    // it stops.
    channel->setLine(QLineF(-1000, 0, 1000, 0));
}

void XJQtColorDreitafelPlotPrivate::makeVerticalOriginLine(XJQtPlotChannel* channel)
{
    channel->setLineColor(Qt::black);
    channel->setLineWidth(2);
    channel->setLine(QLineF(0, 1000, 0, -1000));
}

// Switches the axes, panel order and canvas links between the flat and the polar layout. The old
// grid is taken down before the panels move and registered again afterwards, so that it matches
// the new positions. It can be called repeatedly with the same space.
void XJQtColorDreitafelPlotPrivate::configureForColorSpace(COLOR_SPACE colorSpace)
{
    // Everything but L*C*h itself, L*C*h99 and invalid values included, is drawn flat.
    const bool lch = colorSpace == XJQtColorWidgetBase::LCh;
    XJQtPlot* lowerLeft = ui->xjqtPlot_lowerleft;
    lowerLeft->setGridModeX(lch ? XJQtPlot::SubTickPolarGrid : XJQtPlot::TickGrid);
    lowerLeft->setGridModeY(lch ? XJQtPlot::SubTickPolarGrid : XJQtPlot::TickGrid);
    for (XJQtAxis* axis : {ui->xjqtAxis_lowerleft_h, ui->xjqtAxis_lowerleft_v}) {
        axis->setShowBoundLabels(!lch);
        axis->setMaxTicks(lch ? 5 : 4);
        axis->setMaxSubTicks(lch ? 2 : 0);
        axis->setTickDistance(lch ? 1 : 60);
        axis->setSubTickDistance(lch ? 1 : 20);
    }

    // Only this plot's grid: other grids of the process keep their maximise buttons.
    BaseAnimation::remove2x2Widgets(plot);

    // Removing a widget from a layout neither deletes nor reparents it, so both can be placed
    // again at once. In L*C*h the place holder takes column 0 and the upper plot column 1,
    // otherwise the reverse.
    ui->gridLayout->removeWidget(ui->plotWidget_spaceHolder);
    ui->gridLayout->removeWidget(ui->groupBoxUpperLeft);
    ui->gridLayout->addWidget(ui->plotWidget_spaceHolder, 0, lch ? 0 : 1, 1, 1);
    ui->gridLayout->addWidget(ui->groupBoxUpperLeft, 0, lch ? 1 : 0, 1, 1);
    registerGrid(lch);

    const struct
    {
        XJQtPlot* source;
        void (XJQtColorDreitafelPlotPrivate::*slot)(const QRectF&);
    } links[] = {{ui->xjqtPlot_upperleft, &XJQtColorDreitafelPlotPrivate::onUpperLeftCanvasChanged},
                 {ui->xjqtPlot_lowerleft, &XJQtColorDreitafelPlotPrivate::onLowerLeftCanvasChanged},
                 {ui->xjqtPlot_lowerright, &XJQtColorDreitafelPlotPrivate::onLowerRightCanvasChanged}};
    for (const auto& link : links) {
        disconnect(link.source, &XJQtPlot::canvasChanged, this, link.slot);
        // In the flat layout neighbouring views share a value: the upper and lower left plots the
        // second one, the two lower plots the third. In L*C*h the lower left view shows converted
        // values instead, so ranges cannot be carried over and the views stay unlinked.
        if (!lch)
            connect(link.source, &XJQtPlot::canvasChanged, this, link.slot, Qt::UniqueConnection);
    }
}

// Places the cursors from the values the base class has stored. Flat values 50, 10, -20 give (10,
// 50) at the upper left, (10, -20) at the lower left and (50, -20) at the lower right. For L*C*h
// 50, 20, 90 with converted values 50, 0, 20 the points are (20, 50), (0, 20) and (90, 50).
void XJQtColorDreitafelPlotPrivate::updateCursors()
{
    const bool lch = inputColorSpace == XJQtColorWidgetBase::LCh;
    upperLeftCursor->x = colorValues[1];
    upperLeftCursor->update();
    upperLeftCursor->y = colorValues[0];
    upperLeftCursor->update();
    lowerLeftCursor->x = lch ? convertedValues[1] : colorValues[1];
    lowerLeftCursor->update();
    lowerLeftCursor->y = lch ? convertedValues[2] : colorValues[2];
    lowerLeftCursor->update();
    lowerRightCursor->x = lch ? colorValues[2] : colorValues[0];
    lowerRightCursor->update();
    lowerRightCursor->y = lch ? colorValues[0] : colorValues[2];
    lowerRightCursor->update();

    // Attaching again refreshes each cursor channel's extent for automatic fitting.
    ui->cursorChannelUpperLeft->setCustomFeature(upperLeftCursor);
    ui->cursorChannelLowerLeft->setCustomFeature(lowerLeftCursor);
    ui->cursorChannelLowerRight->setCustomFeature(lowerRightCursor);
    ui->cursorChannelUpperLeft->raise();
    ui->cursorChannelLowerLeft->raise();
    ui->cursorChannelLowerRight->raise();
}

namespace chromaly_dreitafel {

// One step of the canvas linking: takes the target's canvas, lets the change edit it and
// sets it back, which makes the changed directions of the target manual as well.
template <typename Change>
void linkCanvas(XJQtPlot* target, Change change)
{
    QRectF canvas = target->canvas(XJQtPlot::COSY_0);
    change(canvas);
    target->setCanvas(canvas, XJQtPlot::COSY_0);
}

} // namespace chromaly_dreitafel

// Passes the upper plot's x range to the lower left x axis and its y range to the lower right x
// axis, where the first value runs horizontally. Nothing is passed on while one panel is
// maximised, during automatic fitting, or when the change came from another handler.
void XJQtColorDreitafelPlotPrivate::onUpperLeftCanvasChanged(const QRectF& c)
{
    if (fullScreen || syncingCanvases || autoScaling)
        return;
    // Setting a target's canvas can raise its own canvasChanged; without this flag the handlers
    // would keep answering each other.
    syncingCanvases = true;
    XJQtPlot* source = ui->xjqtPlot_upperleft;
    // Only a manually scaled direction is passed on. Linking makes the target manual, so an
    // automatic axis would otherwise stop its neighbour from fitting itself.
    if (source->scalingX(XJQtPlot::COSY_0) == XJQtPlot::Manual)
        chromaly_dreitafel::linkCanvas(ui->xjqtPlot_lowerleft, [&](QRectF& r) {
            r.setLeft(c.left());
            r.setRight(c.right());
        });
    if (source->scalingY(XJQtPlot::COSY_0) == XJQtPlot::Manual)
        chromaly_dreitafel::linkCanvas(ui->xjqtPlot_lowerright, [&](QRectF& r) {
            // A QRectF's top is its smaller y value, so it becomes the left edge: a y range of 20
            // to 80 turns into an x range of 20 to 80.
            r.setLeft(c.top());
            r.setRight(c.bottom());
        });
    syncingCanvases = false;
}

// The x range goes to the upper plot's x axis and the y range to the lower right y axis; both
// targets keep their other direction.
void XJQtColorDreitafelPlotPrivate::onLowerLeftCanvasChanged(const QRectF& c)
{
    if (fullScreen || syncingCanvases || autoScaling)
        return;
    syncingCanvases = true;
    XJQtPlot* source = ui->xjqtPlot_lowerleft;
    if (source->scalingX(XJQtPlot::COSY_0) == XJQtPlot::Manual)
        chromaly_dreitafel::linkCanvas(ui->xjqtPlot_upperleft, [&](QRectF& r) {
            r.setLeft(c.left());
            r.setRight(c.right());
        });
    if (source->scalingY(XJQtPlot::COSY_0) == XJQtPlot::Manual)
        chromaly_dreitafel::linkCanvas(ui->xjqtPlot_lowerright, [&](QRectF& r) {
            r.setBottom(c.bottom());
            r.setTop(c.top());
        });
    syncingCanvases = false;
}

// The x range becomes the upper plot's y range, the reverse of onUpperLeftCanvasChanged(), and the
// y range goes to the lower left y axis.
void XJQtColorDreitafelPlotPrivate::onLowerRightCanvasChanged(const QRectF& c)
{
    if (fullScreen || syncingCanvases || autoScaling)
        return;
    syncingCanvases = true;
    XJQtPlot* source = ui->xjqtPlot_lowerright;
    if (source->scalingX(XJQtPlot::COSY_0) == XJQtPlot::Manual)
        chromaly_dreitafel::linkCanvas(ui->xjqtPlot_upperleft, [&](QRectF& r) {
            r.setTop(c.left());
            r.setBottom(c.right());
        });
    if (source->scalingY(XJQtPlot::COSY_0) == XJQtPlot::Manual)
        chromaly_dreitafel::linkCanvas(ui->xjqtPlot_lowerleft, [&](QRectF& r) {
            r.setBottom(c.bottom());
            r.setTop(c.top());
        });
    syncingCanvases = false;
}

void XJQtColorDreitafelPlotPrivate::autoScaleAll()
{
    // Refitting can change each canvas. The flag stops the handlers from linking these changes,
    // which would set the views back to manual scaling one after the other.
    autoScaling = true;
    ui->xjqtPlot_lowerleft->setScaling(XJQtPlot::AutoFit, XJQtPlot::COSY_0);
    ui->xjqtPlot_lowerright->setScaling(XJQtPlot::AutoFit, XJQtPlot::COSY_0);
    ui->xjqtPlot_upperleft->setScaling(XJQtPlot::AutoFit, XJQtPlot::COSY_0);
    autoScaling = false;
}

void XJQtColorDreitafelPlotPrivate::toggleFullScreen()
{
    // The flag has to flip first, because setToolTipsMaximizeMinimize() reads it to choose the
    // text.
    fullScreen = !fullScreen;
    plot->setToolTipsMaximizeMinimize(toolTipLeaveFullScreen, toolTipFullScreen);
}

// ---- public widget

XJQtColorDreitafelPlot::XJQtColorDreitafelPlot(QWidget* parent)
    : XJQtColorWidgetBase(parent)
    , d_plot(new XJQtColorDreitafelPlotPrivate(this))
{
    // The base class receives the private part here and deletes it later. The cursors exist only
    // once initialize() has run, and the setters below use them without a null check.
    setPimpl(d_plot);
    d_plot->initialize();
}

XJQtColorDreitafelPlot::~XJQtColorDreitafelPlot()
{
    // Only this plot's grid goes; the base then deletes the private part.
    BaseAnimation::remove2x2Widgets(this);
}

QSize XJQtColorDreitafelPlot::sizeHint() const
{
    return QSize(350, 350);
}

// Besides serving the base class, this is the space setGeometricalObjects() converts each object
// to for its converted values.
XJQtColorWidgetBase::COLOR_SPACE XJQtColorDreitafelPlot::neededInputColorSpace() const
{
    return LAB;
}

// The child views paint themselves, so the base class's painting is deliberately not called.
void XJQtColorDreitafelPlot::paintEvent(QPaintEvent*)
{
}

void XJQtColorDreitafelPlot::resizeEvent(QResizeEvent*)
{
}

void XJQtColorDreitafelPlot::setColorValues(double firstColorValue, double secondColorValue, double thirdColorValue)
{
    // The base comes first, since updateCursors() reads the stored and converted values rather
    // than these arguments.
    XJQtColorWidgetBase::setColorValues(firstColorValue, secondColorValue, thirdColorValue);
    d_plot->updateCursors();
}

// Stored objects are drawn again only if the shown space really changes. If the new space is not
// the one they came in, they vanish from the views but stay stored, and switching back brings them
// up again.
void XJQtColorDreitafelPlot::setInputColorSpace(XJQtColorWidgetBase::COLOR_SPACE inputColorSpace)
{
    XJQtColorDreitafelPlotPrivate* d = d_plot;
    d->inputColorInfo = getStringsForColorSpace(inputColorSpace);
    XJQtColorWidgetBase::setInputColorSpace(inputColorSpace);
    d->configureForColorSpace(inputColorSpace);
    if (!d->geometricalObjects.isEmpty() && d->shownColorSpace != inputColorSpace) {
        d->shownColorSpace = inputColorSpace;
        d->shownColorSpaceRecorded = true;
        // This makes setGeometricalObjects() use what is stored and ignore its arguments, so the
        // vector passed below is not assigned to itself or converted a second time.
        d->redrawRequested = true;
        setGeometricalObjects(d->geometricalObjects, inputColorSpace, d->inputIsEZH);
    }
}

void XJQtColorDreitafelPlot::setCursorRadius(double cursorDim)
{
    XJQtColorWidgetBase::setCursorRadius(cursorDim);
    // Whole pixels; the radius in plot units follows at each view's next paint.
    const double pixels = static_cast<double>(static_cast<int>(cursorDim));
    for (XJQtDreitafelPlotCursor* cursor :
         {d_plot->upperLeftCursor, d_plot->lowerLeftCursor, d_plot->lowerRightCursor}) {
        // The cast cuts the fraction off instead of rounding it: 7.8 gives 7.
        cursor->pixelRadius = pixels;
        cursor->update();
    }
}

void XJQtColorDreitafelPlot::showCursor()
{
    XJQtColorWidgetBase::showCursor();
    for (XJQtDreitafelPlotCursor* cursor :
         {d_plot->upperLeftCursor, d_plot->lowerLeftCursor, d_plot->lowerRightCursor}) {
        cursor->visible = true;
        cursor->plot->update();
    }
}

void XJQtColorDreitafelPlot::hideCursor()
{
    XJQtColorWidgetBase::hideCursor();
    for (XJQtDreitafelPlotCursor* cursor :
         {d_plot->upperLeftCursor, d_plot->lowerLeftCursor, d_plot->lowerRightCursor}) {
        cursor->visible = false;
        cursor->plot->update();
    }
}

int XJQtColorDreitafelPlot::getPosPrecision() const
{
    return d_plot->posPrecision;
}

// Each redraw rounds from the stored full values, so digits come back when the precision is
// raised: 1.23456 is drawn as 1.23 with two decimals and later as 1.2346 with four.
void XJQtColorDreitafelPlot::setPosPrecision(int precision)
{
    XJQtColorDreitafelPlotPrivate* d = d_plot;
    d->posPrecision = precision;
    d->redrawRequested = true;
    setGeometricalObjects(d->geometricalObjects, d->shownColorSpace, d->inputIsEZH);
}

// configureForColorSpace() leaves the labels alone, so a caller that changes the colour space has
// to set fitting ones as well.
void XJQtColorDreitafelPlot::setPlotUpperLeftLabels(const QString& title, const QString& xLabel, const QString& yLabel)
{
    d_plot->ui->groupBoxUpperLeft->setTitle(title);
    d_plot->ui->xjqtAxis_upperleft_h->setAxisLabel(xLabel);
    d_plot->ui->xjqtAxis_upperleft_v->setAxisLabel(yLabel);
}

void XJQtColorDreitafelPlot::setPlotLowerLeftLabels(const QString& title, const QString& xLabel, const QString& yLabel)
{
    d_plot->ui->groupBoxLowerLeft->setTitle(title);
    d_plot->ui->xjqtAxis_lowerleft_h->setAxisLabel(xLabel);
    d_plot->ui->xjqtAxis_lowerleft_v->setAxisLabel(yLabel);
}

void XJQtColorDreitafelPlot::setPlotLowerRightLabels(const QString& title, const QString& xLabel, const QString& yLabel)
{
    d_plot->ui->groupBoxLowerRight->setTitle(title);
    d_plot->ui->xjqtAxis_lowerright_h->setAxisLabel(xLabel);
    d_plot->ui->xjqtAxis_lowerright_v->setAxisLabel(yLabel);
}

void XJQtColorDreitafelPlot::setToolTipAutoScale(const QString& toolTip)
{
    d_plot->ui->autoScale->setToolTip(toolTip);
}

void XJQtColorDreitafelPlot::setToolTipsMaximizeMinimize(const QString& whileMaximised, const QString& whileSplit)
{
    XJQtColorDreitafelPlotPrivate* d = d_plot;
    d->toolTipLeaveFullScreen = whileMaximised;
    d->toolTipFullScreen = whileSplit;
    // Both texts are kept for later clicks, but the buttons show only the one for the present
    // state.
    const QString& current = d->fullScreen ? whileMaximised : whileSplit;
    d->ui->pushButton_upperleft->setToolTip(current);
    d->ui->pushButton_lowerleft->setToolTip(current);
    d->ui->pushButton_lowerright->setToolTip(current);
}
