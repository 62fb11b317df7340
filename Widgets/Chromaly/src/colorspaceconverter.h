#ifndef COLORSPACECONVERTER_H
#define COLORSPACECONVERTER_H

#include "Chromaly/xjqtcolorwidgetbase.h"

// Conversion between the colour spaces of the colour widgets. A value object made on
// the caller's stack for each conversion; it keeps no shared state, so any thread may
// use one. sRGB uses fixed matrices whatever the reference white; the reference white
// enters only the CIELAB and CIELUV steps, and no chromatic adaptation is applied.
class ColorSpaceConverter
{
public:
    using Space = XJQtColorWidgetBase::COLOR_SPACE;
    using Light = XJQtColorWidgetBase::LIGHT_SOURCE;
    using Observer = XJQtColorWidgetBase::OBSERVER;

    // Callers pass enumeration values already made valid. On failure the outputs are 0.
    bool convert(double first, double second, double third, Space from, Space to, Light lightSource, Observer observer,
                 double& outFirst, double& outSecond, double& outThird);

    // Xn, Yn, Zn; set by convert.
    double referenceWhite[3] = {0.0, 0.0, 0.0};
    // DIN99 factor kE.
    double parametricFactor = 1.0;

    // The steps, each on three coordinates in place. A step that returns bool answers
    // false for a zero denominator that has no defined result.
    static void rgbToXyz(double* c);
    static void xyzToRgb(double* c);
    static void rgbToHsv(double* c);
    static void hsvToRgb(double* c);
    void xyzToLab(double* c) const;
    void labToXyz(double* c) const;
    bool xyzToLuv(double* c) const;
    bool luvToXyz(double* c) const;
    static void labToLch(double* c);
    static void lchToLab(double* c);
    void labToLab99(double* c) const;
    void lab99ToLab(double* c) const;
    void lchToLch99(double* c) const;
    void lch99ToLch(double* c) const;
    static bool xyYToXyz(double* c);
    static bool uvLToXyz(double* c);
    // Clamps HSV and RGB into their ranges; tells whether a value changed.
    static bool clampToColorSpaceRange(Space space, double* c);

private:
    bool setReferenceWhite(Light lightSource, Observer observer);
    bool toXyz(Space from, double* c) const;
    bool fromXyz(Space to, double* c) const;
    bool insideLabGroup(Space from, Space to, double* c) const;
};

XJQtColorWidgetBase::COLOR_SPACE validColorSpace(XJQtColorWidgetBase::COLOR_SPACE colorSpace);
XJQtColorWidgetBase::LIGHT_SOURCE validLightSource(XJQtColorWidgetBase::LIGHT_SOURCE lightSource);
XJQtColorWidgetBase::OBSERVER validObserver(XJQtColorWidgetBase::OBSERVER observer);

#endif // COLORSPACECONVERTER_H
