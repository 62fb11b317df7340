// What the BKT page's form needs before it is built; its generated header
// includes this: the page's icons (a static library's resources register
// only when asked for) and a stand-in for the summaries' font.
#pragma once

namespace bktform {
bool prepare();
}  // namespace bktform

// Every file that builds the form has them ready before it runs.
[[maybe_unused]] static const bool bktFormPrepared = bktform::prepare();
