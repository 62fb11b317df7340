// What the BKT page's form needs beyond its .ui file; its generated header
// includes this.
#pragma once

#include <QTextBrowser>

namespace bktform {
bool registerResources();
}  // namespace bktform

// The page's icons are resources of a static library, which register only
// when asked for: every file that builds the form has them ready.
[[maybe_unused]] static const bool bktFormResourcesRegistered = bktform::registerResources();

// The summaries' text view. Its font (also named in the summaries' HTML) is
// a Windows one: where it is missing, the system's fixed font stands in for
// it, so the summaries' columns line up.
class BKTSummaryBrowser : public QTextBrowser {
public:
    explicit BKTSummaryBrowser(QWidget* parent = nullptr);
};
