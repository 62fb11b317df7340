/*
 * Gives GeometricalObject a defined start, with its listed numbers at zero and no colour of its
 * own, and defines its copying, moving and destruction.
 */
#include "Chromaly/dreitafelgeometry.h"

#include <utility>

namespace DreitafelGeometry {

GeometricalObject::GeometricalObject()
    : toleranceShape(0)
    , firstColorValue(0)
    , secondColorValue(0)
    , thirdColorValue(0)
    , convertedFirstColorValue(0)
    , convertedSecondColorValue(0)
    , convertedThirdColorValue(0)
    , red(0)
    , green(0)
    , blue(0)
    , sphereLimitRadius(0)
    , cylinderLimitHalfHeight(0)
    , cylinderLimitRadius(0)
    , boxLimitHalfEdge1(0)
    , boxLimitHalfEdge2(0)
    , boxLimitHalfEdge3(0)
    , segmentLimitHalfHeight(0)
    , segmentLimitHalfDistance(0)
    , segmentLimitHalfAngle(0)
    , useOwnColor(false)
{
}

// Copies and moves go member by member. The moves are noexcept, which lets std::vector move its
// elements instead of copying them when it grows, so a new member should not have a throwing move.
GeometricalObject::GeometricalObject(const GeometricalObject& other) = default;
GeometricalObject::GeometricalObject(GeometricalObject&& other) noexcept = default;
GeometricalObject& GeometricalObject::operator=(const GeometricalObject& other) = default;
GeometricalObject& GeometricalObject::operator=(GeometricalObject&& other) noexcept = default;
GeometricalObject::~GeometricalObject() = default;

} // namespace DreitafelGeometry
