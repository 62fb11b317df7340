// Switching output settings: which limit widgets a limit type uses, and the
// picture of the output type.
#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xPrivate.h"
#include "Dialogs/KH168x/PixmapTextOverlayWidget.h"
#include "ui_DialogKH168x.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QStringList>

void DialogKH168x::Private::applyLimitTypeRules(int type)
{
    QWidget* all[] = {m_ui->labelThresholdA, m_ui->doubleSpinBoxThresholdA, m_ui->labelThresholdAUnit,
                      m_ui->labelThresholdB, m_ui->doubleSpinBoxThresholdB, m_ui->labelThresholdBUnit,
                      m_ui->labelHysteresis, m_ui->doubleSpinBoxHysteresis, m_ui->labelHysteresisUnit};
    for (QWidget* widget : all)
        widget->setEnabled(type > 0);
    // Threshold B belongs to the two window types only.
    if (unsigned(type) <= 2u) {
        for (QWidget* widget :
             {static_cast<QWidget*>(m_ui->doubleSpinBoxThresholdB), static_cast<QWidget*>(m_ui->labelThresholdB),
              static_cast<QWidget*>(m_ui->labelThresholdBUnit)})
            widget->setEnabled(false);
    }
}

void DialogKH168x::Private::updateOutputTypeImage(int type)
{
    // Built once for the program run; a function-local static is thread-safe.
    static const QStringList pictures = [] {
        QStringList list;
        for (const char* name :
             {"Aus", "NPN_Schliesser", "NPN_Oeffner", "PNP_Schliesser", "PNP_Oeffner", "PushPull", "PushPullNegiert"})
            list << QStringLiteral(":/icons/KH168x/limit-monitoring/Ausgangstyp_%1.svg").arg(QLatin1String(name));
        return list;
    }();
    if (type < 0 || type >= pictures.size())
        return;
    m_ui->labelOutputTypeImage->setPixmap(pictures.at(type));
}

void DialogKH168x::Private::setOutputTypeImageText()
{
    m_ui->labelOutputTypeImage->setText(DialogKH168x::tr("max. 100mA"));
}
