/*
 * Hands tick settings and a value range to one XJMakeAxis engine, which it owns, and copies the
 * results back as Qt vectors and strings. Settings go in first, calculate() then passes the range
 * on, and positions and labels are read after that. The one piece of state kept beside the engine
 * is whether labels show dates, which calculate() uses to limit the range.
 */
#include "xjqtmakeaxis.h"

#include <QTextCodec>

#include "xjmakeaxis.h"

XJQtMakeAxis::XJQtMakeAxis(QObject* parent)
    : QObject(parent)
    , m_engine(new XJMakeAxis(nullptr))
{
}

XJQtMakeAxis::~XJQtMakeAxis()
{
    delete m_engine;
}

XJMakeAxis* XJQtMakeAxis::engine() const
{
    return m_engine;
}

void XJQtMakeAxis::setSuppressCrowdedLabels(bool suppress)
{
    m_engine->SetSuppressCrowdedLabels(suppress);
}

double XJQtMakeAxis::tickValue(int index) const
{
    return m_engine->GetTickValue(index);
}

void XJQtMakeAxis::setTickParameters(bool logarithmic, int maxTicks, int maxSubTicks, int precision, bool equalSpaced,
                                     int labelFormat, bool scientificExponent, bool equalExponent, bool showBoundLabels)
{
    // Remembered here because calculate() must treat the range of a date axis differently.
    m_dateTimeRange = labelFormat == DateTime;
    m_engine->SetTickParameters(logarithmic, maxTicks, maxSubTicks, precision, equalSpaced, labelFormat,
                                scientificExponent, equalExponent, showBoundLabels);
}

void XJQtMakeAxis::setPixelDistances(double axisLength, double minTickDistance, double minSubTickDistance)
{
    m_engine->SetPixelDistances(axisLength, minTickDistance, minSubTickDistance);
}

void XJQtMakeAxis::setTimeFormat(const QString& text)
{
    // Narrow text of the foundation is UTF-8 on this platform.
    m_engine->SetTimeFormats(text.toUtf8().constData());
}

void XJQtMakeAxis::calculate(double min, double max)
{
    if (m_dateTimeRange) {
        // Written as a negation so that NaN becomes 0 too, not just negative values: a range from
        // -5 to 10 is calculated as 0 to 10.
        if (!(min > 0))
            min = 0;
        if (!(max > 0))
            max = 0;
    }
    m_engine->Calculate(min, max);
}

QVector<double> XJQtMakeAxis::tickPositions() const
{
    QVector<double> out;
    const int n = m_engine->GetTickCount();
    const double* p = m_engine->GetTickPositions();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(p[i]);
    return out;
}

QVector<double> XJQtMakeAxis::subTickPositions() const
{
    QVector<double> out;
    const int n = m_engine->GetSubTickCount();
    const double* p = m_engine->GetSubTickPositions();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(p[i]);
    return out;
}

QString XJQtMakeAxis::label(int index)
{
    const QByteArray bytes(m_engine->GetLabel(index));
    // Month names come as UTF-8; bytes that are not valid UTF-8 are read as Windows-1252.
    QTextCodec::ConverterState state;
    // The state counts the bytes that could not be decoded, which would otherwise turn into
    // replacement characters unnoticed.
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return text;
    return QTextCodec::codecForName("Windows-1252")->toUnicode(bytes);
}
