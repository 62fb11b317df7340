/*
 * Draws a translucent veil over a parent widget and builds three panels on it: loading, question
 * and option choice. The base follows its parent through an event filter that moves along when the
 * panel is reparented, and showOverlay brings each panel up the same way. An animated hide only
 * starts a fade, whose finished signal does the real hide(), so a panel can still be visible while
 * isShown() is already false. The question and choice panels store untranslated texts and fill
 * their widgets through retranslate(). A click on one of their buttons emits a signal with the
 * stored key and additional info but does not hide the panel.
 */
#include "General/OverlayWidget.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The overlays keep untranslated texts and translate them on every
// retranslation, in the general context.
QString overlayTr(const QString& text)
{
    // The text itself is the lookup key at run time, so a text without a translation comes back
    // unchanged.
    return QObject::tr(text.toUtf8().constData());
}

// Translation keys, not display texts. advanceText wraps at a literal 4, so a change in the number
// of entries has to be made there too.
const char* const kOverlayLoadingTexts[] = {"$load$", "$load1$", "$load2$", "$load3$"};

// Spacer, label, [option box,] button row, spacer: the question panels.
QWidget* overlayButtonRow(QWidget* parent, QPushButton* accept, QPushButton* cancel, QHBoxLayout** rowLayout)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    // Expanding spacers at both ends push the buttons to the middle.
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    layout->addWidget(accept);
    // This gap must stay the item with index 2 (spacer 0, accept 1, gap 2):
    // InfoWarningActionOverlay::setContent fetches it by that index to resize it.
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));
    layout->addWidget(cancel);
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    *rowLayout = layout;
    return row;
}

QLabel* overlayQuestionLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Texts are read as markup, so a plain line break in one shows as a space.
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// ---------------------------------------------------------------- base

OverlayWidget::OverlayWidget(QWidget* parent, const QString& key) : QWidget(parent), m_key(key)
{
    // paintEvent draws the translucent veil itself; a background erased by Qt first would cover
    // the page below.
    setAttribute(Qt::WA_NoSystemBackground);
    setWindowModality(Qt::WindowModal);
    if (parent) {
        // The parent's Resize and ChildAdded events reach the overlay only through this filter.
        parent->installEventFilter(this);
        raise();
    }
}

bool OverlayWidget::event(QEvent* event)
{
    // At this moment parentWidget() is still the old parent, the last chance to take the filter
    // off it. ParentChange comes after the switch, when parentWidget() is the new one, or null if
    // the overlay was detached.
    if (event->type() == QEvent::ParentAboutToChange) {
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
    } else if (event->type() == QEvent::ParentChange) {
        if (parentWidget()) {
            parentWidget()->installEventFilter(this);
            raise();
        }
    }
    return QWidget::event(event);
}

bool OverlayWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Only the size has to be followed: a child moves along with its parent. A newly added sibling
    // would lie above the overlay, hence the raise().
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            resize(parentWidget()->size());
        else if (event->type() == QEvent::ChildAdded)
            raise();
    }
    // Nothing is swallowed here, so the parent still handles its own events.
    return QWidget::eventFilter(watched, event);
}

void OverlayWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // The default alpha of 200 out of 255 covers about 78 percent; the loading panel sets 128,
    // about half.
    painter.fillRect(rect(), QColor(100, 100, 100, m_backgroundAlpha));
}

QPropertyAnimation* OverlayWidget::makeFade(QGraphicsOpacityEffect** effect)
{
    *effect = new QGraphicsOpacityEffect(this);
    (*effect)->setOpacity(1.0);
    (*effect)->setEnabled(false);
    // The widget takes ownership of the effect and would delete an earlier one. The animation is a
    // child of the effect and dies with it, so a second call would leave the caller's first pair
    // of pointers dangling.
    setGraphicsEffect(*effect);
    auto* fade = new QPropertyAnimation(*effect, "opacity", *effect);
    fade->setDuration(100);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    return fade;
}

void OverlayWidget::showOverlay(QPropertyAnimation* fade, QGraphicsOpacityEffect* effect)
{
    // A fade stopped halfway does not emit finished, so the connected hide() cannot strike after
    // the panel has been brought back.
    if (fade->state() == QAbstractAnimation::Running)
        fade->stop();
    // A stopped fade leaves the opacity where it was, for example 0.4 after 60 ms; a completed one
    // leaves it at 0.0, which would make the panel invisible.
    effect->setOpacity(1.0);
    // The effect works only while fading: enabled on a shown veil, a page
    // that repaints below it (a live plot restarting) got the veil drawn
    // over its earlier copy on screen, darker with every start.
    effect->setEnabled(false);
    // Moving to another parent does not resize the overlay, so the size is taken again on every
    // show.
    if (parentWidget())
        resize(parentWidget()->size());
    show();
    raise();
    update();
    m_shown = true;
}

// ---------------------------------------------------------------- loading

