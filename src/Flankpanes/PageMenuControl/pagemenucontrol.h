// PageMenuControl: the menu sidebar of a settings page, built from the
// page's list of rows: one checkable command link per row, reporting the
// row's page when clicked. A row may belong to a group row: its sub-entries
// show while the group is open, and the group reopens on its last one.
// The families' sidebars derive from it, declare their rows and report the
// page under their own enum.
//
// GUI thread only.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include <QLayout>
#include <QSize>
#include <QSizePolicy>
#include <QVector>

class QCommandLinkButton;
class QSpacerItem;
class QVBoxLayout;

struct PageMenuRow {
    const char* objectName = nullptr;
    // Source text in the menu's translation context.
    const char* text = nullptr;
    // Resource path; a row without icon keeps the link's own icon size.
    const char* icon = nullptr;
    // What the menu reports for the row.
    int page = 0;
    // The row of its group entry, -1 for a top-level entry.
    int group = -1;
    // Fixed keeps the link's own size policy.
    QSizePolicy::Policy vertical = QSizePolicy::Fixed;
    int minimumHeight = 0;
    bool alignVCenter = false;
    bool checked = false;
};

struct PageMenuLayout {
    // The sidebar's object name and the texts' translation context.
    const char* className = nullptr;
    const char* title = nullptr;
    QSize initialSize;
    QSizePolicy::Policy vertical = QSizePolicy::Maximum;
    int containerMinimumHeight = 0;
    bool containerExpanding = false;
    // Below 0: the style's.
    int spacing = -1;
    QLayout::SizeConstraint constraint = QLayout::SetDefaultConstraint;
    bool zeroMargins = false;
    bool trailingSpacer = true;
    int spacerStretch = 0;
    // 0 keeps the link's own minimum width.
    int buttonMinimumWidth = 0;
    // A row's own size policy keeps the link's height-for-width.
    bool keepHeightForWidth = false;
    // The clicked entry is checked before its page is reported; otherwise
    // receivers see no entry checked.
    bool checkBeforeReport = false;
    // The sidebar grows for a moment so the frame lays the entries out again.
    bool regrowOnClick = false;
};

class PageMenuControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    explicit PageMenuControl(QWidget* parent = nullptr);
    ~PageMenuControl() override;

    int rowCount() const { return m_buttons.size(); }
    QCommandLinkButton* button(int row) const { return m_buttons.value(row); }
    // The first row reporting the page, -1 without one.
    int rowOfPage(int page) const;
    // As if the user had clicked the row; outside the rows every entry is
    // unchecked and nothing reported.
    void clickRow(int row);
    void setSubEntriesVisible(int groupRow, bool visible);

    QWidget* sidebarContainer() const { return m_container; }
    QVBoxLayout* mainLayout() const { return m_layout; }
    // The layout of the group's sub-entries, null without any.
    QVBoxLayout* subLayout(int groupRow) const;
    QSpacerItem* spacer() const { return m_spacer; }

    void retranslate() override;

protected:
    // Called once by the deriving sidebar's constructor, after its
    // resources are registered.
    void build(const PageMenuLayout& layout, const QVector<PageMenuRow>& rows);
    virtual void reportPage(int page) = 0;

private:
    bool isGroup(int row) const;
    void reportAndCheck(int row);

    PageMenuLayout m_layoutSpec;
    QVector<PageMenuRow> m_rows;
    QVector<QCommandLinkButton*> m_buttons;
    QVector<QVBoxLayout*> m_subLayouts;
    // Per group row: the sub-entry it reopens on, -1 for its first.
    QVector<int> m_lastSubEntry;
    QWidget* m_container = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QSpacerItem* m_spacer = nullptr;
};
