#include "Flankpanes/PageMenuControl/pagemenucontrol.h"

#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Checkable command links with their icon at 30 pixels; without an icon
// the entry keeps the link's own icon size.
QCommandLinkButton* makeMenuLinkButton(QWidget* parent, const char* name, const QIcon& icon, bool withIcon)
{
    auto* button = new QCommandLinkButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    if (withIcon) {
        button->setIcon(icon);
        button->setIconSize(QSize(30, 30));
    }
    button->setCheckable(true);
    return button;
}

}  // namespace

PageMenuControl::PageMenuControl(QWidget* parent) : Flankpane(parent) {}

PageMenuControl::~PageMenuControl() = default;

void PageMenuControl::build(const PageMenuLayout& layout, const QVector<PageMenuRow>& rows)
{
    m_layoutSpec = layout;
    m_rows = rows;
    if (objectName().isEmpty())
        setObjectName(QLatin1String(layout.className));
    resize(layout.initialSize);
    setSizePolicy(QSizePolicy::Preferred, layout.vertical);
    setMinimumSize(290, 0);
    setMaximumSize(290, QWIDGETSIZE_MAX);
    setWindowTitle(QStringLiteral("Form"));

    m_container = new QWidget(this);
    m_container->setObjectName(QStringLiteral("sidebarContainer"));
    if (layout.containerExpanding)
        m_container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_container->setMinimumSize(0, layout.containerMinimumHeight);
    m_layout = new QVBoxLayout(m_container);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    if (layout.spacing >= 0)
        m_layout->setSpacing(layout.spacing);
    m_layout->setSizeConstraint(layout.constraint);
    if (layout.zeroMargins)
        m_layout->setContentsMargins(0, 0, 0, 0);

    // Rows with the same picture share one icon.
    QHash<QString, QIcon> icons;
    int subLayoutCount = 0;
    m_subLayouts.fill(nullptr, rows.size());
    m_lastSubEntry.fill(-1, rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        const PageMenuRow& spec = rows.at(row);
        const QString path = QString::fromLatin1(spec.icon);
        if (spec.icon && !icons.contains(path))
            icons.insert(path, QIcon(path));
        QCommandLinkButton* button = makeMenuLinkButton(m_container, spec.objectName, icons.value(path), spec.icon);
        if (layout.buttonMinimumWidth > 0)
            button->setMinimumWidth(layout.buttonMinimumWidth);
        if (spec.vertical != QSizePolicy::Fixed) {
            QSizePolicy policy(QSizePolicy::Preferred, spec.vertical);
            if (layout.keepHeightForWidth)
                policy.setHeightForWidth(button->sizePolicy().hasHeightForWidth());
            button->setSizePolicy(policy);
        }
        if (spec.minimumHeight > 0)
            button->setMinimumHeight(spec.minimumHeight);
        button->setChecked(spec.checked);

        QVBoxLayout* target = m_layout;
        if (spec.group >= 0 && spec.group < row) {
            QVBoxLayout*& sub = m_subLayouts[spec.group];
            if (!sub) {
                // Sub-entries stand indented under their group.
                sub = new QVBoxLayout();
                sub->setObjectName(QStringLiteral("verticalLayout_%1").arg(2 + subLayoutCount++));
                int top = 0;
                int bottom = 0;
                sub->getContentsMargins(nullptr, &top, nullptr, &bottom);
                sub->setContentsMargins(20, top, 2, bottom);
                m_layout->addLayout(sub);
            }
            target = sub;
        }
        if (spec.alignVCenter)
            target->addWidget(button, 0, Qt::AlignVCenter);
        else
            target->addWidget(button);
        m_buttons.append(button);
        connect(
            button, &QCommandLinkButton::clicked, button, [this, row]() { clickRow(row); }, Qt::DirectConnection);
    }
    if (layout.trailingSpacer) {
        m_spacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Ignored);
        m_layout->addItem(m_spacer);
        if (layout.spacerStretch)
            m_layout->setStretch(m_layout->count() - 1, layout.spacerStretch);
    }
    set_container_widget(m_container);
    for (int row = 0; row < m_rows.size(); ++row) {
        if (isGroup(row))
            setSubEntriesVisible(row, false);
    }
    setTouchClickEnabled(true);
    retranslate();
}

int PageMenuControl::rowOfPage(int page) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).page == page)
            return row;
    }
    return -1;
}

QVBoxLayout* PageMenuControl::subLayout(int groupRow) const
{
    return m_subLayouts.value(groupRow);
}

bool PageMenuControl::isGroup(int row) const
{
    for (const PageMenuRow& spec : m_rows) {
        if (spec.group == row)
            return true;
    }
    return false;
}

// The minimum height jumps so that the layout grows or shrinks in one step.
void PageMenuControl::setSubEntriesVisible(int groupRow, bool visible)
{
    setMinimumHeight(1000);
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).group == groupRow)
            m_buttons.at(row)->setVisible(visible);
    }
    setMinimumHeight(0);
}

void PageMenuControl::clickRow(int row)
{
    for (QCommandLinkButton* button : qAsConst(m_buttons))
        button->setChecked(false);
    if (row < 0 || row >= m_rows.size())
        return;
    if (isGroup(row)) {
        // A group opens on its last sub-entry, at first on its first one.
        setSubEntriesVisible(row, true);
        int sub = m_lastSubEntry.at(row);
        for (int next = row + 1; sub < 0 && next < m_rows.size(); ++next) {
            if (m_rows.at(next).group == row)
                sub = next;
        }
        m_lastSubEntry[row] = sub;
        m_buttons.at(row)->setChecked(true);
        if (sub >= 0) {
            m_buttons.at(sub)->setChecked(true);
            reportPage(m_rows.at(sub).page);
        }
        return;
    }
    const int group = m_rows.at(row).group;
    if (group >= 0) {
        m_buttons.at(group)->setChecked(true);
        m_lastSubEntry[group] = row;
    } else {
        for (int other = 0; other < m_rows.size(); ++other) {
            if (!isGroup(other))
                continue;
            setSubEntriesVisible(other, false);
            m_lastSubEntry[other] = -1;
        }
    }
    if (m_layoutSpec.regrowOnClick) {
        setMinimumHeight(1000);
        m_buttons.at(row)->show();
        setMinimumHeight(0);
    }
    reportAndCheck(row);
}

void PageMenuControl::reportAndCheck(int row)
{
    QCommandLinkButton* button = m_buttons.at(row);
    if (m_layoutSpec.checkBeforeReport)
        button->setChecked(true);
    reportPage(m_rows.at(row).page);
    if (!m_layoutSpec.checkBeforeReport)
        button->setChecked(true);
}

void PageMenuControl::retranslate()
{
    const char* context = m_layoutSpec.className;
    setTitle(QCoreApplication::translate(context, m_layoutSpec.title));
    for (int row = 0; row < m_rows.size(); ++row)
        m_buttons.at(row)->setText(QCoreApplication::translate(context, m_rows.at(row).text));
}
