#include "xjqtbufferedchannel.h"
#include "xjqtbufferedchannel_p.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>
#include <QRegion>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <functional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KESTRINE_CLEAR_UPPER_VECTORS 1
#endif

namespace {

double clipCoordinate(double v)
{
    return XJQtBaseChannelPrivate::clipCoordinateValueToSupportedRange(v);
}

#ifdef KESTRINE_CLEAR_UPPER_VECTORS
bool cpuHasAvx()
{
    static const bool hasAvx = __builtin_cpu_supports("avx");
    return hasAvx;
}

__attribute__((target("avx"))) void bufferedZeroUpper()
{
    _mm256_zeroupper();
}
#endif

// Qt's fills and blends may leave the upper halves of the wide vector registers in use
// (QImage::fill does). Until they are cleared, every SSE instruction of this file (all
// double arithmetic) waits on them: the pass over a million points ran three times slower
// right after the image had been filled.
void leaveWideVectorState()
{
#ifdef KESTRINE_CLEAR_UPPER_VECTORS
    if (cpuHasAvx())
        bufferedZeroUpper();
#endif
}

} // namespace

// Kept across paints in the channel's private state, so outside the file's own namespace.
namespace KestrineBuffered {

// One pixel column of a thinned polyline: its first and last point and its extremes, in
// pixels. For a polyline whose X grows along the data, drawing first -> extremes -> last per
// column and joining the columns as the data are lights the same pixels as every point.
struct PixelColumn
{
    int column;
    QPointF first;
    QPointF last;
    double top;     // smallest pixel y of the extremes
    double bottom;  // largest pixel y of the extremes
    QPointF early;  // the extreme met first in the data
    QPointF late;   // the other one
    double travel;  // pixels the line runs up and down inside the column
    int firstIndex; // the data indices of first, early, late and last
    int earlyIndex;
    int lateIndex;
    int lastIndex;
};

} // namespace KestrineBuffered

namespace {

using KestrineBuffered::PixelColumn;

#ifdef KESTRINE_CLEAR_UPPER_VECTORS
// columnRun four points at a time: two points per instruction, two chains.
__attribute__((target("avx"))) int columnRunAvx(const double* raw, int count, double bound, bool ascending, double& lo,
                                                double& hi)
{
    auto inColumn = [bound, ascending](double x) { return ascending ? x < bound : x <= bound; };
    __m256d lo0 = _mm256_set1_pd(HUGE_VAL), lo1 = lo0;
    __m256d hi0 = _mm256_set1_pd(-HUGE_VAL), hi1 = hi0;
    int k = 0;
    // X ascends: the last of four in the column means all four are.
    for (; k + 4 <= count && inColumn(raw[2 * k + 6]); k += 4) {
        const __m256d v = _mm256_loadu_pd(raw + 2 * k);
        const __m256d w = _mm256_loadu_pd(raw + 2 * k + 4);
        lo0 = _mm256_min_pd(v, lo0);
        hi0 = _mm256_max_pd(v, hi0);
        lo1 = _mm256_min_pd(w, lo1);
        hi1 = _mm256_max_pd(w, hi1);
    }
    lo0 = _mm256_min_pd(lo0, lo1);
    hi0 = _mm256_max_pd(hi0, hi1);
    const __m128d l = _mm_min_pd(_mm256_castpd256_pd128(lo0), _mm256_extractf128_pd(lo0, 1));
    const __m128d h = _mm_max_pd(_mm256_castpd256_pd128(hi0), _mm256_extractf128_pd(hi0, 1));
    double yLo = _mm_cvtsd_f64(_mm_unpackhi_pd(l, l));
    double yHi = _mm_cvtsd_f64(_mm_unpackhi_pd(h, h));
    for (; k < count && inColumn(raw[2 * k]); ++k) {
        yLo = std::min(yLo, raw[2 * k + 1]);
        yHi = std::max(yHi, raw[2 * k + 1]);
    }
    lo = yLo;
    hi = yHi;
    return k;
}
#endif

// The lowest and highest Y of data[from..to), from < to, of finite points.
void extremesOfY(const QPointF* data, int from, int to, double& lo, double& hi)
{
#ifdef KESTRINE_CLEAR_UPPER_VECTORS
    if (cpuHasAvx()) {
        // Every finite X lies below infinity: the run is the whole range.
        columnRunAvx(reinterpret_cast<const double*>(data + from), to - from, HUGE_VAL, true, lo, hi);
        return;
    }
#endif
    // Two chains, so that each min and max waits on the one two points back.
    double lo0 = data[from].y(), hi0 = lo0, lo1 = lo0, hi1 = lo0;
    int k = from + 1;
    for (; k + 1 < to; k += 2) {
        lo0 = std::min(lo0, data[k].y());
        hi0 = std::max(hi0, data[k].y());
        lo1 = std::min(lo1, data[k + 1].y());
        hi1 = std::max(hi1, data[k + 1].y());
    }
    if (k < to) {
        lo0 = std::min(lo0, data[k].y());
        hi0 = std::max(hi0, data[k].y());
    }
    lo = std::min(lo0, lo1);
    hi = std::max(hi0, hi1);
}

// How many of the `count` points from p on lie in the pixel column that ends at data X
// `bound`, and their lowest and highest Y. A plain pass from the first point on: the next
// points stream in as it reads, where a search would wait on each point it probes.
int columnRun(const QPointF* p, int count, double bound, bool ascending, double& lo, double& hi)
{
#ifdef KESTRINE_CLEAR_UPPER_VECTORS
    if (cpuHasAvx())
        return columnRunAvx(reinterpret_cast<const double*>(p), count, bound, ascending, lo, hi);
#endif
    auto inColumn = [bound, ascending](double x) { return ascending ? x < bound : x <= bound; };
    lo = HUGE_VAL;
    hi = -HUGE_VAL;
    int k = 0;
    for (; k < count && inColumn(p[k].x()); ++k) {
        lo = std::min(lo, p[k].y());
        hi = std::max(hi, p[k].y());
    }
    return k;
}

#ifdef KESTRINE_CLEAR_UPPER_VECTORS
// stepTravel four steps at a time; the X lanes' sums are left unread.
__attribute__((target("avx"))) double stepTravelAvx(const double* raw, int from, int to)
{
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    __m256d sum0 = _mm256_setzero_pd(), sum1 = sum0;
    int j = from;
    for (; j + 4 <= to; j += 4) {
        const double* q = raw + 2 * j;
        sum0 = _mm256_add_pd(sum0, _mm256_and_pd(_mm256_sub_pd(_mm256_loadu_pd(q), _mm256_loadu_pd(q - 2)), magnitude));
        sum1 = _mm256_add_pd(sum1,
                             _mm256_and_pd(_mm256_sub_pd(_mm256_loadu_pd(q + 4), _mm256_loadu_pd(q + 2)), magnitude));
    }
    const __m256d sum = _mm256_add_pd(sum0, sum1);
    const __m128d halves = _mm_add_pd(_mm256_castpd256_pd128(sum), _mm256_extractf128_pd(sum, 1));
    double travel = _mm_cvtsd_f64(_mm_unpackhi_pd(halves, halves));
    for (; j < to; ++j)
        travel += std::fabs(raw[2 * j + 1] - raw[2 * j - 1]);
    return travel;
}
#endif

// Sum of |dy| of the steps into data[from..to), from > 0: how far the line runs up and down.
double stepTravel(const QPointF* data, int from, int to)
{
#ifdef KESTRINE_CLEAR_UPPER_VECTORS
    if (cpuHasAvx())
        return stepTravelAvx(reinterpret_cast<const double*>(data), from, to);
#endif
    double travel = 0;
    for (int j = from; j < to; ++j)
        travel += std::fabs(data[j].y() - data[j - 1].y());
    return travel;
}

#ifdef KESTRINE_CLEAR_UPPER_VECTORS
// firstWithY four points at a time.
__attribute__((target("avx"))) int firstWithYAvx(const double* raw, int from, int to, double y)
{
    const __m256d wanted = _mm256_set1_pd(y);
    int k = from;
    for (; k + 4 <= to; k += 4) {
        // Lanes x, y, x, y: bits 1 and 3 of each mask are the Ys.
        const int near = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(raw + 2 * k), wanted, _CMP_EQ_OQ));
        const int far = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(raw + 2 * k + 4), wanted, _CMP_EQ_OQ));
        const int found = (near & 0xA) | (far & 0xA) << 4;
        if (found)
            return k + __builtin_ctz(unsigned(found)) / 2;
    }
    if (k >= to)
        return to - 1;
    while (k < to - 1 && raw[2 * k + 1] != y)
        ++k;
    return k;
}
#endif

