// The values a -26 text names lost, in the forms the program's worker reads
// to move its time grid past them: "complete: N values", "complete: at
// least N values" and "Lost (F frames, N values)". A harness that knows
// what the device sent holds the sum against what is missing.
#pragma once

#include <cstdint>
#include <string>

namespace fuzzsupport {

// The number at text[p] (digits only), p moved past it; -1 when none.
inline int64_t NumberAt(const std::string& text, size_t& p)
{
    int64_t n = 0;
    bool digits = false;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        n = n * 10 + (text[p++] - '0');
        digits = true;
        if (n > (int64_t(1) << 40)) {
            return -1;
        }
    }
    return digits ? n : -1;
}

inline int64_t NamedLostValues(const std::string& text)
{
    int64_t sum = 0;
    const std::string complete = "complete: ";
    for (size_t at = text.find(complete); at != std::string::npos; at = text.find(complete, at + 1)) {
        size_t p = at + complete.size();
        if (text.compare(p, 9, "at least ") == 0) {
            p += 9;
        }
        const int64_t n = NumberAt(text, p);
        if (n >= 0 && text.compare(p, 7, " values") == 0) {
            sum += n;
        }
    }
    const std::string lost = "Lost (";
    for (size_t at = text.find(lost); at != std::string::npos; at = text.find(lost, at + 1)) {
        size_t p = at + lost.size();
        if (NumberAt(text, p) < 0 || text.compare(p, 9, " frames, ") != 0) {
            continue;
        }
        p += 9;
        const int64_t n = NumberAt(text, p);
        if (n >= 0 && text.compare(p, 8, " values)") == 0) {
            sum += n;
        }
    }
    return sum;
}

}  // namespace fuzzsupport
