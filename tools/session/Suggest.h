// The name a mistyped word was most likely meant to be: the command line's
// subcommands, the check's dataref and command names, and the setup file's
// key names and modifier names. One search for all of them, its reach
// chosen by each caller through one rule, slipEdits.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zsim {

// Edits (a character put in, left out, changed, or two neighbours swapped)
// that turn one word into the other, ignoring case.
std::size_t editDistance(const std::string& a, const std::string& b);

// How many edits a slip of `name` may hold, the rule every suggestion's
// reach is chosen by: one in a name of up to four characters, two in a
// longer one. In a name under a prefix its candidates share
// ("tamrock/doors/", `prefix`) only what follows the prefix is weighed:
// half of that may be slips, and three at least.
std::size_t slipEdits(const std::string& name);
std::size_t slipEdits(const std::string& name, const std::string& prefix);

// The candidate fewest edits from `word`, the first of those tied; none
// when there are no candidates or the nearest is more than `most` away
// (slipEdits of the word, as a rule).
std::optional<std::string> nearestName(const std::string& word, const std::vector<std::string>& candidates,
                                       std::size_t most);
// As nearestName, with a reach of each candidate's own, `most(candidate)`:
// slipEdits of each name, where the names are short and the words typed
// may be long (the subcommands).
std::optional<std::string> nearestName(const std::string& word, const std::vector<std::string>& candidates,
                                       const std::function<std::size_t(const std::string&)>& most);

// As nearestName, but none when another candidate is as near: among short
// names ("F25" is one edit from F2, F5, F15 and F20 to F24) the first of a
// tie is no better a guess than the others.
std::optional<std::string> onlyNearestName(const std::string& word,
                                           const std::vector<std::string>& candidates, std::size_t most);

}  // namespace zsim