// The first index in [from, to) whose Y is y; y is one of them.
int firstWithY(const QPointF* data, int from, int to, double y)
{
#ifdef KESTRINE_CLEAR_UPPER_VECTORS
    if (cpuHasAvx())
        return firstWithYAvx(reinterpret_cast<const double*>(data), from, to, y);
#endif
    int k = from;
    while (k < to - 1 && data[k].y() != y)
        ++k;
    return k;
}

// The pixel columns of data[first..last]. Without `wantPlaces` the extremes' values are
// found but not where they lie: early and late are then the column's first point (a line
// drawn as runs of pixels needs only the values, and the look-ups wait on memory).
// On a logarithmic Y axis (all values positive) the extremes are found in the data as on a
// linear one: the logarithm keeps their order.
void reduceToColumns(XJQtBufferedChannelPrivate& d, int first, int last, double sx, double dx, double sy, double dy,
                     bool logY, bool wantTravel, bool wantPlaces, QVector<PixelColumn>& out)
{
    constexpr int B = XJQtBufferedChannelPrivate::kBlockSize;
    const QPointF* data = d.data.constData();
    // Detached now: looking up an extreme's index writes into the block list.
    const XJQtBufferedChannelPrivate::Block* blocks = d.blocks.data();
    const int blockCount = d.blocks.size();
    const bool ascending = sx > 0;
    int i = first;
    // Blocks from the start of the last column that spanned some to the block it ended in.
    int span = 0;
    while (i <= last) {
        // The column of the first point, and the data X at which the next column starts.
        const double column = std::floor(sx * data[i].x() + dx);
        const double bound = ((ascending ? column + 1 : column) - dx) / sx;
        auto inColumn = [bound, ascending](double x) { return ascending ? x < bound : x <= bound; };

        // One past the column's last point: first the block in which the column ends, found
        // on the block starts, then the point within that block.
        int b = i / B + 1;
        if (b < blockCount && inColumn(blocks[b].firstX)) {
            int lo = b;
            int hi = blockCount;
            // Columns of evenly spaced data span as many blocks as the one before: that block
            // is probed first, with its neighbour, before a search over the rest.
            const int guess = std::min(i / B + span, blockCount - 1);
            if (guess > lo) {
                if (inColumn(blocks[guess].firstX))
                    lo = guess;
                else if (inColumn(blocks[guess - 1].firstX))
                    lo = guess - 1, hi = guess;
                else
                    hi = guess - 1;
            }
            if (hi == blockCount) {
                int step = 1;
                for (;;) {
                    const int probe = lo + step;
                    if (probe >= blockCount)
                        break;
                    if (!inColumn(blocks[probe].firstX)) {
                        hi = probe;
                        break;
                    }
                    lo = probe;
                    step *= 2;
                }
            }
            // blocks[lo] starts inside the column, blocks[hi] (if any) beyond it.
            while (hi - lo > 1) {
                const int mid = lo + (hi - lo) / 2;
                if (inColumn(blocks[mid].firstX))
                    lo = mid;
                else
                    hi = mid;
            }
            b = lo;
            span = b - i / B;
        } else {
            b = i / B;
        }
#if defined(__GNUC__) || defined(__clang__)
        // The next column ends about as many blocks on: its points are fetched from memory
        // while this column is worked on, instead of when the pass reaches them.
        const int ahead = 2 * b - i / B;
        if (ahead > b && ahead < blockCount) {
            const char* at = reinterpret_cast<const char*>(data + ahead * B);
            for (int line = 0; line < B * int(sizeof(QPointF)); line += 64)
                __builtin_prefetch(at + line);
        }
#endif
        // Every point before block b lies in the column; where in block b it ends is found
        // on the points, in the same sequential pass that takes their extremes.
        const int from = std::max(b * B, i + 1);
        const int to = std::max(from, std::min((b + 1) * B, last + 1));

        int iMin = i, iMax = i;
        // The block an extreme was taken from, its index within the block found at the end.
        int minBlock = -1, maxBlock = -1;
        // Or the run of points it was taken from, its index found at the end: the extremes of
        // a run are found without a branch per point, and the first point of the extreme's
        // value is looked up only in the run that holds it.
        int minFrom = -1, minTo = -1, maxFrom = -1, maxTo = -1;
        double yMin = data[i].y(), yMax = yMin;
        double travel = 0;
        // The run data[from..to) with its extremes lo and hi; the earlier of equal extremes is
        // kept.
        auto takeExtremes = [&](int from, int to, double lo, double hi) {
            if (lo < yMin) {
                yMin = lo;
                minBlock = -1;
                minFrom = from;
                minTo = to;
            }
            if (hi > yMax) {
                yMax = hi;
                maxBlock = -1;
                maxFrom = from;
                maxTo = to;
            }
        };
        auto takeRun = [&](int from, int to) {
            if (from >= to)
                return;
            if (wantTravel)
                travel += stepTravel(data, from, to);
            double lo, hi;
            extremesOfY(data, from, to, lo, hi);
            takeExtremes(from, to, lo, hi);
        };
        int j = i + 1;
        const int firstFull = (j + B - 1) / B;
        const int endFull = from / B;
        if (firstFull < endFull) {
            takeRun(j, firstFull * B);
            for (int blk = firstFull; blk < endFull; ++blk) {
                const XJQtBufferedChannelPrivate::Block& s = blocks[blk];
                if (s.minY < yMin) {
                    yMin = s.minY;
                    minBlock = blk;
                    minFrom = -1;
                }
                if (s.maxY > yMax) {
                    yMax = s.maxY;
                    maxBlock = blk;
                    maxFrom = -1;
                }
                if (wantTravel)
                    travel += d.blockTravel(blk);
            }
            j = endFull * B;
        }
        takeRun(j, from);
        int end = from;
        if (from < to) {
            double lo, hi;
            end = from + columnRun(data + from, to - from, bound, ascending, lo, hi);
            if (end > from)
                takeExtremes(from, end, lo, hi);
            if (wantTravel)
                travel += stepTravel(data, from, end);
        }
        if (wantPlaces) {
            if (minBlock >= 0)
                iMin = d.blockMinIndex(minBlock);
            else if (minFrom >= 0)
                iMin = firstWithY(data, minFrom, minTo, yMin);
            if (maxBlock >= 0)
                iMax = d.blockMaxIndex(maxBlock);
            else if (maxFrom >= 0)
                iMax = firstWithY(data, maxFrom, maxTo, yMax);
        }

        auto pixelY = [&](double y) { return sy * (logY ? std::log10(y) : y) + dy; };
        auto pixel = [&](int o) { return QPointF(sx * data[o].x() + dx, pixelY(data[o].y())); };
        const double y1 = pixelY(yMin);
        const double y2 = pixelY(yMax);
        out.append(PixelColumn{int(column), pixel(i), pixel(end - 1), std::min(y1, y2), std::max(y1, y2),
                               pixel(std::min(iMin, iMax)), pixel(std::max(iMin, iMax)), std::fabs(sy) * travel, i,
                               std::min(iMin, iMax), std::max(iMin, iMax), end - 1});
        i = end;
    }
}

} // namespace

struct XJQtBufferedChannelPrivate::ReductionCache
{
    quint64 generation = 0;
    int first = 0;
    int last = -1;
    double sx = 0, dx = 0, sy = 0, dy = 0;
    bool logY = false;
    bool wantTravel = false;
    bool wantPlaces = false;
    QVector<PixelColumn> columns;
};

