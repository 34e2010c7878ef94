// The price logic: MiB and thousands, the charge text, and the two price files read from
// a sandboxed data folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "prices/PriceLogic.h"
#include "tests/TestSandbox.h"
#include "viewer/MonthUsage.h"

namespace Velunor::Quillon::Ui {
namespace {

using platform::DateTime;

// 2^20 bytes.
constexpr std::uint64_t kMiB = 1048576;
constexpr std::uint32_t kLargest32 = std::numeric_limits<std::uint32_t>::max();

// A complete month (so no projection) that used the given bytes.
CMonthUsage CompleteMonth(std::uint64_t bytes) {
  CMonthUsage month;
  month.Init(DateTime(2016, 1, 1), DateTime(2015, 6, 1), DateTime(2016, 3, 20));
  month.SetDay(1, bytes, 0, 0);
  return month;
}

// Rounds up to whole MiB: kMiB + 1 bytes is 2 MiB; 1572864000 is exactly 1500 MiB, and 524287999
// bytes more is one byte short of 2000 MiB, which rounds up to 2000.
TEST(PriceLogicTest, BytesToMiBRoundsUp) {
  struct Case {
    std::uint64_t bytes;
    std::uint32_t mebibytes;
  };
  const Case cases[] = {
      {0, 0},
      {1, 1},
      {kMiB, 1},
      {kMiB + 1, 2},
      {1572864000, 1500},
      {1572864000 + 524287999, 2000},
      {4294967295ULL * kMiB, kLargest32},
      // Beyond 32 bits of MiB the count stops at the top rather than keeping low bits.
      {4294967296ULL * kMiB + 1, kLargest32},
      {std::numeric_limits<std::uint64_t>::max(), kLargest32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CPriceLogic::BytesToMiB(c.bytes), c.mebibytes) << c.bytes;
  }
}

// Commas every three digits from the right, with inner groups kept at three digits, so 1000005
// gives 1,000,005.
TEST(PriceLogicTest, ThousandsGrouping) {
  struct Case {
    std::uint32_t number;
    const wchar_t* text;
  };
  const Case cases[] = {{0, L"0"},           {999, L"999"},           {1000, L"1,000"},
                        {12345, L"12,345"},  {1000005, L"1,000,005"}, {1234567, L"1,234,567"},
                        {kLargest32, L"4,294,967,295"}};
  for (const Case& c : cases) {
    EXPECT_EQ(CPriceLogic::GroupThousands(c.number), c.text) << c.number;
  }
}

class PriceFilesTest : public corvane_test::SandboxedTest {
 protected:
  // Copies a file of the fixtures folder into the sandbox's data folder under the name the price
  // logic reads.
  void CopyFixture(const std::string& fixture, const std::string& name) const {
    sandbox.CopyToData(boost::filesystem::path(PRICES_FIXTURES) / fixture, name);
  }

  // An ASSERT in this void helper ends only the helper; the caller goes on, and a failed load
  // shows in its later checks.
  void LoadFixtures(CPriceLogic& price) {
    CopyFixture("lineselect_ab.xml", "lineselect.xml");
    CopyFixture("lineprice_rules.xml", "lineprice.xml");
    ASSERT_EQ(price.LoadLineSelect(), 1);
    ASSERT_EQ(price.LoadLinePrice(), 1);
  }
};

TEST_F(PriceFilesTest, EntriesAndZonesFollowTheReaderRules) {
  CPriceLogic price;
  LoadFixtures(price);
  EXPECT_EQ(price.GetSelectedLineName(), L"AB");
  const auto& lines = price.GetLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]->GetLineId(), L"sorane-ab");
  EXPECT_EQ(lines[1]->GetLineId(), L"empty-id");
  EXPECT_EQ(lines[2]->GetLineId(), L"sorane-ab-second");
  // Selection goes by name, so every entry carrying the selected name is marked, not only the
  // first.
  EXPECT_EQ(lines[0]->IsSelected(), 1);
  EXPECT_EQ(lines[1]->IsSelected(), 0);
  EXPECT_EQ(lines[2]->IsSelected(), 1) << "a second entry of the selected name is marked too";
  // An entry without descriptions or zones is kept and answers empty text.
  EXPECT_EQ(lines[1]->GetDescription(0), L"");
  EXPECT_EQ(lines[1]->GetDescription(1), L"");
  EXPECT_TRUE(lines[1]->GetZones().empty());

