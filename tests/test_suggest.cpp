// The suggestion helper behind every "did you mean": how many edits lie
// between two words, and which candidate is nearest a mistyped one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/session/Suggest.h"

namespace {

// Checks the word distance against a table, then the choice of a nearest name that builds on such
// distances. Putting in, leaving out or changing a letter costs one edit, and so does swapping two
// neighbours; case costs nothing. The choice takes a limit that is itself still allowed, and gives
// an empty result when no candidate lies within it.
struct DistanceCase {
    const char* name;
    const char* a;
    const char* b;
    std::size_t edits;
};

class EditDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(EditDistance, CountsTheEditsBetweenTwoWordsEitherWay)
{
    const DistanceCase& c = GetParam();
    EXPECT_EQ(zsim::editDistance(c.a, c.b), c.edits);
    // A letter put in one way is a letter left out the other way, so the count must not depend on
    // the order.
    EXPECT_EQ(zsim::editDistance(c.b, c.a), c.edits);
}

// For example, "hcekk" becomes "chekk" by one swap and "check" by one change, which makes 2.
// "live" against "xyz" needs three changes and one removal, which makes 4.
const DistanceCase kDistances[] = {
    {"same_word", "check", "check", 0},
    {"case_ignored", "CHECK", "check", 0},
    {"one_put_in", "chek", "check", 1},
    {"one_changed", "chack", "check", 1},
    {"neighbours_swapped", "chekc", "check", 1},
    {"swap_and_change", "hcekk", "check", 2},
    {"from_nothing", "", "plot", 4},
    {"nothing_alike", "live", "xyz", 4},
    {"a_long_name", "tamrock/doors/tailstairs_open", "tamrock/doors/tailstair_opn", 2},
};

INSTANTIATE_TEST_SUITE_P(Words, EditDistance, ::testing::ValuesIn(kDistances),
                         [](const auto& info) { return std::string(info.param.name); });

const std::vector<std::string> kNames = {"check", "live", "plot", "help"};

TEST(NearestName, IsTheCandidateFewestEditsAway)
{
    EXPECT_EQ(zsim::nearestName("chek", kNames, 2), "check");
    EXPECT_EQ(zsim::nearestName("plto", kNames, 1), "plot");
}

TEST(NearestName, IsTheFirstOfThoseTied)
{
    // "hive" is one edit from "live" and one from "hive2".
    EXPECT_EQ(zsim::nearestName("hive", {"hive2", "live"}, 1), "hive2");
    // The same two names in the other order give the other answer, so the order of the list
    // decides a tie.
    EXPECT_EQ(zsim::nearestName("hive", {"live", "hive2"}, 1), "live");
}

// A tie is no suggestion where the first of it would be a guess.
TEST(OnlyNearestName, IsNoneWhenAnotherIsAsNear)
{
    const std::vector<std::string> keys = {"F2", "F5", "F15", "F24", "RETURN", "ESCAPE"};
    EXPECT_FALSE(zsim::onlyNearestName("F25", keys, 1));
    EXPECT_FALSE(zsim::onlyNearestName("hive", {"hive2", "live"}, 1));
    EXPECT_EQ(zsim::onlyNearestName("RETRUN", keys, 2), "RETURN");
    EXPECT_EQ(zsim::onlyNearestName("F", keys, 1), std::nullopt);
    EXPECT_FALSE(zsim::onlyNearestName("ESC", keys, 2));
}

TEST(NearestName, IsNoneBeyondTheLimitOrWithNoCandidates)
{
    EXPECT_FALSE(zsim::nearestName("xyzzy", kNames, 2));
    EXPECT_FALSE(zsim::nearestName("chk", kNames, 1));
    EXPECT_FALSE(zsim::nearestName("check", {}, 5));
    // Long words, two edits apart and three.
    EXPECT_EQ(zsim::nearestName("TAILSTAIRSTRANSITIME", {"TAILSTAIRSTRANSITTIME"}, 2),
              "TAILSTAIRSTRANSITTIME");
    EXPECT_EQ(zsim::nearestName("TAILSTAIRSTRANSITTIMEQQ", {"TAILSTAIRSTRANSITTIME"}, 2),
              "TAILSTAIRSTRANSITTIME");
    EXPECT_FALSE(zsim::nearestName("TAILSTAIRSXRANSITTIMEQQ", {"TAILSTAIRSTRANSITTIME"}, 2));
    EXPECT_FALSE(zsim::nearestName("IATLSTAIRSTRANSITTIMEQ", {"TAILSTAIRSTRANSITTIME"}, 1));
}

// The one rule every caller takes its reach from.
struct ReachCase {
    const char* name;
    const char* word;
    const char* prefix;  // none: a name typed whole
    std::size_t edits;
};

class SlipEdits : public ::testing::TestWithParam<ReachCase> {};

TEST_P(SlipEdits, AreOneInAShortNameTwoInALongerHalfAfterAPrefix)
{
    const ReachCase& c = GetParam();
    EXPECT_EQ(c.prefix ? zsim::slipEdits(c.word, c.prefix) : zsim::slipEdits(c.word), c.edits);
}

const ReachCase kReaches[] = {
    {"empty", "", nullptr, 1},
    {"four_characters", "plot", nullptr, 1},
    {"five_characters", "check", nullptr, 2},
    {"a_setup_key", "TAILSTAIRSTRANSITTIME", nullptr, 2},
    {"half_the_tail", "tamrock/doors/tailstairs_transit", "tamrock/doors/", 9},
    {"three_at_least", "tamrock/doors/tail", "tamrock/doors/", 3},
    {"shorter_than_the_prefix", "tamrock", "tamrock/doors/", 3},
};

INSTANTIATE_TEST_SUITE_P(Names, SlipEdits, ::testing::ValuesIn(kReaches),
                         [](const auto& info) { return std::string(info.param.name); });

// The subcommands' reach is each name's own: a short word may be two
// edits from a long name, a long word only one from a short name.
TEST(NearestName, TakesEachCandidatesOwnReachWhenGivenOne)
{
    auto ownReach = [](const std::string& name) { return zsim::slipEdits(name); };
    EXPECT_EQ(zsim::nearestName("chk", kNames, ownReach), "check");
    EXPECT_EQ(zsim::nearestName("lives", kNames, ownReach), "live");
    EXPECT_FALSE(zsim::nearestName("helpme", kNames, ownReach));
    EXPECT_FALSE(zsim::nearestName("chk", kNames, zsim::slipEdits("chk")));
}

}  // namespace