namespace {

// reduceToColumns, or the columns it gave last time for the same points and mapping.
const QVector<PixelColumn>& reducedColumns(XJQtBufferedChannelPrivate& d, int first, int last, double sx, double dx,
                                           double sy, double dy, bool logY, bool wantTravel, bool wantPlaces,
                                           int reserve)
{
    if (!d.reduction)
        d.reduction = std::make_shared<XJQtBufferedChannelPrivate::ReductionCache>();
    XJQtBufferedChannelPrivate::ReductionCache& c = *d.reduction;
    if (c.generation == d.dataGeneration && c.first == first && c.last == last && c.sx == sx && c.dx == dx && c.sy == sy
        && c.dy == dy && c.logY == logY && c.wantTravel == wantTravel && c.wantPlaces == wantPlaces)
        return c.columns;
    c.columns.clear();
    c.columns.reserve(reserve);
    reduceToColumns(d, first, last, sx, dx, sy, dy, logY, wantTravel, wantPlaces, c.columns);
    c.generation = d.dataGeneration;
    c.first = first;
    c.last = last;
    c.sx = sx;
    c.dx = dx;
    c.sy = sy;
    c.dy = dy;
    c.logY = logY;
    c.wantTravel = wantTravel;
    c.wantPlaces = wantPlaces;
    return c.columns;
}

// The 32-bit image the raster engine paints on, where pixels of an opaque colour may be
// written straight into it: null where the painter would do more than store or blend the
// colour (opacity, another composition, a clip that is not one rectangle, a scaled or
// fractional transform, an image shared with another or of another format). `offset` is the
// painter's translation, `bounds` the pixels it may change, `clippedToImage` whether those
// are the whole image.
QImage* directTarget(QPainter& painter, const QColor& colour, QPoint& offset, QRect& bounds, bool& clippedToImage)
{
    QPaintDevice* device = painter.device();
    QPaintEngine* engine = painter.paintEngine();
    if (!device || device->devType() != QInternal::Image || !engine || engine->type() != QPaintEngine::Raster
        || engine->paintDevice() != device)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
         && format != QImage::Format_ARGB32_Premultiplied)
        || !image->isDetached() || image->devicePixelRatioF() != 1.0)
        return nullptr;
    if (colour.alpha() != 255 || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    const QTransform t = painter.combinedTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return nullptr;
    offset = QPoint(int(t.dx()), int(t.dy()));
    bounds = image->rect();
    clippedToImage = true;
    if (painter.hasClipping()) {
        const QRegion clip = painter.clipRegion();
        if (clip.rectCount() != 1)
            return nullptr;
        const QRect r = clip.boundingRect().translated(offset);
        clippedToImage = r == bounds;
        bounds &= r;
    }
    return image;
}

// Writes opaque runs straight into the 32-bit image the raster engine paints on: Qt fills a
// rectangle one scan-line span at a time, and a run one pixel wide costs it a span per row,
// many times what the pixel costs. False, with nothing written, where the painter would do
// more than store the colour.
bool writeRuns(QPainter& painter, const QVector<QRect>& runs, const QColor& colour)
{
    QPoint offset;
    QRect bounds;
    bool clippedToImage = false;
    QImage* image = directTarget(painter, colour, offset, bounds, clippedToImage);
    if (!image)
        return false;
    const quint32 pixel = colour.rgba();
    uchar* bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    for (const QRect& run : runs) {
        const QRect r = run.translated(offset) & bounds;
        if (r.isEmpty())
            continue;
        uchar* row = bits + r.top() * stride + r.left() * 4;
        for (int y = r.top(); y <= r.bottom(); ++y, row += stride)
            std::fill_n(reinterpret_cast<quint32*>(row), r.width(), pixel);
    }
    return true;
}

