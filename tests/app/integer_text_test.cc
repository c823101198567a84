#include "app/integer_text.h"

#include <gtest/gtest.h>

namespace corvelle {
namespace {

TEST(IntegerValue, FollowsTheFieldRule) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  const Case cases[] = {
      {"60", 60},          {" 60", 60},        {"   +7", 7},
      {"-5", -5},          {"0", 0},           {"007", 7},
      {"$3C", 60},         {"x3c", 60},        {"X3C", 60},
      {"0x3C", 60},        {"0X3c", 60},       {"-$10", -16},
      {"2147483647", 2147483647},              {"-2147483648", -2147483647 - 1},
      {"$7FFFFFFF", 2147483647},               {"-0x80000000", -2147483647 - 1},
      {"000000000000000000000000000001", 1},
      {"2147483648", std::nullopt},            {"-2147483649", std::nullopt},
      {"$80000000", std::nullopt},             {"$FFFFFFFF", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"60 ", std::nullopt}, {"", std::nullopt},    {" ", std::nullopt},
      {"abc", std::nullopt}, {"-", std::nullopt},   {"+", std::nullopt},
      {"$", std::nullopt},   {"0x", std::nullopt},  {"$G", std::nullopt},
      {"1.5", std::nullopt}, {"1e3", std::nullopt}, {"\t60", std::nullopt},
      {"- 5", std::nullopt}, {"--5", std::nullopt}, {"0x-5", std::nullopt},
      {"12a", std::nullopt}, {"00x10", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(IntegerValue(c.text), c.value);
  }
}

TEST(ValidateInput, EveryNumberMustBeAboveZero) {
  EXPECT_TRUE(ValidateInput("60", "60", "4"));
  EXPECT_TRUE(ValidateInput(" 60", "$3C", "1"));
  for (const char* bad : {"0", "-5", "abc", "", "60 "}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ValidateInput(bad, "60", "4"));
    EXPECT_FALSE(ValidateInput("60", bad, "4"));
    EXPECT_FALSE(ValidateInput("60", "60", bad));
  }
}

}  // namespace
}  // namespace corvelle
