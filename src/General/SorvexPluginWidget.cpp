/*
 * Couples a page's visibility to the shared widgets recorded for it. Showing the page reveals its
 * sidebars and places its embedded widgets before its own widget appears; hiding ends with taking
 * the embedded widgets out again, and a flag turns repeated calls into no-ops. It also carries
 * font sizes into scroll areas on polish and font changes, and gives the overlay answers empty
 * handlers for pages to override. The manager may be null, in which case the page runs without
 * shared widgets.
 */
#include "General/SorvexPluginWidget.h"

#include "General/SharedWidgetManager.h"

#include "Flankpane/flankpane.h"

#include <QEvent>
#include <QFont>
#include <QScrollArea>

SorvexPluginWidget::SorvexPluginWidget(SharedWidgetManager* manager, QWidget* parent)
    : QWidget(parent), m_sharedWidgetManager(manager)
{
}

SorvexPluginWidget::~SorvexPluginWidget() = default;

bool SorvexPluginWidget::event(QEvent* event)
{
    if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange)
        passFontIntoScrollAreas();
    return QWidget::event(event);
}

void SorvexPluginWidget::passFontIntoScrollAreas()
{
    // Under the program's style sheet a font no longer passes into a scroll
    // area's content, so a form's own size (the settings pages' 8 pt)
    // stopped there and the form inside got the larger application font,
    // cutting its texts. The content takes the size over, parents first;
    // a widget given a font of its own keeps it.
    for (QScrollArea* area : findChildren<QScrollArea*>()) {
        QWidget* content = area->widget();
        if (!content)
            continue;
        // The order matters because a widget compares itself with its parent: viewport, content,
        // then descendants from the top down. With the scroll area at 8 pt and the rest at 10, the
        // viewport takes 8 first and the content then reads 8 from it.
        QList<QWidget*> inner{area->viewport(), content};
        inner += content->findChildren<QWidget*>();
        for (QWidget* w : qAsConst(inner)) {
            QWidget* parent = w ? w->parentWidget() : nullptr;
            if (!parent || w->testAttribute(Qt::WA_SetFont) || w->isWindow())
                continue;
            // pointSizeF is -1 for a font sized in pixels; such a parent passes nothing on.
            const qreal size = parent->font().pointSizeF();
            if (size > 0 && w->font().pointSizeF() != size) {
                QFont font = w->font();
                font.setPointSizeF(size);
                w->setFont(font);
            }
        }
    }
}

QList<QWidget*> SorvexPluginWidget::sidebars()
{
    QList<QWidget*> list;
    if (!m_sharedWidgetManager)
        return list;
    for (const WidgetUse& use : m_sharedWidgetManager->pageWidgetUses(this)) {
        if (use.widget && !use.layout && qobject_cast<Flankpane*>(use.widget.data()))
            list.append(use.widget);
    }
    return list;
}

void SorvexPluginWidget::resume()
{
    if (!usesAcquisition() || !m_sharedWidgetManager)
        return;
    m_sharedWidgetManager->startSharedAcquisition();
}

void SorvexPluginWidget::showPage()
{
    if (m_pageShown)
        return;
    m_pageShown = true;
    for (QWidget* sidebar : sidebars()) {
        if (!hiddenSidebars.contains(sidebar))
            sidebar->show();
    }
    if (m_sharedWidgetManager)
        m_sharedWidgetManager->attachPage(this);
    if (QWidget* own = widget())
        own->show();
}

void SorvexPluginWidget::hidePage()
{
    if (!m_pageShown)
        return;
    m_pageShown = false;
    for (QWidget* sidebar : sidebars())
        sidebar->hide();
    if (QWidget* own = widget())
        own->hide();
    // Detaching comes after the hiding, so the embedded widgets are not pulled out of a layout
    // that is still on screen.
    if (m_sharedWidgetManager)
        m_sharedWidgetManager->detachPage(this);
}

void SorvexPluginWidget::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    Q_UNUSED(key)
    Q_UNUSED(additionalInfo)
}

void SorvexPluginWidget::onInfoWarningCanceled(QString key, QString additionalInfo)
{
    Q_UNUSED(key)
    Q_UNUSED(additionalInfo)
}

void SorvexPluginWidget::onMultiSelectAccepted(QString key, int index, QString additionalInfo)
{
    Q_UNUSED(key)
    Q_UNUSED(index)
    Q_UNUSED(additionalInfo)
}

void SorvexPluginWidget::onMultiSelectCanceled(QString key, QString additionalInfo)
{
    Q_UNUSED(key)
    Q_UNUSED(additionalInfo)
}