// x * a / 255 per 8-bit channel, rounded as the raster engine rounds it.
quint32 channelsTimes(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// A thin antialiased line as the raster engine strokes one with a cosmetic one-pixel pen: per
// row (or column) of a segment the two pixels its centre line falls between, shared by the
// same fixed-point steps, and each blended over the image. The engine blends the two
// pixels one at a time through a call each; here both pixels of a row of a steep segment, side
// by side in memory, are blended in one go: the same arithmetic, so the same pixels.
class ThinLineStroker
{
public:
    ThinLineStroker(QImage& image, const QColor& colour)
        : m_pixels(reinterpret_cast<quint32*>(image.bits()))
        , m_stride(int(image.bytesPerLine() / 4))
        , m_width(image.width())
        , m_height(image.height())
    {
        const quint32 c = colour.rgba();
        const quint32 premultiplied = qPremultiply(c);
        for (int a = 0; a < 256; ++a) {
            m_source[a] = channelsTimes(premultiplied, quint32(a));
            m_rest[a] = 255 - (m_source[a] >> 24);
        }
    }

    void polyline(const QPolygonF& p, QPoint offset)
    {
        for (int i = 1; i < p.size(); ++i) {
            const int caps = (i == 1 ? kCapBegin : 0) | (i == p.size() - 1 ? kCapEnd : 0);
            segment(p[i - 1].x() + offset.x(), p[i - 1].y() + offset.y(), p[i].x() + offset.x(), p[i].y() + offset.y(),
                    caps);
        }
    }

private:
    static constexpr int kCapBegin = 1;
    static constexpr int kCapEnd = 2;

    static int swapCaps(int caps) { return (caps & kCapBegin ? kCapEnd : 0) | (caps & kCapEnd ? kCapBegin : 0); }
    // a / b in 16.16 fixed point.
    static int fixedDivide(int a, int b)
    {
        return std::abs(a) > 0x7fff ? int(qint64(a) * (1 << 16) / b) : a * (1 << 16) / b;
    }

    Q_ALWAYS_INLINE void blend(int x, int y, int coverage)
    {
        if (x < 0 || x >= m_width || y < 0 || y >= m_height)
            return;
        quint32& d = m_pixels[x + qptrdiff(m_stride) * y];
        d = m_source[coverage] + channelsTimes(d, m_rest[coverage]);
    }
    // Pixels x and x + 1 of row y.
    Q_ALWAYS_INLINE void blendPair(int x, int y, int left, int right)
    {
        if (y < 0 || y >= m_height || x < 0 || x + 1 >= m_width) {
            blend(x, y, left);
            blend(x + 1, y, right);
            return;
        }
        quint32* p = m_pixels + x + qptrdiff(m_stride) * y;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
        const __m128i a = _mm_unpacklo_epi64(_mm_set1_epi16(short(m_rest[left])), _mm_set1_epi16(short(m_rest[right])));
        __m128i t = _mm_mullo_epi16(d, a);
        t = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
        const __m128i source = _mm_set_epi32(0, 0, int(m_source[right]), int(m_source[left]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_add_epi32(_mm_packus_epi16(t, t), source));
#else
        p[0] = m_source[left] + channelsTimes(p[0], m_rest[left]);
        p[1] = m_source[right] + channelsTimes(p[1], m_rest[right]);
#endif
    }

    // Cuts the segment to the range [lo, hi] of coordinate a (b follows along the segment);
    // true when nothing of it is left.
    static bool clipAxis(double& a1, double& b1, double& a2, double& b2, double lo, double hi)
    {
        if (a1 < lo) {
            if (a2 <= lo)
                return true;
            b1 += (b2 - b1) / (a2 - a1) * (lo - a1);
            a1 = lo;
        } else if (a1 > hi) {
            if (a2 >= hi)
                return true;
            b1 += (b2 - b1) / (a2 - a1) * (hi - a1);
            a1 = hi;
        }
        if (a2 < lo) {
            b2 += (b2 - b1) / (a2 - a1) * (lo - a2);
            a2 = lo;
        } else if (a2 > hi) {
            b2 += (b2 - b1) / (a2 - a1) * (hi - a2);
            a2 = hi;
        }
        return false;
    }
    // Cuts the segment to a pixel beyond the image; true when nothing of it is left.
    bool clip(double& x1, double& y1, double& x2, double& y2) const
    {
        return clipAxis(x1, y1, x2, y2, -1, m_width + 1) || clipAxis(y1, x1, y2, x2, -1, m_height + 1);
    }

    void segment(double rx1, double ry1, double rx2, double ry2, int caps)
    {
        if (clip(rx1, ry1, rx2, ry2))
            return;
        // 26.6 fixed point.
        const int x1 = int(rx1 * 64.), y1 = int(ry1 * 64.), x2 = int(rx2 * 64.), y2 = int(ry2 * 64.);
        if (std::abs(x2 - x1) < std::abs(y2 - y1))
            run<true>(y1, x1, y2, x2, caps);
        else if (x2 != x1)
            run<false>(x1, y1, x2, y2, caps);
    }

    // One pass along the segment's longer axis (`major`, Y when `steep`), a pixel row or
    // column per step, its two pixels across shared by where the centre line lies between them.
    template <bool steep>
    void run(int major1, int minor1, int major2, int minor2, int caps)
    {
        const int step = fixedDivide(minor2 - minor1, major2 - major1);
        if (major1 > major2) {
            std::swap(major1, major2);
            std::swap(minor1, minor2);
            caps = swapCaps(caps);
        }
        // 16.16, half a pixel before the centre line.
        int minor = (minor1 - 32) * (1 << 10);
        minor -= (((major1 & 63) - 32) * step) >> 6;
        if (caps & kCapBegin) {
            major1 -= 32;
            minor -= step >> 1;
        }
        if (caps & kCapEnd)
            major2 += 32;
        int at = major1 >> 6;
        const int last = major2 >> 6;
        const int startShare = at == last ? major2 - major1 : 64 - (major1 & 63);
        const int endShare = at == last ? 0 : major2 & 63;
        auto pixels = [this](int major, int minor, int first, int second) {
            if (steep) {
                blendPair(minor, major, first, second);
            } else {
                blend(major, minor, first);
                blend(major, minor + 1, second);
            }
        };
        int share = quint8(minor >> 8);
        pixels(at, minor >> 16, (255 - share) * startShare >> 6, share * startShare >> 6);
        minor += step;
        for (++at; at < last; ++at, minor += step) {
            share = quint8(minor >> 8);
            pixels(at, minor >> 16, 255 - share, share);
        }
        if (endShare) {
            share = quint8(minor >> 8);
            pixels(at, minor >> 16, (255 - share) * endShare >> 6, share * endShare >> 6);
        }
    }

    quint32* m_pixels;
    int m_stride;
    int m_width;
    int m_height;
    quint32 m_source[256];
    quint32 m_rest[256];
};

// Draws the polyline as QPainter does, a thin antialiased solid line on a premultiplied (or opaque)
// image clipped to itself stroked by ThinLineStroker.
void drawPolyline(QPainter& painter, const QPolygonF& polyline)
{
    const QPen pen = painter.pen();
    const QPainter::RenderHints hints = painter.renderHints();
    if (polyline.size() > 1 && pen.style() == Qt::SolidLine && pen.isCosmetic() && pen.widthF() == 1.0
        && pen.capStyle() == Qt::SquareCap && pen.brush().style() == Qt::SolidPattern
        && (hints & QPainter::Antialiasing) && !(hints & QPainter::Qt4CompatiblePainting)) {
        QPoint offset;
        QRect bounds;
        bool clippedToImage = false;
        QImage* image = directTarget(painter, pen.color(), offset, bounds, clippedToImage);
        if (image && clippedToImage
            && (image->format() == QImage::Format_ARGB32_Premultiplied || image->format() == QImage::Format_RGB32)) {
            ThinLineStroker(*image, pen.color()).polyline(polyline, offset);
            return;
        }
    }
    painter.drawPolyline(polyline);
}

// Fills the runs in the colour, as drawRects does.
void fillRuns(QPainter& painter, const QVector<QRect>& runs, const QColor& colour)
{
    if (writeRuns(painter, runs, colour))
        return;
    // All runs in one call: the brush and clip are set up once, not per column.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRects(runs);
    painter.restore();
}

// Draws thinned columns of a plain one-pixel line as one filled run of pixels per column:
// the span between the extremes and the parts of the joins to the neighbouring columns that
// lie in this column. Joins that skip columns are drawn as lines. An aliased pen of an odd
// width w lights the one-pixel line's pixels grown by (w - 1) / 2 on every side, to within
// a pixel: the runs are widened by that much.
void drawColumnRuns(QPainter& painter, const QVector<PixelColumn>& columns, const QColor& colour, int grow)
{
    QVector<QLineF> longJoins;
    QVector<QRect> runs;
    runs.reserve(columns.size());
    const int n = columns.size();
    for (int k = 0; k < n; ++k) {
        const PixelColumn& c = columns.at(k);
        double lo = c.top;
        double hi = c.bottom;
        auto joinPart = [&](const QPointF& own, const QPointF& other, int otherColumn) {
            // The join leaves this column at the border shared with the neighbour.
            const double border = std::max(c.column, otherColumn);
            const double t = (border - own.x()) / (other.x() - own.x());
            const double y = own.y() + std::clamp(t, 0.0, 1.0) * (other.y() - own.y());
            lo = std::min({lo, own.y(), y});
            hi = std::max({hi, own.y(), y});
        };
        if (k > 0) {
            const PixelColumn& p = columns.at(k - 1);
            if (std::abs(p.column - c.column) == 1)
                joinPart(c.first, p.last, p.column);
        }
        if (k + 1 < n) {
            const PixelColumn& q = columns.at(k + 1);
            if (std::abs(q.column - c.column) == 1)
                joinPart(c.last, q.first, q.column);
            else
                longJoins.append(QLineF(c.last, q.first));
        }
        // Rows by their nearest pixel edge, as close as runs come to the lines' own pixels.
        const int top = int(std::floor(lo + 0.5));
        const int bottom = std::max(top, int(std::floor(hi + 0.5)));
        runs.append(QRect(c.column - grow, top - grow, 1 + 2 * grow, bottom - top + 1 + 2 * grow));
    }
    fillRuns(painter, runs, colour);
    if (!longJoins.isEmpty())
        painter.drawLines(longJoins);
}

// Antialiased wide solid lines over thinned columns are drawn from their coverage: Qt's
// wide-line stroker spends tens of milliseconds on a dense curve, whose stroke in a pixel
// column is a vertical run with soft ends. Each pixel column is cut into kCoverageSlices
// slices; at each slice's centre the stroke is the span the segments' rectangles (and the
// bevels between them) cross, and a pixel takes the share of its area its slices' spans
// cover. A line crosses a vertical line through its stroke in one span: X ascends, and a
// part steep enough to rise far within the pen's reach is wide enough sideways to join it.
constexpr int kCoverageSlices = 4;

// The top and bottom, per slice, of the stroke of a line drawn in slices; slice `base` is
// index 0. Coordinates in pixels.
class SliceSpans
{
public:
    SliceSpans(int base, int count)
        : m_base(base)
        , m_top(size_t(count), HUGE_VAL)
        , m_bottom(size_t(count), -HUGE_VAL)
    {
    }

    // Adds the convex polygon p[0..n): its span at each slice centre it reaches. Every edge
    // that crosses a centre widens that slice's span to the edge's point there.
    void addConvex(const QPointF* p, int n)
    {
        constexpr int S = kCoverageSlices;
        const double last = double(m_top.size()) - 1;
        for (int i = 0; i < n; ++i) {
            const QPointF& a = p[i];
            const QPointF& b = p[i + 1 < n ? i + 1 : 0];
            const double left = std::min(a.x(), b.x());
            const double right = std::max(a.x(), b.x());
            // Slice j's centre lies at (j + 0.5) / S pixels.
            const double from = std::max(std::ceil(left * S - 0.5) - m_base, 0.0);
            const double to = std::min(std::floor(right * S - 0.5) - m_base, last);
            if (from > to)
                continue;
            const double run = b.x() - a.x();
            const double perCentre = run != 0 ? 1.0 / (run * S) : 0.0;
            const double rise = b.y() - a.y();
            for (int j = int(from); j <= int(to); ++j) {
                // Along the edge, clamped against rounding at its ends.
                const double t = std::clamp((j + m_base + 0.5 - a.x() * S) * perCentre, 0.0, 1.0);
                const double y = a.y() + t * rise;
                m_top[size_t(j)] = std::min(m_top[size_t(j)], run != 0 ? y : std::min(a.y(), b.y()));
                m_bottom[size_t(j)] = std::max(m_bottom[size_t(j)], run != 0 ? y : std::max(a.y(), b.y()));
            }
        }
    }
    double top(int slice) const { return m_top[size_t(slice - m_base)]; }
    double bottom(int slice) const { return m_bottom[size_t(slice - m_base)]; }

private:
    int m_base;
    std::vector<double> m_top;
    std::vector<double> m_bottom;
};

// The polyline of thinned columns: per column the first point, the extremes in the order the
// data meet them, the last point; repeated points left out.
QPolygonF thinnedPolyline(const QVector<PixelColumn>& columns, bool wide)
{
    QPolygonF polyline;
    polyline.reserve(columns.size() * 4);
    auto add = [&polyline](const QPointF& p) {
        if (polyline.isEmpty() || polyline.constLast() != p)
            polyline.append(p);
    };
    // Between two dense columns of a thin line the join runs from one's last extreme to the
    // next one's first; the first and last points of the run keep the line's true ends.
    if (!columns.isEmpty())
        add(columns.constFirst().first);
    for (const PixelColumn& c : columns) {
        if (wide)
            add(c.first);
        add(c.early);
        add(c.late);
        if (wide)
            add(c.last);
    }
    if (!columns.isEmpty())
        add(columns.constLast().last);
    return polyline;
}

// Draws a wide antialiased line from `slices`, its columns thinned kCoverageSlices times finer
// than pixels, into the pixel columns [firstColumn, endColumn) and rows [firstRow, endRow), as
// Qt strokes a polyline: square caps, bevel joins. `pixelOf` maps a data index to pixels.
void drawCoverage(QPainter& painter, const QVector<PixelColumn>& slices, const std::function<QPointF(int)>& pixelOf,
                  double halfWidth, const QColor& colour, int firstColumn, int endColumn, int firstRow, int endRow)
{
    constexpr int S = kCoverageSlices;
    if (slices.isEmpty() || endColumn <= firstColumn || endRow <= firstRow)
        return;
    // Per slice its first point, each extreme with the points before and after it, its last
    // point: the steps beside an extreme give the line's direction there, so that a smooth
    // peak stands as far beyond its extreme as the pen reaches and a sharp one as its bevel.
    QPolygonF line;
    line.reserve(slices.size() * 8);
    for (const PixelColumn& c : slices) {
        const int indices[8] = {c.firstIndex,    c.earlyIndex - 1, c.earlyIndex,    c.earlyIndex + 1,
                                c.lateIndex - 1, c.lateIndex,      c.lateIndex + 1, c.lastIndex};
        int previous = -1;
        for (int o : indices) {
            o = std::clamp(o, c.firstIndex, c.lastIndex);
            if (o <= previous)
                continue;
            previous = o;
            const QPointF p = pixelOf(o);
            if (line.isEmpty() || line.constLast() != p)
                line.append(p);
        }
    }
    // Points far beyond the rows keep the line's direction in view and every sum finite.
    for (QPointF& p : line)
        p.setY(std::clamp(p.y(), firstRow - 1e7, endRow + 1e7));
    // The square caps: the ends reach half the width on along the line.
    auto cap = [halfWidth](QPointF& end, const QPointF& next) {
        const QPointF along = end - next;
        const double length = std::hypot(along.x(), along.y());
        if (length > 0)
            end += along * (halfWidth / length);
    };
    if (line.size() > 1) {
        cap(line.first(), line.at(1));
        cap(line.last(), line.at(line.size() - 2));
    }

    SliceSpans spans(firstColumn * S, (endColumn - firstColumn) * S);
    QPointF previousNormal;
    for (int i = 1; i < line.size(); ++i) {
        const QPointF& a = line.at(i - 1);
        const QPointF& b = line.at(i);
        const QPointF along = b - a;
        const double length = std::hypot(along.x(), along.y());
        if (!(length > 0))
            continue;
        const QPointF normal(-along.y() / length * halfWidth, along.x() / length * halfWidth);
        const QPointF rectangle[4] = {a + normal, b + normal, b - normal, a - normal};
        spans.addConvex(rectangle, 4);
        // The bevel on the outer side of the turn at a.
        if (!previousNormal.isNull()) {
            const double turn = previousNormal.x() * normal.y() - previousNormal.y() * normal.x();
            // Nearly straight on or turning back, the rectangles cover the bevel.
            if (std::fabs(turn) > 1e-3 * halfWidth * halfWidth) {
                const QPointF bevel[3] = {a, turn > 0 ? a - previousNormal : a + previousNormal,
                                          turn > 0 ? a - normal : a + normal};
                spans.addConvex(bevel, 3);
            }
        }
        previousNormal = normal;
    }

    // Per pixel column: the rows all slices cover in one solid run, the rows they cover in
    // part as single pixels of their share, one drawRects per share.
    const int alphaOfColour = colour.alpha();
    QVector<QRect> solid;
    solid.reserve(endColumn - firstColumn);
    struct Partial
    {
        int alpha;
        QRect rect;
    };
    std::vector<Partial> partial;
    partial.reserve(size_t(endColumn - firstColumn) * 4);
    for (int x = firstColumn; x < endColumn; ++x) {
        double spanTop[S];
        double spanBottom[S];
        double lowestTop = HUGE_VAL, highestTop = -HUGE_VAL;
        double lowestBottom = HUGE_VAL, highestBottom = -HUGE_VAL;
        bool everySlice = true;
        bool anySlice = false;
        for (int s = 0; s < S; ++s) {
            const double t = std::max(spans.top(x * S + s), double(firstRow));
            const double b = std::min(spans.bottom(x * S + s), double(endRow));
            spanTop[s] = t;
            spanBottom[s] = b;
            if (!(t < b)) {
                everySlice = false;
                continue;
            }
            anySlice = true;
            lowestTop = std::min(lowestTop, t);
            highestTop = std::max(highestTop, t);
            lowestBottom = std::min(lowestBottom, b);
            highestBottom = std::max(highestBottom, b);
        }
        if (!anySlice)
            continue;
        int solidFrom = endRow;
        int solidTo = endRow;
        if (everySlice) {
            solidFrom = int(std::ceil(highestTop));
            solidTo = std::max(solidFrom, int(std::floor(lowestBottom)));
            if (solidTo > solidFrom)
                solid.append(QRect(x, solidFrom, 1, solidTo - solidFrom));
        }
        const int rowFrom = int(std::floor(lowestTop));
        const int rowTo = int(std::ceil(highestBottom));
        QRect pending;
        int pendingAlpha = 0;
        auto flush = [&] {
            if (pendingAlpha >= alphaOfColour)
                solid.append(pending);
            else if (pendingAlpha > 0)
                partial.push_back(Partial{pendingAlpha, pending});
            pendingAlpha = 0;
        };
        for (int r = rowFrom; r < rowTo; ++r) {
            if (r == solidFrom && solidTo > solidFrom) {
                r = solidTo - 1;
                continue;
            }
            double covered = 0;
            for (int s = 0; s < S; ++s)
                covered += std::max(0.0, std::min(spanBottom[s], r + 1.0) - std::max(spanTop[s], double(r)));
            const int alpha = int(covered / S * alphaOfColour + 0.5);
            if (alpha == pendingAlpha && alpha > 0 && pending.bottom() + 1 == r) {
                pending.setBottom(r);
                continue;
            }
            flush();
            pending = QRect(x, r, 1, 1);
            pendingAlpha = alpha;
        }
        flush();
    }

    // The partial pixels grouped by share, a brush each.
    std::vector<int> starts(size_t(alphaOfColour) + 2, 0);
    for (const Partial& p : partial)
        ++starts[size_t(p.alpha) + 1];
    for (size_t a = 1; a < starts.size(); ++a)
        starts[a] += starts[a - 1];
    QVector<QRect> byAlpha(int(partial.size()));
    {
        std::vector<int> next(starts.begin(), starts.end() - 1);
        for (const Partial& p : partial)
            byAlpha[next[size_t(p.alpha)]++] = p.rect;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    if (!solid.isEmpty())
        painter.drawRects(solid);
    QColor shade = colour;
    for (int a = 1; a < alphaOfColour; ++a) {
        const int n = starts[size_t(a) + 1] - starts[size_t(a)];
        if (n == 0)
            continue;
        shade.setAlpha(a);
        painter.setBrush(shade);
        painter.drawRects(byAlpha.constData() + starts[size_t(a)], n);
    }
    painter.restore();
}

// Share of a dash pattern that is gap.
double gapShare(const QPen& pen)
{
    const QVector<qreal> pattern = pen.dashPattern();
    double gap = 0, all = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        all += pattern.at(i);
        if (i % 2)
            gap += pattern.at(i);
    }
    return all > 0 ? gap / all : 0;
}

// A dashed line that runs up and down a column many times, as dense noisy data do, has its
// dashes at every phase there and leaves none of the column's rows bare: every point drawn
// lights the whole span. The thinned line runs through the span once and would show its
// dashes, so such columns get their span drawn solid. A smooth line through the same
// number of points keeps its dashes. An aliased odd-width pen on whole device pixels
// (`runs`) has the spans filled as the plain line's runs are.
void drawCoveredColumns(QPainter& painter, const QVector<PixelColumn>& columns, bool runs)
{
    const double gap = gapShare(painter.pen());
    if (!(gap > 0 && gap < 1))
        return;
    // Passes over a row after which it is bare at most 2 % of the time.
    const double passes = std::log(0.02) / std::log(gap);
    const int grow = (painter.pen().width() - 1) / 2;
    QVector<QLineF> covered;
    QVector<QRect> spans;
    for (const PixelColumn& c : columns) {
        if (!(c.travel >= passes * std::max(1.0, c.bottom - c.top)))
            continue;
        if (runs) {
            const int top = int(std::floor(c.top + 0.5));
            const int bottom = std::max(top, int(std::floor(c.bottom + 0.5)));
            spans.append(QRect(c.column - grow, top - grow, 1 + 2 * grow, bottom - top + 1 + 2 * grow));
        } else {
            covered.append(QLineF(c.early, c.late));
        }
    }
    if (!spans.isEmpty())
        fillRuns(painter, spans, painter.pen().color());
    if (covered.isEmpty())
        return;
    QPen solid = painter.pen();
    solid.setStyle(Qt::SolidLine);
    painter.save();
    painter.setPen(solid);
    painter.drawLines(covered);
    painter.restore();
}

// Draws thinned columns as one polyline: per column the first point, the extremes in the
// order the data meet them, the last point; repeated points left out.
void drawThinnedPolyline(QPainter& painter, const QVector<PixelColumn>& columns, bool runs)
{
    // A wide pen shows the short joins inside a column too; a thin one only the extremes.
    const bool wide = painter.pen().widthF() > 1;
    const QPolygonF polyline = thinnedPolyline(columns, wide);
    // A wide pen strokes a long polyline as one path, joins and all, at a cost that grows far
    // faster than the points; as separate segments whose square caps close the corners it
    // lights the same pixels many times sooner. A dash pattern runs along the whole line.
    if (wide && painter.pen().style() == Qt::SolidLine && polyline.size() > 1) {
        QVector<QLineF> segments;
        segments.reserve(polyline.size());
        for (int i = 1; i < polyline.size(); ++i)
            segments.append(QLineF(polyline.at(i - 1), polyline.at(i)));
        painter.drawLines(segments);
        return;
    }
    drawPolyline(painter, polyline);
    if (painter.pen().style() != Qt::SolidLine)
        drawCoveredColumns(painter, columns, runs);
}

#ifdef KESTRINE_CLEAR_UPPER_VECTORS
// The block pass four values (two points) at a time. It gives up, returning false, at the
// first NaN or coordinate beyond 1e300, leaving those to the full pass, which tells them
// apart. Two chains of extremes, so that each min and max waits on the one two registers
// back. The pass is bound by its instructions, not by memory: a NaN is found by one
// comparison per two registers, a huge value on the block's extremes (min and max skip a
// NaN in their first operand, not an infinity), and the points one back are read again
// rather than shuffled into place.
__attribute__((target("avx"))) bool scanBlocksAvx(const double* raw, int blockCount,
                                                  XJQtBufferedChannelPrivate::Block* blocks, double extremes[4],
                                                  bool& ascending)
{
    constexpr int B = XJQtBufferedChannelPrivate::kBlockSize;
    static_assert(B % 4 == 0, "blocks are read four points at a time");
    const __m256d limit = _mm256_set1_pd(1e300);
    const __m256d minusLimit = _mm256_set1_pd(-1e300);
    const __m256d plusInf = _mm256_set1_pd(HUGE_VAL);
    const __m256d minusInf = _mm256_set1_pd(-HUGE_VAL);
    const __m256d allSet = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
    __m256d rising0 = allSet, rising1 = allSet;
    __m256d unordered = _mm256_setzero_pd();
    __m256d lo = plusInf;
    __m256d hi = minusInf;
    for (int b = 0; b < blockCount; ++b) {
        const double* q = raw + 2 * b * B;
        __m256d lo0 = plusInf, hi0 = minusInf, lo1 = plusInf, hi1 = minusInf;
        for (int j = 0; j < 2 * B; j += 8) {
            // The processor's own prefetch leaves the pass waiting on memory: asked for 8 KiB
            // ahead, a new million points take a fifth less. Past the end it is a hint that cannot
            // fault (the address is made as a number, not as a pointer beyond the data).
            _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<quintptr>(q + j) + 8192), _MM_HINT_T0);
            // Lanes x, y, x, y: each register against the points one before; the first point
            // of all has none.
            const __m256d v = _mm256_loadu_pd(q + j);
            const __m256d w = _mm256_loadu_pd(q + j + 4);
            const __m256d vBefore =
                b == 0 && j == 0 ? _mm256_permute2f128_pd(minusInf, v, 0x21) : _mm256_loadu_pd(q + j - 2);
            const __m256d wBefore = _mm256_loadu_pd(q + j + 2);
            rising0 = _mm256_and_pd(rising0, _mm256_cmp_pd(v, vBefore, _CMP_GE_OQ));
            rising1 = _mm256_and_pd(rising1, _mm256_cmp_pd(w, wBefore, _CMP_GE_OQ));
            unordered = _mm256_or_pd(unordered, _mm256_cmp_pd(v, w, _CMP_UNORD_Q));
            lo0 = _mm256_min_pd(v, lo0);
            hi0 = _mm256_max_pd(v, hi0);
            lo1 = _mm256_min_pd(w, lo1);
            hi1 = _mm256_max_pd(w, hi1);
        }
        lo0 = _mm256_min_pd(lo0, lo1);
        hi0 = _mm256_max_pd(hi0, hi1);
        const __m256d beyond =
            _mm256_or_pd(_mm256_cmp_pd(lo0, minusLimit, _CMP_LT_OQ), _mm256_cmp_pd(hi0, limit, _CMP_GT_OQ));
        if (_mm256_movemask_pd(_mm256_or_pd(beyond, unordered)))
            return false;
        // Both points of each half folded: lanes 0, 1 hold x and y extremes.
        const __m128d blockLo = _mm_min_pd(_mm256_castpd256_pd128(lo0), _mm256_extractf128_pd(lo0, 1));
        const __m128d blockHi = _mm_max_pd(_mm256_castpd256_pd128(hi0), _mm256_extractf128_pd(hi0, 1));
        lo = _mm256_min_pd(lo0, lo);
        hi = _mm256_max_pd(hi0, hi);
        blocks[b] = XJQtBufferedChannelPrivate::Block{q[0],
                                                      _mm_cvtsd_f64(_mm_unpackhi_pd(blockLo, blockLo)),
                                                      _mm_cvtsd_f64(_mm_unpackhi_pd(blockHi, blockHi)),
                                                      -1,
                                                      -1,
                                                      -1};
    }
    // X of every point against the one before: lanes 0 and 2.
    ascending = (_mm256_movemask_pd(_mm256_and_pd(rising0, rising1)) & 5) == 5;
    const __m128d allLo = _mm_min_pd(_mm256_castpd256_pd128(lo), _mm256_extractf128_pd(lo, 1));
    const __m128d allHi = _mm_max_pd(_mm256_castpd256_pd128(hi), _mm256_extractf128_pd(hi, 1));
    extremes[0] = _mm_cvtsd_f64(allLo);
    extremes[1] = _mm_cvtsd_f64(_mm_unpackhi_pd(allLo, allLo));
    extremes[2] = _mm_cvtsd_f64(allHi);
    extremes[3] = _mm_cvtsd_f64(_mm_unpackhi_pd(allHi, allHi));
    return true;
}
#endif

} // namespace

