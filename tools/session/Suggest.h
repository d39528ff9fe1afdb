// The name a mistyped word was most likely meant to be: the command line's
// subcommands, the check's dataref and command names, and the setup file's
// key names and modifier names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zsim {

// Edits (a character put in, left out, changed, or two neighbours swapped)
// that turn one word into the other, ignoring case.
std::size_t editDistance(const std::string& a, const std::string& b);

// The candidate fewest edits from `word`, the first of those tied; none
// when there are no candidates or the nearest is more than `most` away.
std::optional<std::string> nearestName(const std::string& word, const std::vector<std::string>& candidates,
                                       std::size_t most);

// As nearestName, but none when another candidate is as near: among short
// names ("F25" is one edit from F2, F5, F15 and F20 to F24) the first of a
// tie is no better a guess than the others.
std::optional<std::string> onlyNearestName(const std::string& word,
                                           const std::vector<std::string>& candidates, std::size_t most);

}  // namespace zsim
