// A count box whose maximum means "no limit": the sensor sends and answers
// that value as "INFINITE", so the box shows and accepts that word for it.
#pragma once

#include <QSpinBox>

class InfiniteSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

    static QString infiniteText() { return QStringLiteral("INFINITE"); }

protected:
    QString textFromValue(int value) const override
    {
        return value == maximum() ? infiniteText() : QSpinBox::textFromValue(value);
    }
    int valueFromText(const QString& text) const override
    {
        return isInfinite(text) ? maximum() : QSpinBox::valueFromText(text);
    }
    QValidator::State validate(QString& text, int& pos) const override
    {
        const QString bare = text.trimmed();
        if (isInfinite(bare))
            return QValidator::Acceptable;
        if (!bare.isEmpty() && infiniteText().startsWith(bare, Qt::CaseInsensitive))
            return QValidator::Intermediate;
        return QSpinBox::validate(text, pos);
    }

private:
    static bool isInfinite(const QString& text)
    {
        return text.trimmed().compare(infiniteText(), Qt::CaseInsensitive) == 0;
    }
};