XJQtBufferedChannelPrivate::XJQtBufferedChannelPrivate(XJQtBufferedChannel* q)
    : XJQtBaseChannelPrivate(q)
{
}

XJQtBufferedChannelPrivate::~XJQtBufferedChannelPrivate() = default;

bool XJQtBufferedChannelPrivate::buildBlocks()
{
    // One pass over the points: whether a coordinate needs clamping, whether X ascends
    // through finite points, the extent (as QPolygonF::boundingRect finds it) and the
    // extremes of each block. It runs once per new data set, so it is kept free of branches
    // and, where the processor has them, works on a whole point (x, y) per instruction.
    leaveWideVectorState();
    const int n = data.size();
    const int blockCount = n / kBlockSize;
    blocks.resize(blockCount);
    const QPointF* p = data.constData();
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    if (n > 0) {
        minX = maxX = p[0].x();
        minY = maxY = p[0].y();
    }
    bool ascending = true;
    bool finiteY = true;
    bool huge = false;
    int k = 0;
#ifdef KESTRINE_CLEAR_UPPER_VECTORS
    double extremes[4];
    if (cpuHasAvx() && blockCount > 0
        && scanBlocksAvx(reinterpret_cast<const double*>(p), blockCount, blocks.data(), extremes, ascending)) {
        minX = extremes[0];
        minY = extremes[1];
        maxX = extremes[2];
        maxY = extremes[3];
        k = blockCount * kBlockSize;
    }
#endif
#ifdef __SSE2__
    if (blockCount > 0 && k == 0) {
        const double* raw = reinterpret_cast<const double*>(p);
        // Lanes: x, y. _mm_min_pd(v, m) is (v < m ? v : m), as std::min(m, v) is.
        __m128d lo = _mm_loadu_pd(raw);
        __m128d hi = lo;
        __m128d previous = _mm_set1_pd(-HUGE_VAL);
        __m128d rising = _mm_castsi128_pd(_mm_set1_epi32(-1));
        __m128d ordered = rising;
        __m128d beyond = _mm_setzero_pd();
        const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
        const __m128d limit = _mm_set1_pd(1e300);
        const __m128d plusInf = _mm_set1_pd(HUGE_VAL);
        const __m128d minusInf = _mm_set1_pd(-HUGE_VAL);
        for (int b = 0; b < blockCount; ++b) {
            const double* q = raw + 2 * b * kBlockSize;
            static_assert(kBlockSize % 2 == 0, "blocks are read two points at a time");
            // Two pairs of extremes, even and odd points, so that each min and
            // max waits on the one two points back; a NaN is skipped by both.
            __m128d blockLo = plusInf;
            __m128d blockHi = minusInf;
            __m128d oddLo = plusInf;
            __m128d oddHi = minusInf;
            for (int j = 0; j < kBlockSize; j += 2) {
                const __m128d v = _mm_loadu_pd(q + 2 * j);
                const __m128d w = _mm_loadu_pd(q + 2 * j + 2);
                // NaN fails every comparison and so ends the ascending order.
                rising = _mm_and_pd(rising, _mm_and_pd(_mm_cmpge_pd(v, previous), _mm_cmpge_pd(w, v)));
                previous = w;
                ordered = _mm_and_pd(ordered, _mm_and_pd(_mm_cmpord_pd(v, v), _mm_cmpord_pd(w, w)));
                beyond = _mm_or_pd(beyond,
                                   _mm_or_pd(_mm_cmpgt_pd(_mm_and_pd(v, magnitude), limit),
                                             _mm_cmpgt_pd(_mm_and_pd(w, magnitude), limit)));
                blockLo = _mm_min_pd(v, blockLo);
                blockHi = _mm_max_pd(v, blockHi);
                oddLo = _mm_min_pd(w, oddLo);
                oddHi = _mm_max_pd(w, oddHi);
            }
            blockLo = _mm_min_pd(oddLo, blockLo);
            blockHi = _mm_max_pd(oddHi, blockHi);
            lo = _mm_min_pd(blockLo, lo);
            hi = _mm_max_pd(blockHi, hi);
            blocks[b] = Block{q[0],
                              _mm_cvtsd_f64(_mm_unpackhi_pd(blockLo, blockLo)),
                              _mm_cvtsd_f64(_mm_unpackhi_pd(blockHi, blockHi)),
                              -1,
                              -1,
                              -1};
        }
        ascending = (_mm_movemask_pd(rising) & 1) != 0;
        finiteY = (_mm_movemask_pd(ordered) & 2) != 0;
        huge = _mm_movemask_pd(beyond) != 0;
        minX = _mm_cvtsd_f64(lo);
        minY = _mm_cvtsd_f64(_mm_unpackhi_pd(lo, lo));
        maxX = _mm_cvtsd_f64(hi);
        maxY = _mm_cvtsd_f64(_mm_unpackhi_pd(hi, hi));
        k = blockCount * kBlockSize;
    }
#endif
    double previousX = k > 0 ? p[k - 1].x() : -HUGE_VAL;
    double blockLo = HUGE_VAL;
    double blockHi = -HUGE_VAL;
    for (; k < n; ++k) {
        const double x = p[k].x();
        const double y = p[k].y();
        ascending &= x >= previousX;
        finiteY &= y == y;
        huge |= (std::fabs(x) > 1e300) | (std::fabs(y) > 1e300);
        previousX = x;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        blockLo = std::min(blockLo, y);
        blockHi = std::max(blockHi, y);
        if ((k + 1) % kBlockSize == 0) {
            const int b = k / kBlockSize;
            blocks[b] = Block{p[b * kBlockSize].x(), blockLo, blockHi, -1, -1, -1};
            blockLo = HUGE_VAL;
            blockHi = -HUGE_VAL;
        }
    }
    sortedFinite = ascending && finiteY;
    extent = n > 0 ? QRectF(minX, minY, maxX - minX, maxY - minY) : QRectF();
    return !huge;
}

