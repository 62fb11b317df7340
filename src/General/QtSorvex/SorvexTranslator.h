// The program's translator. A text looked up in a context of its own (a
// page, a sidebar) that the loaded file does not translate there takes the
// translation of the shared context "Sorvex", which holds the texts of the
// translation keys once for the whole program.
#pragma once

#include <QTranslator>

class SorvexTranslator : public QTranslator {
    Q_OBJECT

public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};