  // Zones without index, with index "x" or "-1", without slope or with slope "inf" are
  // gone; the others keep file order.
  const auto& zones = lines[0]->GetZones();
  ASSERT_EQ(zones.size(), 4u);
  const std::uint32_t indexes[] = {0, 1, 2, 3};
  const int kinds[] = {CPriceZone::kRangedZone, CPriceZone::kRangedZone, CPriceZone::kOpenEndedZone,
                       CPriceZone::kInactiveZone};
  for (std::size_t i = 0; i < zones.size(); ++i) {
    EXPECT_EQ(zones[i]->GetIndex(), indexes[i]) << i;
    EXPECT_EQ(zones[i]->GetKind(), kinds[i]) << i;
  }
  EXPECT_EQ(zones[1]->GetSlope(), 31.5f);
  EXPECT_EQ(zones[2]->GetTrafficUnit(), 1u) << "trafficunit 0 is stored as 1";

  // For this line index 7 answers like index 1.
  EXPECT_EQ(price.GetSelectedDescription(0), L"ソラネ");
  EXPECT_EQ(price.GetSelectedDescription(1), L"metered plan");
  EXPECT_EQ(price.GetSelectedDescription(7), L"metered plan");
}

// The price files the install places: both plans price as their zones say.
TEST_F(PriceFilesTest, TheInstalledLinesAndTheirPrices) {
  // Puts the default price files in the sandbox's data folder, as the reckoner tests do.
  sandbox.InstallDefaultPriceFiles();
  CPriceLogic price;
  ASSERT_EQ(price.LoadLineSelect(), 1);
  ASSERT_EQ(price.LoadLinePrice(), 1);
  ASSERT_EQ(price.GetLines().size(), 2u);
  EXPECT_EQ(price.GetSelectedLineName(), L"ソラネ　");
  EXPECT_EQ(price.GetLines()[0]->GetLineId(), L"sorane");
  EXPECT_EQ(price.GetLines()[1]->GetLineId(), L"sorane-plus");
  struct Case {
    std::size_t line;
    std::uint32_t mebibytes;
    std::uint32_t value;
    float price;
  };
  const Case cases[] = {
      {0, 0, 0, 2480},       {0, 300, 300, 2480},    {0, 301, 310, 2730},     {0, 1495, 1500, 32480},
      {0, 1500, 1500, 32480}, {0, 1501, 1501, 32480}, {0, 90000, 90000, 32480}, {1, 0, 0, 3980},
      {1, 50, 50, 3980},     {1, 51, 51, 5980},      {1, 90000, 90000, 5980},
  };
  for (const Case& c : cases) {
    // Sentinels that Evaluate overwrites in every case.
    float charge = -1;
    std::uint32_t value = 12345;
    price.GetLines()[c.line]->Evaluate(c.mebibytes, charge, value);
    EXPECT_EQ(value, c.value) << "line " << c.line << ", " << c.mebibytes << " MiB";
    EXPECT_EQ(charge, c.price) << "line " << c.line << ", " << c.mebibytes << " MiB";
  }
}

