// The rule of integer texts as a table: the value that the window's fields
// and every number option of corvelle-cli read from each text, or none.
#pragma once

#include <cstdint>
#include <optional>

namespace corvelle::test {

struct IntegerTextCase {
  const char* text;
  std::optional<std::int32_t> value;
};

inline const IntegerTextCase kIntegerTextCases[] = {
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

}  // namespace corvelle::test