int XJQtBufferedChannelPrivate::blockMinIndex(int b)
{
    Block& s = blocks[b];
    if (s.minIndex < 0) {
        s.minIndex = firstWithY(data.constData(), b * kBlockSize, (b + 1) * kBlockSize, s.minY);
    }
    return s.minIndex;
}

double XJQtBufferedChannelPrivate::blockTravel(int b)
{
    Block& s = blocks[b];
    if (s.travel < 0) {
        s.travel = stepTravel(data.constData(), std::max(1, b * kBlockSize), (b + 1) * kBlockSize);
    }
    return s.travel;
}

int XJQtBufferedChannelPrivate::blockMaxIndex(int b)
{
    Block& s = blocks[b];
    if (s.maxIndex < 0) {
        s.maxIndex = firstWithY(data.constData(), b * kBlockSize, (b + 1) * kBlockSize, s.maxY);
    }
    return s.maxIndex;
}

void XJQtBufferedChannelPrivate::storeData(const QVector<QPointF>& points)
{
    ++dataGeneration;
    // Shared with the caller's vector unless a coordinate needs clamping.
    data = points;
    if (buildBlocks())
        return;
    for (QPointF& q : data) {
        q.setX(clipCoordinate(q.x()));
        q.setY(clipCoordinate(q.y()));
    }
    buildBlocks();
}

