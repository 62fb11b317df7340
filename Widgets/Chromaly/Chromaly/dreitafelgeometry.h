#ifndef DREITAFELGEOMETRY_H
#define DREITAFELGEOMETRY_H

#include "Chromaly/chromaly_global.h"

#include <QString>
#include <QtGlobal>

namespace DreitafelGeometry {

// One learnt colour object of a colour sensor: a reference colour with the tolerance body
// around it, handed from the colour page to the three-panel colour plot.
struct CHROMALY_EXPORT GeometricalObject
{
    GeometricalObject();
    GeometricalObject(const GeometricalObject& other);
    GeometricalObject(GeometricalObject&& other) noexcept;
    GeometricalObject& operator=(const GeometricalObject& other);
    GeometricalObject& operator=(GeometricalObject&& other) noexcept;
    ~GeometricalObject();

    QString name;
    // 0 no tolerance body (a point), 1 sphere, 2 cylinder, 3 box, 4 segment.
    qint32 toleranceShape;
    // The centre in the colour space passed with the objects (for LCh: L*, C*, h in degrees).
    double firstColorValue;
    double secondColorValue;
    double thirdColorValue;
    // The centre in L*a*b*, written by the plot.
    double convertedFirstColorValue;
    double convertedSecondColorValue;
    double convertedThirdColorValue;
    // Display colour 0-255 per channel, written by the plot when asked to compute colours.
    double red;
    double green;
    double blue;
    double sphereLimitRadius;
    // Cylinder: half height along the first coordinate, radius in the plane of the others.
    double cylinderLimitHalfHeight;
    double cylinderLimitRadius;
    double boxLimitHalfEdge1;
    double boxLimitHalfEdge2;
    double boxLimitHalfEdge3;
    // Segment: half height in L*, half width in C*, half angle in hue (degrees).
    double segmentLimitHalfHeight;
    double segmentLimitHalfDistance;
    double segmentLimitHalfAngle;
    bool useOwnColor;
};

} // namespace DreitafelGeometry

#endif // DREITAFELGEOMETRY_H
