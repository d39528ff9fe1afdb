// The tools' own reading of a decimal number, used where the C++ library has
// no std::from_chars for doubles, held to the library's on the same texts.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "tools/aircraft/DecimalText.h"

namespace {

struct TextCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    const char* text;
};

class DecimalText : public ::testing::TestWithParam<TextCase> {};

#if defined(__cpp_lib_to_chars)
// The expected values come from the library, so a new row in kTexts needs just a name and a text.
TEST_P(DecimalText, ReadsAsTheLibrarysFromChars)
{
    const std::string_view text = GetParam().text;
    double want = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), want);
    // from_chars succeeds on a readable prefix: "12ab" gives 12 with end at the 'a'. Reaching the
    // end of the text is therefore required too. "1e400" is consumed whole but fails through ec,
    // as out of range.
    const bool whole = ec == std::errc() && end == text.data() + text.size();
    const std::optional<double> got = zsim::decimalFromTextOwn(text);
    // Must be an ASSERT: the lines below dereference got, which is empty if the two readings
    // disagree.
    ASSERT_EQ(got.has_value(), whole) << '"' << text << '"';
    if (!whole)
        return;
    // A NaN equals nothing, itself included, so EXPECT_EQ would fail even on a correct reading.
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(*got));
        EXPECT_EQ(std::signbit(*got), std::signbit(want));
    } else {
        // Bit for bit: the same rounding, and -0 stays negative.
        EXPECT_EQ(*got, want);
        // Needed besides the comparison above, since -0.0 == 0.0 holds.
        EXPECT_EQ(std::signbit(*got), std::signbit(want));
    }
}
#endif

TEST(DecimalTextClassicLocale, ReadsAPointWhateverTheLocale)
{
    EXPECT_EQ(zsim::decimalFromTextOwn("0.5"), 0.5);
    // The whole text is refused, rather than read as 0 up to the comma.
    EXPECT_EQ(zsim::decimalFromTextOwn("0,5"), std::nullopt);
}

// In rounding_halfway, 9007199254740993 is 2^53 + 1, midway between two doubles; ties go to even,
// giving 9007199254740992.
const TextCase kTexts[] = {
    {"whole", "42"},
    {"negative", "-3"},
    {"negative_zero", "-0"},
    {"fraction", "0.125"},
    {"point_first", ".5"},
    {"point_last", "5."},
    {"point_alone", "."},
    {"minus_alone", "-"},
    {"empty", ""},
    {"exponent", "1.5e3"},
    {"exponent_capital_signed", "2E-2"},
    {"exponent_plus", "2e+2"},
    {"exponent_without_digits", "2e"},
    {"exponent_sign_only", "2e-"},
    {"plus_sign", "+1"},
    {"double_minus", "--1"},
    {"leading_space", " 1"},
    {"trailing_space", "1 "},
    {"comma", "0,5"},
    {"hex", "0x10"},
    {"two_points", "1.2.3"},
    {"letters_after", "12ab"},
    {"inf", "inf"},
    {"infinity_mixed_case", "-InFiNiTy"},
    {"inf_cut_short", "infin"},
    {"nan", "NaN"},
    {"nan_negative", "-nan"},
    {"nan_payload", "nan(0x1f_a)"},
    {"nan_bad_payload", "nan(1-2)"},
    {"too_large", "1e400"},
    {"largest", "1.7976931348623157e308"},
    {"many_digits", "0.1000000000000000055511151231257827021181583404541015625"},
    {"rounding_halfway", "9007199254740993"},
    {"long_zeros", "0000000000000000000000000000001.0000000000000000000000000000"},
};

INSTANTIATE_TEST_SUITE_P(Texts, DecimalText, ::testing::ValuesIn(kTexts),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
