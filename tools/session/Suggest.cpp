#include "tools/session/Suggest.h"

#include <algorithm>
#include <cctype>

namespace zsim {

namespace {

// The edits between two words, or any number above `most` once that many
// cannot be reached: a setup file of a mebibyte asks this of every line,
// against every key. Only the cells within `most` + 1 of the diagonal are
// worked out (a cell further off is that many edits at least); the rest
// stand at `most` + 2.
std::size_t editsWithin(const std::string& word, const std::string& other, std::size_t most)
{
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string a = lower(word), b = lower(other);
    const std::size_t n = a.size(), m = b.size();
    if ((n > m ? n - m : m - n) > most)
        return most + 1;
    const std::size_t band = most + 1, beyond = most + 2;
    // Three rows of the table: a swap looks two rows back.
    std::vector<std::size_t> before(m + 1, beyond), last(m + 1, beyond), row(m + 1, beyond);
    for (std::size_t j = 0; j <= m && j <= band; ++j)
        last[j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        const std::size_t lo = i > band ? i - band : 1, hi = std::min(m, i + band);
        row[lo - 1] = lo == 1 ? std::min(i, beyond) : beyond;
        std::size_t least = row[lo - 1];
        for (std::size_t j = lo; j <= hi; ++j) {
            std::size_t d = std::min(last[j], row[j - 1]) + 1;
            d = std::min(d, last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1));
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d = std::min(d, before[j - 2] + 1);
            row[j] = std::min(d, beyond);
            least = std::min(least, row[j]);
        }
        if (hi < m)
            row[hi + 1] = beyond;
        // Every later row is at least the least of this one, less a swap.
        if (least > most + 1)
            return most + 1;
        std::swap(before, last);
        std::swap(last, row);
    }
    return std::min(last[m], most + 1);
}

}  // namespace

std::size_t editDistance(const std::string& a, const std::string& b)
{
    return editsWithin(a, b, std::max(a.size(), b.size()));
}

std::size_t slipEdits(const std::string& name)
{
    return name.size() <= 4 ? 1 : 2;
}

std::size_t slipEdits(const std::string& name, const std::string& prefix)
{
    const std::size_t tail = name.size() > prefix.size() ? name.size() - prefix.size() : 0;
    return std::max<std::size_t>(3, tail / 2);
}

std::optional<std::string> nearestName(const std::string& word, const std::vector<std::string>& candidates,
                                       std::size_t most)
{
    return nearestName(word, candidates, [most](const std::string&) { return most; });
}

std::optional<std::string> nearestName(const std::string& word, const std::vector<std::string>& candidates,
                                       const std::function<std::size_t(const std::string&)>& most)
{
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const std::string& c : candidates) {
        const std::size_t reach = most(c);
        // Words whose lengths differ by more than the reach are further apart.
        if ((word.size() > c.size() ? word.size() - c.size() : c.size() - word.size()) > reach)
            continue;
        const std::size_t d = editsWithin(word, c, reach);
        if (d <= reach && (!best || d < bestDistance)) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

std::optional<std::string> onlyNearestName(const std::string& word,
                                           const std::vector<std::string>& candidates, std::size_t most)
{
    const std::optional<std::string> best = nearestName(word, candidates, most);
    if (!best)
        return best;
    const std::size_t distance = editsWithin(word, *best, most);
    for (const std::string& c : candidates)
        if (c != *best &&
            (word.size() > c.size() ? word.size() - c.size() : c.size() - word.size()) <= distance &&
            editsWithin(word, c, distance) == distance)
            return std::nullopt;
    return best;
}

}  // namespace zsim