XJQtBufferedChannel::XJQtBufferedChannel(QWidget* parent)
    : XJQtBaseChannel(*new XJQtBufferedChannelPrivate(this))
{
    setParent(parent);
    setVisible(true);
}

XJQtBufferedChannel::XJQtBufferedChannel(XJQtBufferedChannelPrivate& dd, QWidget* parent)
    : XJQtBaseChannel(dd)
{
    setParent(parent);
    setVisible(true);
}

XJQtBufferedChannel::~XJQtBufferedChannel() = default;

QRectF XJQtBufferedChannel::boundingRect() const
{
    return d_func()->boundingRect;
}
int XJQtBufferedChannel::channelNr() const
{
    return d_func()->channelNr;
}
const QVector<QPointF>& XJQtBufferedChannel::data() const
{
    return d_func()->data;
}

void XJQtBufferedChannel::setChannelNr(int channelNr)
{
    Q_D(XJQtBufferedChannel);
    if (d->channelNr != channelNr)
        d->channelNr = channelNr;
}

int XJQtBufferedChannel::reduceTo() const
{
    return width() >= 1 ? width() : 0;
}

void XJQtBufferedChannel::setData(const QVector<QPointF>& points, const QRectF& boundingRect)
{
    Q_D(XJQtBufferedChannel);
    if (d->data != points) {
        d->storeData(points);
        emit dataChanged(d->cosyX, d->cosyY);
        update();
    }
    setBoundingRect(boundingRect);
}

void XJQtBufferedChannel::shareData(const XJQtBufferedChannel& source, const QRectF& boundingRect)
{
    Q_D(XJQtBufferedChannel);
    const XJQtBufferedChannelPrivate* s = source.d_func();
    if (d->data != s->data) {
        d->data = s->data;
        ++d->dataGeneration;
        // Copied into the channel's own list: sharing it would make the next pass of either
        // channel allocate a new one.
        d->blocks.resize(s->blocks.size());
        std::copy(s->blocks.cbegin(), s->blocks.cend(), d->blocks.begin());
        d->extent = s->extent;
        d->sortedFinite = s->sortedFinite;
        emit dataChanged(d->cosyX, d->cosyY);
        update();
    }
    setBoundingRect(boundingRect);
}

void XJQtBufferedChannel::setData(const QVector<QPointF>& points)
{
    Q_D(XJQtBufferedChannel);
    // As the central loader with the points' extent; new points bring their extent along,
    // found in the same pass that stores them.
    if (d->data != points) {
        d->storeData(points);
        emit dataChanged(d->cosyX, d->cosyY);
        update();
        setBoundingRect(d->extent);
    } else {
        setBoundingRect(QPolygonF(points).boundingRect());
    }
}

void XJQtBufferedChannel::setData(const QVector<double>& dataX, const QVector<double>& dataY)
{
    if (dataX.size() != dataY.size()) {
        QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO).warning("dataX and dataY have different sizes");
        return;
    }
    QVector<QPointF> points(dataX.size());
    for (int i = 0; i < dataX.size(); ++i)
        points[i] = QPointF(dataX[i], dataY[i]);
    setData(points);
}

