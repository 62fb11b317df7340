#ifndef CHROMALY_HSVPIXEL_H
#define CHROMALY_HSVPIXEL_H

#include <QtGui/qrgb.h>

namespace chromaly_pixel {

inline QRgb opaque(int r, int g, int b)
{
    return 0xFF000000u | (static_cast<QRgb>(r & 0xFF) << 16) | (static_cast<QRgb>(g & 0xFF) << 8)
        | static_cast<QRgb>(b & 0xFF);
}

// The colour pictures' HSV rule: hue in degrees, saturation and value as fractions.
// Every step truncates, none rounds; sector 6 is sector 0 again, and a sector outside
// 0-6 (a hue outside 0-360 degrees) is opaque black.
inline QRgb hsvToRgbPixel(double h, double s, double v)
{
    if (s == 0.0) {
        const int g = static_cast<int>(v * 255.0);
        return opaque(g, g, g);
    }
    const double k = h / 60.0;
    const int sector = static_cast<int>(k);
    const double f = k - sector;
    const int v8 = static_cast<int>(v * 255.0);
    const int p = static_cast<int>((1.0 - s) * v * 255.0);
    const int q = static_cast<int>((1.0 - f * s) * v * 255.0);
    const int t = static_cast<int>((1.0 - (1.0 - f) * s) * v * 255.0);
    switch (sector) {
    case 0:
    case 6:
        return opaque(v8, t, p);
    case 1:
        return opaque(q, v8, p);
    case 2:
        return opaque(p, v8, t);
    case 3:
        return opaque(p, q, v8);
    case 4:
        return opaque(t, p, v8);
    case 5:
        return opaque(v8, p, q);
    default:
        return opaque(0, 0, 0);
    }
}

} // namespace chromaly_pixel

#endif // CHROMALY_HSVPIXEL_H