LoadingOverlay::LoadingOverlay(QWidget* parent) : OverlayWidget(parent, QString())
{
    setBackgroundAlpha(128);
    m_animationTimer = new QTimer(this);
    m_animationTimer->setInterval(500);
    auto* layout = new QHBoxLayout(this);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("LoadingAnimation"));
    m_label->setMinimumSize(300, 300);
    m_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding));
    m_fade = makeFade(&m_effect);
    // The panel stays visible until the fade is over; hiding it earlier would cut the animation
    // off.
    connect(m_fade, &QPropertyAnimation::finished, this, &QWidget::hide);
    connect(m_animationTimer, &QTimer::timeout, this, [this]() { advanceText(); });
    // An explicitly hidden child does not appear when its parent is shown.
    hide();
    // Without this, clicks the panel does not handle would travel on to the parent page.
    setAttribute(Qt::WA_NoMousePropagation);
}

void LoadingOverlay::setMessage(bool visible, const QString& message)
{
    if (message.isEmpty())
        return;
    // showPanel starts the timer for messages as well; this flag keeps advanceText from replacing
    // the message after 500 ms.
    m_defaultTextMode = false;
    m_label->setText(message);
    update();
    if (visible)
        showPanel();
    else
        setOverlayVisible(false);
}

void LoadingOverlay::setOverlayVisible(bool visible)
{
    if (visible) {
        m_defaultTextMode = true;
        m_label->setText(overlayTr(QStringLiteral("$load$")));
        showPanel();
        return;
    }
    m_animationTimer->stop();
    // isVisible() is also false while the parent page is off screen. There is nothing to fade
    // then, but the explicit hide() keeps the panel from returning together with the page.
    if (isVisible()) {
        m_effect->setEnabled(true);
        m_fade->start();
    } else {
        hide();
    }
    setShown(false);
}

void LoadingOverlay::showPanel()
{
    showOverlay(m_fade, m_effect);
    m_animationTimer->start();
}

void LoadingOverlay::advanceText()
{
    if (!m_defaultTextMode)
        return;
    // The index starts at 1 because the first text is already on the label. The ticks therefore
    // show entries 1, 2 and 3, then the index 4 wraps to entry 0. It is not reset on hiding, so a
    // later show continues where the last one stopped.
    if (m_textIndex >= 4)
        m_textIndex = 0;
    m_label->setText(overlayTr(QString::fromLatin1(kOverlayLoadingTexts[m_textIndex])));
    ++m_textIndex;
}

// ---------------------------------------------------------------- question

InfoWarningActionOverlay::InfoWarningActionOverlay(QWidget* parent) : OverlayWidget(parent, QString())
{
    auto* layout = new QVBoxLayout(this);
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    m_label = overlayQuestionLabel(this, "labelInfoWarningActionOverlay");
    layout->addWidget(m_label);
    m_acceptButton = new QPushButton(overlayTr(QStringLiteral("Ok")));
    m_acceptButton->setObjectName(QStringLiteral("btnInfoWarningActionOverlayOK"));
    m_cancelButton = new QPushButton(overlayTr(QStringLiteral("Cancel")));
    m_cancelButton->setObjectName(QStringLiteral("btnInfoWarningActionOverlayCancel"));
    // The button layout is kept in a member because setContent changes its gap later.
    QWidget* row = overlayButtonRow(this, m_acceptButton, m_cancelButton, &m_buttonLayout);
    m_buttonLayout->setObjectName(QStringLiteral("userButtonLayout"));
    layout->addWidget(row);
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    connect(m_acceptButton, &QPushButton::clicked, this, &InfoWarningActionOverlay::onOkButtonClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &InfoWarningActionOverlay::onCancelButtonClicked);
    m_fade = makeFade(&m_effect);
    connect(m_fade, &QPropertyAnimation::finished, this, [this]() {
        hide();
        m_hiding = false;
    });
    setAttribute(Qt::WA_NoMousePropagation);
    hide();
}

void InfoWarningActionOverlay::setOverlayVisible(bool visible, bool withAnimation)
{
    if (visible) {
        // Showing may stop a running fade, whose finished handler then never clears the flag.
        m_hiding = false;
        showOverlay(m_fade, m_effect);
        return;
    }
    // The test uses isShown(), which is cleared when hiding starts: a second hide request during a
    // fade hides the panel at once.
    if (isShown() && withAnimation)
        fadeOut();
    else
        hide();
    setShown(false);
}

void InfoWarningActionOverlay::fadeOut()
{
    m_hiding = true;
    m_effect->setEnabled(true);
    m_fade->start();
}

