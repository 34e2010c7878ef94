// Price numbers: the text forms lineprice.xml may hold and the truncation of a price.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "prices/PriceNumbers.h"

namespace Velunor::Quillon::Ui {
namespace {

constexpr std::uint32_t kLargest32 = std::numeric_limits<std::uint32_t>::max();

// ASCII decimal digits only, leading zeros allowed; no spaces, fraction, hex or digits of other
// scripts. Unsigned takes no sign and goes up to 4294967295; signed takes one + or - and stops at
// 2147483647.
TEST(PriceNumbersTest, TextForms) {
  struct Case {
    const wchar_t* text;
    bool unsignedOk;
    std::uint32_t unsignedValue;
    bool signedOk;
    int signedValue;
  };
  const Case cases[] = {
      {L"0", true, 0, true, 0},
      {L"007", true, 7, true, 7},
      {L"4294967295", true, kLargest32, false, 0},
      {L"4294967296", false, 0, false, 0},
      {L"2147483647", true, 2147483647u, true, 2147483647},
      {L"-1", false, 0, true, -1},
      {L"+2", false, 0, true, 2},
      {L"+-2", false, 0, false, 0},
      {L"", false, 0, false, 0},
      {L" 5", false, 0, false, 0},
      {L"5 ", false, 0, false, 0},
      {L"2.0", false, 0, false, 0},
      {L"0x10", false, 0, false, 0},
      {L"\x0665", false, 0, false, 0},  // a digit of another script
  };
  for (const Case& c : cases) {
    // 99 before each call; the value is checked only where the parse succeeds.
    std::uint32_t u = 99;
    int s = 99;
    EXPECT_EQ(ParsePriceUnsigned(c.text, u), c.unsignedOk) << '"' << std::string(c.text, c.text + wcslen(c.text)) << '"';
    if (c.unsignedOk) {
      EXPECT_EQ(u, c.unsignedValue);
    }
    EXPECT_EQ(ParsePriceSigned(c.text, s), c.signedOk) << '"' << std::string(c.text, c.text + wcslen(c.text)) << '"';
    if (c.signedOk) {
      EXPECT_EQ(s, c.signedValue);
    }
  }

  struct FloatCase {
    const wchar_t* text;
    bool ok;
    float value;
  };
  // Only finite values in float range: inf, nan and 1e99 fail, as do a comma for the point, empty
  // text and trailing characters.
  const FloatCase floats[] = {
      {L"31.5", true, 31.5f}, {L"0", true, 0.0f},      {L"-1.25", true, -1.25f},
      {L"+2", true, 2.0f},    {L"1e2", true, 100.0f},   {L"0.1", true, 0.1f},
      {L"inf", false, 0},     {L"nan", false, 0},       {L"1e99", false, 0},
      {L"31,5", false, 0},    {L"", false, 0},          {L"1.5x", false, 0},
  };
  for (const FloatCase& c : floats) {
    float value = -7.0f;
    EXPECT_EQ(ParsePriceFloat(c.text, value), c.ok) << std::string(c.text, c.text + wcslen(c.text));
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// Truncates toward zero; negatives and NaN give 0, and 2^32 and above give 4294967295. 4294967040
// is the largest float below 2^32, so it converts exactly.
TEST(PriceNumbersTest, PriceTruncation) {
  struct Case {
    float price;
    std::uint32_t truncated;
  };
  const Case cases[] = {
      {12345.9f, 12345},   {0.0f, 0},           {0.99f, 0},          {-0.5f, 0},
      {-3000.0f, 0},       {std::nanf(""), 0},  {4294967040.0f, 4294967040u},
      {4294967296.0f, kLargest32},              {1e30f, kLargest32},
      {std::numeric_limits<float>::infinity(), kLargest32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TruncatePrice(c.price), c.truncated) << c.price;
  }
}

}  // namespace
}  // namespace Velunor::Quillon::Ui