void XJQtBufferedChannel::setData(const QVector<double>& dataX, const QVector<double>& dataY,
                                  const QRectF& boundingRect)
{
    Q_D(XJQtBufferedChannel);
    if (dataX.size() != dataY.size())
        return;
    QVector<QPointF> points(dataX.size());
    for (int i = 0; i < dataX.size(); ++i)
        points[i] = QPointF(dataX[i], dataY[i]);
    d->storeData(points);
    setBoundingRect(boundingRect);
    emit dataChanged(d->cosyX, d->cosyY);
    update();
}

void XJQtBufferedChannel::setData(QVector<double> dataY, double startIdx, double step)
{
    QVector<QPointF> points(dataY.size());
    double x = startIdx;
    for (int i = 0; i < dataY.size(); ++i) {
        points[i] = QPointF(x, dataY[i]);
        x += step;
    }
    setData(points);
}

void XJQtBufferedChannel::setBoundingRect(const QRectF& boundingRect)
{
    Q_D(XJQtBufferedChannel);
    // Built from the clamped edges, so that each edge is exactly its clamped value.
    const double bottom = clipCoordinate(boundingRect.bottom());
    const double top = clipCoordinate(boundingRect.top());
    const double left = clipCoordinate(boundingRect.left());
    const double right = clipCoordinate(boundingRect.right());
    const QRectF r = boundingRect.isNull() ? boundingRect : QRectF(QPointF(left, top), QPointF(right, bottom));
    const QRectF& s = d->boundingRect;
    if (qFuzzyCompare(r.x(), s.x()) && qFuzzyCompare(r.y(), s.y()) && qFuzzyCompare(r.width(), s.width())
        && qFuzzyCompare(r.height(), s.height()))
        return;
    d->boundingRect = r;
    emit boundingRectChanged(r);
}

void XJQtBufferedChannel::clear()
{
    setData(QVector<QPointF>(), QPolygonF().boundingRect());
}

void XJQtBufferedChannel::paint(QPainter& painter)
{
    Q_D(XJQtBufferedChannel);
    if (isHidden())
        return;
    const QRectF c = d->canvas;
    const int ww = width();
    if (!(c.width() > 0) || ww <= 0)
        return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, d->antialiasing);
    QPen pen(d->lineColor, d->lineWidth, d->lineStyle);
    pen.setCosmetic(true);
    painter.setPen(pen);

    // Snap the horizontal offset to whole pixels, so that a scrolling curve moves by whole
    // pixels. The snapped edge is the one the transform starts from: the right edge when the
    // X axis is inverted, so the curve stays where the channel's transform places it.
    const QTransform& t = d->transform;
    const double u = c.width() / ww;
    const double scale = ww / c.width();
    double snappedDx;
    if (d->axisXInverted) {
        const double r = std::fmod(c.right(), u);
        snappedDx = (c.right() - r) * scale;
    } else {
        const double r = std::fmod(c.left(), u);
        snappedDx = (r - c.left()) * scale;
    }
    const double sx = t.m11();
    const double sy = t.m22();
    const double dy = t.dy();
    const double dx = !d->logX && std::isfinite(snappedDx) ? snappedDx : t.dx();

    if (d->lineWidth >= 1 && d->lineStyle != Qt::NoPen && !d->data.isEmpty()) {
        leaveWideVectorState();
        const QVector<QPointF>& data = d->data;
        const int n = data.size();
        QPolygonF polyline;
        bool thinned = false;
        // A line over more points than pixel columns is drawn thinned to each column's first
        // point, its extremes in the order met and its last point: that lights the pixels every
        // point would. A plain one-pixel line is then drawn as runs of pixels per column, which
        // needs a painter that moves by whole device pixels; antialiased, wide and dashed lines
        // as the thinned polyline. Both need pixel columns that are device pixel columns.
        const QTransform& w = painter.worldTransform();
        const bool deviceColumns =
            w.type() <= QTransform::TxTranslate && painter.device() && painter.device()->devicePixelRatioF() == 1.0;
        const bool wholePixels = w.dx() == std::floor(w.dx()) && w.dy() == std::floor(w.dy());
        const bool plainLine =
            deviceColumns && d->lineStyle == Qt::SolidLine && d->lineWidth % 2 == 1 && !d->antialiasing && wholePixels;
        // An antialiased wide solid line is drawn from its coverage of the pixels, which
        // needs whole device pixels too.
        const bool wideCoverage =
            deviceColumns && wholePixels && d->antialiasing && d->lineStyle == Qt::SolidLine && d->lineWidth >= 2;
        // Qt strokes lines into a rectangular clip far sooner than without one (the
        // antialiased line at about twice the speed); the device's own rectangle changes
        // no pixel.
        if (deviceColumns && wholePixels && !painter.hasClipping())
            painter.setClipRect(
                QRect(-int(w.dx()), -int(w.dy()), painter.device()->width(), painter.device()->height()));
        // A logarithmic Y axis keeps the columns; where a value <= 0 breaks the line, or a dash
        // pattern needs the travel in pixels, every point is drawn.
        const bool columnsInY = !d->logY || (d->extent.top() > 0 && d->lineStyle == Qt::SolidLine);
        if (deviceColumns && !d->logX && columnsInY && d->sortedFinite && n > 2 * ww && sx != 0) {
            // Only the points between the widget's edges can be seen; the runs start and end
            // a few pixels outside, wide pens' ends included.
            const double outside = 2 + d->lineWidth;
            const double xa = (-outside - dx) / sx;
            const double xb = (ww + outside - dx) / sx;
            const double xlo = std::min(xa, xb);
            const double xhi = std::max(xa, xb);
            auto lessX = [](const QPointF& p, double x) { return p.x() < x; };
            auto lessXr = [](double x, const QPointF& p) { return x < p.x(); };
            int first = int(std::lower_bound(data.begin(), data.end(), xlo, lessX) - data.begin()) - 1;
            int last = int(std::upper_bound(data.begin(), data.end(), xhi, lessXr) - data.begin());
            first = std::max(first, 0);
            last = std::min(last, n - 1);
            if (last - first + 1 > 2 * ww && wideCoverage) {
                const QVector<PixelColumn>& slices =
                    reducedColumns(*d, first, last, sx * kCoverageSlices, dx * kCoverageSlices, sy, dy, d->logY, false,
                                   true, kCoverageSlices * (ww + 2 * int(outside)) + 8);
                // The pixels the painter can change, the line's reach beyond the widget's edges
                // included.
                const QRect clip =
                    painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() : QRect(0, 0, ww, height());
                const int reachOut = int(outside);
                const bool logY = d->logY;
                auto pixelOf = [&data, sx, dx, sy, dy, logY](int o) {
                    const QPointF& p = data[o];
                    return QPointF(sx * p.x() + dx, sy * (logY ? std::log10(p.y()) : p.y()) + dy);
                };
                drawCoverage(painter, slices, pixelOf, d->lineWidth / 2.0, d->lineColor,
                             std::max(-reachOut, clip.left()), std::min(ww + reachOut, clip.right() + 1), clip.top(),
                             clip.bottom() + 1);
                thinned = true;
            } else if (last - first + 1 > 2 * ww) {
                const QVector<PixelColumn>& columns = reducedColumns(*d, first, last, sx, dx, sy, dy, d->logY,
                                                                     d->lineStyle != Qt::SolidLine, !plainLine, ww + 8);
                if (plainLine)
                    drawColumnRuns(painter, columns, d->lineColor, (d->lineWidth - 1) / 2);
                else
                    drawThinnedPolyline(painter, columns,
                                        deviceColumns && wholePixels && !d->antialiasing && d->lineWidth % 2 == 1);
                thinned = true;
            }
        }
        if (!thinned && d->logarithmic()) {
            // Through the logarithm; a value <= 0 has no place on the axis and breaks the line.
            polyline.reserve(n);
            for (int i = 0; i < n; ++i) {
                const QPointF s = d->toScale(data[i]);
                if (std::isnan(s.x()) || std::isnan(s.y())) {
                    if (polyline.size() > 1)
                        drawPolyline(painter, polyline);
                    polyline.clear();
                    continue;
                }
                polyline.append(QPointF(sx * s.x() + dx, sy * s.y() + dy));
            }
            if (polyline.size() > 1)
                drawPolyline(painter, polyline);
        } else if (!thinned) {
            polyline.resize(n);
            for (int i = 0; i < n; ++i)
                polyline[i] = QPointF(sx * data[i].x() + dx, sy * data[i].y() + dy);
            drawPolyline(painter, polyline);
        }
    }

    if (d->pointSize > 0 && d->pointStyle != PointStyle_None) {
        painter.save();
        drawPoints(painter, d->data);
        painter.restore();
    }
    painter.restore();
}
