#include "xjqtmakeaxis.h"

#include <limits>

#include <QTextCodec>

#ifdef KESTRINE_HAVE_TICK_ENGINE
#include "xjmakeaxis.h"
#endif

XJQtMakeAxis::XJQtMakeAxis(QObject* parent)
    : QObject(parent)
#ifdef KESTRINE_HAVE_TICK_ENGINE
    , m_engine(new XJMakeAxis(nullptr))
#else
    , m_engine(nullptr)
#endif
{
}

XJQtMakeAxis::~XJQtMakeAxis()
{
#ifdef KESTRINE_HAVE_TICK_ENGINE
    delete m_engine;
#endif
}

XJMakeAxis* XJQtMakeAxis::engine() const { return m_engine; }

void XJQtMakeAxis::setSuppressCrowdedLabels(bool suppress)
{
#ifdef KESTRINE_HAVE_TICK_ENGINE
    m_engine->SetSuppressCrowdedLabels(suppress);
#else
    Q_UNUSED(suppress)
#endif
}

double XJQtMakeAxis::tickValue(int index) const
{
#ifdef KESTRINE_HAVE_TICK_ENGINE
    return m_engine->GetTickValue(index);
#else
    Q_UNUSED(index)
    return std::numeric_limits<double>::quiet_NaN();
#endif
}

void XJQtMakeAxis::setTickParameters(bool logarithmic, int maxTicks, int maxSubTicks, int precision,
                                     bool equalSpaced, int labelFormat, bool scientificExponent, bool equalExponent,
                                     bool showBoundLabels)
{
    m_dateTimeRange = labelFormat == DateTime;
#ifdef KESTRINE_HAVE_TICK_ENGINE
    m_engine->SetTickParameters(logarithmic, maxTicks, maxSubTicks, precision, equalSpaced, labelFormat,
                                scientificExponent, equalExponent, showBoundLabels);
#else
    Q_UNUSED(logarithmic) Q_UNUSED(maxTicks) Q_UNUSED(maxSubTicks) Q_UNUSED(precision) Q_UNUSED(equalSpaced)
    Q_UNUSED(scientificExponent) Q_UNUSED(equalExponent) Q_UNUSED(showBoundLabels)
#endif
}

void XJQtMakeAxis::setPixelDistances(double axisLength, double minTickDistance, double minSubTickDistance)
{
#ifdef KESTRINE_HAVE_TICK_ENGINE
    m_engine->SetPixelDistances(axisLength, minTickDistance, minSubTickDistance);
#else
    Q_UNUSED(axisLength) Q_UNUSED(minTickDistance) Q_UNUSED(minSubTickDistance)
#endif
}

void XJQtMakeAxis::setTimeFormat(const QString& text)
{
#ifdef KESTRINE_HAVE_TICK_ENGINE
    // Narrow text of the foundation is UTF-8 on this platform.
    m_engine->SetTimeFormats(text.toUtf8().constData());
#else
    Q_UNUSED(text)
#endif
}

void XJQtMakeAxis::calculate(double min, double max)
{
    if (m_dateTimeRange) {
        if (!(min > 0))
            min = 0;
        if (!(max > 0))
            max = 0;
    }
#ifdef KESTRINE_HAVE_TICK_ENGINE
    m_engine->Calculate(min, max);
#endif
}

QVector<double> XJQtMakeAxis::tickPositions() const
{
    QVector<double> out;
#ifdef KESTRINE_HAVE_TICK_ENGINE
    const int n = m_engine->GetTickCount();
    const double* p = m_engine->GetTickPositions();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(p[i]);
#endif
    return out;
}

QVector<double> XJQtMakeAxis::subTickPositions() const
{
    QVector<double> out;
#ifdef KESTRINE_HAVE_TICK_ENGINE
    const int n = m_engine->GetSubTickCount();
    const double* p = m_engine->GetSubTickPositions();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(p[i]);
#endif
    return out;
}

QString XJQtMakeAxis::label(int index)
{
#ifdef KESTRINE_HAVE_TICK_ENGINE
    const QByteArray bytes(m_engine->GetLabel(index));
    // Month names come as UTF-8; bytes that are not valid UTF-8 are read as Windows-1252.
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return text;
    return QTextCodec::codecForName("Windows-1252")->toUnicode(bytes);
#else
    Q_UNUSED(index)
    return QString();
#endif
}