void InfoWarningActionOverlay::setContent(const QString& additionalInfo, const QString& infoText,
                                          const QString& acceptText, const QString& cancelText)
{
    m_additionalInfo = additionalInfo;
    m_infoText = infoText;
    m_acceptText = acceptText;
    m_cancelText = cancelText;
    m_acceptButton->setVisible(!acceptText.isEmpty());
    m_cancelButton->setVisible(!cancelText.isEmpty());
    // With a single button the gap shrinks from 20 to 0, so that the button sits exactly in the
    // middle.
    const bool both = !acceptText.isEmpty() && !cancelText.isEmpty();
    if (QSpacerItem* between = m_buttonLayout->itemAt(2)->spacerItem())
        between->changeSize(both ? 20 : 0, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    // A spacer's changed size takes effect only after its layout is invalidated.
    m_buttonLayout->invalidate();
    retranslate();
    setOverlayVisible(true, false);
}

void InfoWarningActionOverlay::retranslate()
{
    m_acceptButton->setText(overlayTr(m_acceptText));
    m_cancelButton->setText(overlayTr(m_cancelText));
    m_label->setText(overlayTr(m_infoText));
}

void InfoWarningActionOverlay::onOkButtonClicked()
{
    emit infoWarningAccepted(key(), m_additionalInfo);
}

void InfoWarningActionOverlay::onCancelButtonClicked()
{
    emit infoWarningCanceled(key(), m_additionalInfo);
}

// ---------------------------------------------------------------- choice

MultiSelectOverlay::MultiSelectOverlay(QWidget* parent) : OverlayWidget(parent, QString())
{
    auto* layout = new QVBoxLayout(this);
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    m_label = overlayQuestionLabel(this, "labelMultiSelectOverlay");
    layout->addWidget(m_label);
    m_optionBox = new QGroupBox(this);
    m_optionLayout = new QVBoxLayout(m_optionBox);
    m_optionLayout->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_optionBox);
    m_acceptButton = new QPushButton(overlayTr(QStringLiteral("Ok")));
    m_acceptButton->setObjectName(QStringLiteral("btnMultiSelectOverlayOK"));
    m_cancelButton = new QPushButton(overlayTr(QStringLiteral("Cancel")));
    m_cancelButton->setObjectName(QStringLiteral("btnMultiSelectOverlayCancel"));
    QHBoxLayout* rowLayout = nullptr;
    layout->addWidget(overlayButtonRow(this, m_acceptButton, m_cancelButton, &rowLayout));
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    connect(m_acceptButton, &QPushButton::clicked, this, &MultiSelectOverlay::onOkButtonClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &MultiSelectOverlay::onCancelButtonClicked);
    m_fade = makeFade(&m_effect);
    connect(m_fade, &QPropertyAnimation::finished, this, [this]() {
        hide();
        m_hiding = false;
    });
    setAttribute(Qt::WA_NoMousePropagation);
    hide();
}

void MultiSelectOverlay::setOverlayVisible(bool visible, bool withAnimation)
{
    if (visible) {
        m_hiding = false;
        showOverlay(m_fade, m_effect);
        return;
    }
    if (isShown() && withAnimation)
        fadeOut();
    else
        hide();
    setShown(false);
}

void MultiSelectOverlay::fadeOut()
{
    m_hiding = true;
    m_effect->setEnabled(true);
    m_fade->start();
}

void MultiSelectOverlay::setContent(bool visible, const QString& infoText, const QString& additionalInfo,
                                    const OverlayOptions& options, const QString& acceptText, const QString& cancelText)
{
    m_infoText = infoText;
    m_additionalInfo = additionalInfo;
    m_acceptText = acceptText;
    m_cancelText = cancelText;
    // takeAt only detaches the item, so widget and item are deleted separately. It returns null
    // once the layout is empty, which ends the loop.
    while (QLayoutItem* item = m_optionLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The keys point to the buttons just deleted and must go before retranslate() walks the map.
    m_options.clear();
    m_selectedValue = 0;
    for (int i = 0; i < options.size(); ++i) {
        // Radio buttons with the same parent exclude one another, so no button group is needed.
        auto* button = new QRadioButton(m_optionBox);
        if (i == 0)
            button->setChecked(true);
        // The lambda outlives the options reference and therefore captures a copy of the value.
        const int value = options[i].second;
        connect(button, &QRadioButton::toggled, this, [this, value]() { m_selectedValue = value; });
        button->setText(overlayTr(options[i].first));
        m_optionLayout->addWidget(button);
        m_options.insert(button, options[i]);
    }
    // A button without caption would be an empty box: shown only with one.
    m_acceptButton->setVisible(!acceptText.isEmpty());
    m_cancelButton->setVisible(!cancelText.isEmpty());
    retranslate();
    // With visible false the new content is still stored before the panel fades out.
    if (visible)
        setOverlayVisible(true, false);
    else
        setOverlayVisible(false, true);
}

void MultiSelectOverlay::retranslate()
{
    m_label->setText(overlayTr(m_infoText));
    m_acceptButton->setText(overlayTr(m_acceptText));
    m_cancelButton->setText(overlayTr(m_cancelText));
    // The map is ordered by button address, not by option order; that does not matter, as each
    // text goes to its own button.
    for (auto it = m_options.constBegin(); it != m_options.constEnd(); ++it)
        it.key()->setText(overlayTr(it.value().first));
}

void MultiSelectOverlay::onOkButtonClicked()
{
    emit multiSelectAccepted(key(), m_selectedValue, m_additionalInfo);
}

void MultiSelectOverlay::onCancelButtonClicked()
{
    emit multiSelectCanceled(key(), m_additionalInfo);
}
