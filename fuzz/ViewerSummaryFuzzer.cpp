// Any bytes as summarydata.xml: the viewer's reader must keep what passes its checks and
// drop the rest without failing, and every month it then shows must stay consistent.
#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "collector/SummaryFileFormat.h"
#include "platform/core/Clock.h"
#include "viewer/MonthUsage.h"
#include "prices/LineFilePaths.h"
#include "prices/PriceLogic.h"
#include "viewer/SummaryData.h"
#include "prices/XmlReading.h"

namespace {

using namespace Velunor::Quillon::Ui;

// A fixed price table for the line named AB with two zones, one from 0 to 200 and one from 200 on,
// so every month shown below is priced against real zones whatever the input holds.
const char kPrices[] =
    "<p><price_logic><lineselect name=\"AB\"><description1>a</description1>"
    "<description2>b</description2><line_id>ab</line_id><zonecnt>1</zonecnt>"
    "<zone index=\"0\"><trafficunit>1</trafficunit><trafficmin>0</trafficmin><trafficmax>200</trafficmax>"
    "<slope>0</slope><constprice>2900</constprice></zone>"
    "<zone index=\"1\"><trafficunit>10</trafficunit><trafficmin>200</trafficmin><trafficmax>0</trafficmax>"
    "<slope>31.5</slope><constprice>2900</constprice></zone></lineselect></price_logic></p>";

// Built once on first use and never freed, so the same price logic serves every input; the clock
// is pinned first so that every run computes months and charges against the same fixed moment.
CPriceLogic& Prices() {
  static CPriceLogic* prices = [] {
    platform::Clock::Pin(platform::MakeLocalTime(2016, 3, 20, 10));
    auto* logic = new CPriceLogic;
    TiXmlDocument selection;
    ParseXmlBytes(selection, "<s><lineselect name=\"AB\"/></s>", kLineSelectFileMaxBytes);
    // The line selection goes in before the table, so the table's AB entry is the selected line
    // when the zones are read.
    logic->LoadLineSelectDocument(selection);
    TiXmlDocument table;
    ParseXmlBytes(table, kPrices, kLinePriceFileMaxBytes);
    logic->LoadLinePriceDocument(table);
    return logic;
  }();
  return *prices;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// Fills one month from the summary and checks what the window relies on: no day above the month's
// total, an axis of one of the five scales, bars within 1000 permille with a clipped bar always
// drawn full, and an ordered measured range within 31 days.
void ShowMonth(const CSummaryData& summary, const platform::DateTime& date) {
  CMonthUsage month;
  summary.FillMonthUsage(month, date);
  const std::uint64_t total = month.GetMonthTotal();
  Check(month.GetDayMax() <= total);
  const int axis = month.GetAxisMax();
  Check(axis == 50 || axis == 100 || axis == 500 || axis == 1000 || axis == 1500);
  // Days 0 and 32 lie outside any month, so the bar query is also probed past both ends.
  for (int day = 0; day <= 32; ++day) {
    int inPeriod = 0, clipped = 0;
    std::uint32_t permille = 0;
    month.GetBarPermille(day, inPeriod, permille, clipped);
    Check(permille <= 1000 && (clipped == 0 || permille == 1000));
  }
  int first = 0, last = 0;
  month.GetMeasuredRange(first, last);
  Check(first <= last && last <= 31);
  month.GetProjectedRest();
  month.HasPrevMonth();
  month.HasNextMonth();
  // The charge text and the comparison query are only required not to fail; their results are not
  // checked.
  Prices().GetEstimatedChargeText(month);
  Prices().MakeComparisonQuery(month, 0, summary.HasMonthData(date));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CPriceLogic& prices = Prices();
  TiXmlDocument document;
  ParseXmlBytes(document, std::string(reinterpret_cast<const char*>(data), size),
                Velunor::Quillon::SummaryFormat::kSummaryFileMaxBytes);
  CSummaryData summary;
  summary.LoadDocument(document);
  // A summary that loads nothing must hold no years.
  Check(summary.IsLoaded() == 1 || summary.GetYearCount() == 0);

  // The months the window can reach, and the install month.
  platform::DateTime date(2016, 3, 1);
  // Fourteen months backwards: from March 2016 down to February 2015, with January stepping to
  // December of the year before.
  for (int i = 0; i < 14; ++i) {
    // Each month starts from a fresh query on the shared price logic.
    prices.ResetQuery();
    ShowMonth(summary, date);
    date = platform::DateTime(date.GetMonth() == 1 ? date.GetYear() - 1 : date.GetYear(),
                              date.GetMonth() == 1 ? 12 : date.GetMonth() - 1, 1);
  }
  ShowMonth(summary, summary.GetInstallDate());
  prices.ReplaceName();
  return 0;
}
