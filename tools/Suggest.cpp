/*
 * Finds the candidate name closest to a mistyped word, by an edit distance that ignores case. One
 * search settles ties by list order, while the stricter one builds on it and gives up on a tie.
 */
#include "tools/Suggest.h"

#include <algorithm>
#include <cctype>

namespace zsim {

std::size_t editDistance(const std::string& a, const std::string& b)
{
    auto same = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    };
    // d[i][j] is the distance between the first i characters of a and the first j of b; the first
    // row and column are pure insertions or deletions.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
            // Two swapped neighbours count as one edit: "form" and "from" are 1 apart, not 2.
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

std::optional<std::string> nearestName(const std::string& word, const std::vector<std::string>& candidates,
                                       std::size_t most)
{
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const std::string& c : candidates) {
        const std::size_t d = editDistance(word, c);
        // Strictly less, so the earliest of equally near candidates stays.
        if (d <= most && (!best || d < bestDistance)) {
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
    const std::size_t distance = editDistance(word, *best);
    // Comparing by value lets the best name appear twice in the list without counting as its own
    // rival.
    for (const std::string& c : candidates)
        if (c != *best && editDistance(word, c) == distance)
            return std::nullopt;
    return best;
}

}  // namespace zsim
