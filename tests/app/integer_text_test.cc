/*
 * Checks the integer-text parsers against case tables. IntegerValue must give exactly each table
 * value. PositiveIntegerValue and ValidateInput must accept only values above 0. IntegerValueIn
 * must keep the same syntax within caller-chosen 64-bit bounds. IntegerRefusalOf must tell why a
 * text gets no value.
 */
#include "app/integer_text.h"

#include <limits>
#include <optional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "app/integer_text_cases.h"

namespace corvelle {
namespace {

using test::IntegerTextCase;
using test::kIntegerTextCases;

TEST(IntegerValue, FollowsTheFieldRule) {
  for (const IntegerTextCase& c : kIntegerTextCases) {
    // The quotes in the trace make leading or trailing blanks visible when a case fails.
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(IntegerValue(c.text), c.value);
  }
}

// Widths, heights and column counts are the values above 0; the window's
// check wants all three.
TEST(PositiveIntegerValue, TakesTheValuesAboveZero) {
  for (const IntegerTextCase& c : kIntegerTextCases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // A text with no value counts as not positive, just like "0" or "-5", which do parse. Either
    // way the expectation is nullopt and a refused ValidateInput.
    const bool positive = c.value && *c.value > 0;
    EXPECT_EQ(PositiveIntegerValue(c.text), positive ? c.value : std::nullopt);
    // The text goes into the first argument and then the third, with the other fields valid, so
    // that one bad field alone must make the check fail.
    EXPECT_EQ(ValidateInput(c.text, "60", "4"), positive);
    EXPECT_EQ(ValidateInput("60", "60", c.text), positive);
  }
}

// The same rule within other bounds, up to the ends of 64 bits.
TEST(IntegerValueIn, KeepsWithinItsBounds) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* text;
    std::int64_t lowest;
    std::int64_t highest;
    std::optional<std::int64_t> value;
  };
  // "-0" reads as 0, so it is refused when lowest is 1 and accepted when lowest is 0.
  // "9223372036854775808" is one past kMost and must be refused rather than wrap.
  const Case cases[] = {
      {"1", 1, 1024, 1},          {"1024", 1, 1024, 1024},      {"$400", 1, 1024, 1024},
      {"0", 1, 1024, std::nullopt}, {"1025", 1, 1024, std::nullopt},
      {"-0", 1, 1024, std::nullopt}, {"-1", 1, 1024, std::nullopt},
      {"-0", 0, 5, 0},            {"-3", -3, -1, -3},           {"-4", -3, -1, std::nullopt},
      {"0", -3, -1, std::nullopt},
      {"9223372036854775807", 1, kMost, kMost},
      {"$7FFFFFFFFFFFFFFF", 1, kMost, kMost},
      {"9223372036854775808", 1, kMost, std::nullopt},
      {"18446744073709551616", 1, kMost, std::nullopt},
      {"-9223372036854775808", kLeast, kMost, kLeast},
      {"-9223372036854775809", kLeast, kMost, std::nullopt},
      {" +0x10", 1, kMost, 16},   {"16 ", 1, kMost, std::nullopt},
  };
  for (const Case& c : cases) {
    // The same text appears with several bounds, so the lower bound is traced as well.
    SCOPED_TRACE(std::string("\"") + c.text + "\" from " + std::to_string(c.lowest));
    EXPECT_EQ(IntegerValueIn(c.text, c.lowest, c.highest), c.value);
  }
}

TEST(ValidateInput, EveryNumberMustBeAboveZero) {
  EXPECT_TRUE(ValidateInput("60", "60", "4"));
  EXPECT_TRUE(ValidateInput(" 60", "$3C", "1"));
  for (const char* bad : {"0", "-5", "abc", "", "60 "}) {
    SCOPED_TRACE(bad);
    // Each bad text is tried in each of the three positions in turn.
    EXPECT_FALSE(ValidateInput(bad, "60", "4"));
    EXPECT_FALSE(ValidateInput("60", bad, "4"));
    EXPECT_FALSE(ValidateInput("60", "60", bad));
  }
}

}  // namespace
}  // namespace corvelle

namespace corvelle {
namespace {

// Why a text is refused: no integer at all, or one on either side of the
// range, however far beyond 64 bits.
TEST(IntegerRefusal, TellsWhyATextHasNoValue) {
  using enum IntegerRefusal;
  // Texts beyond 64 bits are still placed by their sign: the negative one is below range, the
  // positive one above. "$B" is 11, so it is above the range 1 to 10.
  const std::tuple<const char*, std::int64_t, std::int64_t, std::optional<IntegerRefusal>> cases[] =
      {
          {"5", 1, 10, std::nullopt},
          {"abc", 1, 10, kNotAWholeNumber},
          {"", 1, 10, kNotAWholeNumber},
          {"5 ", 1, 10, kNotAWholeNumber},
          {"0", 1, 10, kBelowRange},
          {"-0", 1, 10, kBelowRange},
          {"-5", 1, 10, kBelowRange},
          {"3", 5, 10, kBelowRange},
          {"11", 1, 10, kAboveRange},
          {"$B", 1, 10, kAboveRange},
          {"0", -10, -1, kAboveRange},
          {"-11", -10, -1, kBelowRange},
          {"99999999999999999999999", 1, 10, kAboveRange},
          {"-99999999999999999999999", 1, 10, kBelowRange},
      };
  for (const auto& [text, lowest, highest, refusal] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(IntegerRefusalOf(text, lowest, highest), refusal);
  }
}

}  // namespace
}  // namespace corvelle