TEST_F(PriceFilesTest, EstimatedChargeOfTheSelectedLine) {
  CPriceLogic price;
  LoadFixtures(price);
  struct Case {
    std::uint64_t bytes;
    const wchar_t* text;
  };
  // Priced by the selected line AB of the fixtures and shown with thousands grouping.
  const Case cases[] = {
      {0, L"2,900"},
      {200 * kMiB, L"2,900"},
      {200 * kMiB + 1, L"3,215"},  // 201 MiB, rounded to 210: 31.5 x 10 + 2900
      {1195 * kMiB, L"34,400"},    // rounded to 1200, still the second zone
      {1201 * kMiB, L"34,400"},
      {100000 * kMiB, L"34,400"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(price.GetEstimatedChargeText(CompleteMonth(c.bytes)), c.text) << c.bytes;
  }

  // Used plus projected: 1500 MiB in 21 of 28 days project to 2000 MiB.
  CMonthUsage month;
  month.Init(DateTime(2015, 2, 1), DateTime(2015, 2, 1), DateTime(2015, 2, 21, 18, 0, 0));
  month.SetDay(3, 1572864000, 0, 0);
  // The charge covers used plus projected bytes: 1572864000 + 524287999 = 2097151999, one byte
  // under 2000 MiB, which rounds up to 2000 and prices like every amount past 1200 MiB, 34,400.
  EXPECT_EQ(month.GetProjectedRest(), 524287999u);
  EXPECT_EQ(price.GetEstimatedChargeText(month), L"34,400");
}

// A selected name matching no entry still loads and is kept, but with no selected line there is no
// charge and no description.
TEST_F(PriceFilesTest, NoSelectedLineChargesNothing) {
  CopyFixture("lineprice_rules.xml", "lineprice.xml");
  sandbox.WriteData("lineselect.xml", "<s><lineselect name=\"Nobody\"/></s>");
  CPriceLogic price;
  EXPECT_EQ(price.LoadLineSelect(), 1);
  EXPECT_EQ(price.LoadLinePrice(), 1);
  EXPECT_EQ(price.GetLines().size(), 3u);
  EXPECT_EQ(price.GetEstimatedChargeText(CompleteMonth(500 * kMiB)), L"0");
  EXPECT_EQ(price.GetSelectedDescription(0), L"");
  EXPECT_EQ(price.GetSelectedDescription(1), L"");
  EXPECT_EQ(price.GetSelectedLineName(), L"Nobody");
}

// Each case first loads "previous", so a failed reload shows both its result 0 and that the
// earlier name stays; the first attribute of lineselect is taken whatever it is called.
TEST_F(PriceFilesTest, LineSelectionFile) {
  struct Case {
    const char* name;
    const char* bytes;  // null: no file
    int result;
    const wchar_t* lineName;
  };
  const Case cases[] = {
      {"name attribute", "<s><lineselect name=\"AB\"/></s>", 1, L"AB"},
      {"first attribute whatever its name", "<s><lineselect id=\"CD\" name=\"EF\"/></s>", 1, L"CD"},
      {"UTF-8 value", "<s><lineselect name=\"ソラネ\"/></s>", 1, L"ソラネ"},
      {"one character is enough here", "<s><lineselect name=\"G\"/></s>", 1, L"G"},
      {"empty value", "<s><lineselect name=\"\"/></s>", 0, L"previous"},
      {"no attribute", "<s><lineselect/></s>", 0, L"previous"},
      {"no lineselect child", "<s><other name=\"AB\"/></s>", 0, L"previous"},
      {"not XML", "lineselect name=AB", 0, L"previous"},
      {"no file", nullptr, 0, L"previous"},
  };
  for (const Case& c : cases) {
    CPriceLogic price;
    sandbox.WriteData("lineselect.xml", "<s><lineselect name=\"previous\"/></s>");
    ASSERT_EQ(price.LoadLineSelect(), 1);
    if (c.bytes != nullptr) {
      sandbox.WriteData("lineselect.xml", c.bytes);
    } else {
      // Without the file the reload fails like the unreadable cases.
      boost::filesystem::remove(sandbox.DataFolder() / "lineselect.xml");
    }
    EXPECT_EQ(price.LoadLineSelect(), c.result) << c.name;
    EXPECT_EQ(price.GetSelectedLineName(), c.lineName) << c.name;
  }
}

// deep opens 200000 elements and closes none. Each case starts from loaded fixtures, so the checks
// show that a failed or empty load drops the earlier lines and the charge falls to 0; an empty
// price_logic loads with result 1 yet leaves no lines.
TEST_F(PriceFilesTest, UnusablePriceFilesLeaveNoLines) {
  std::string deep = "<p><price_logic>";
  for (int i = 0; i < 200000; ++i) deep += "<lineselect name=\"AB\">";
  struct Case {
    const char* name;
    std::string bytes;
    bool present;
    int result;
  };
  const Case cases[] = {
      {"no file", "", false, 0},
      {"empty file", "", true, 0},
      {"not XML", "price_logic", true, 0},
      {"no price_logic", "<p><lineselect name=\"AB\"/></p>", true, 0},
      {"price_logic below another element", "<p><x><price_logic/></x></p>", true, 0},
      {"elements nested 200000 deep", deep, true, 0},
      {"empty price_logic", "<p><price_logic/></p>", true, 1},
  };
  for (const Case& c : cases) {
    CPriceLogic price;
    LoadFixtures(price);
    // Precondition: the fixtures gave lines, so an empty list below comes from this load.
    ASSERT_FALSE(price.GetLines().empty());
    if (c.present) {
      sandbox.WriteData("lineprice.xml", c.bytes);
    } else {
      boost::filesystem::remove(sandbox.DataFolder() / "lineprice.xml");
    }
    EXPECT_EQ(price.LoadLinePrice(), c.result) << c.name;
    EXPECT_TRUE(price.GetLines().empty()) << c.name;
    EXPECT_EQ(price.GetEstimatedChargeText(CompleteMonth(500 * kMiB)), L"0") << c.name;
  }
}

}  // namespace
}  // namespace Velunor::Quillon::Ui
