/*
 * Loads the selected line name from lineselect.xml and the priced lines from lineprice.xml, then
 * prices a month's traffic and fills the comparison query. A line is marked selected only at load
 * time, by comparing its name with m_lineName, so LoadLineSelect must run before LoadLinePrice for
 * the selection to take effect. Pricing and the query use the first selected line in file order.
 * The query is built by ResetQuery, then one MakeComparisonQuery per slot, then ReplaceName. Both
 * price loaders also reset the query, so loading the price file midway discards any slots already
 * filled.
 */
#include "prices/PriceLogic.h"

#include <tinyxml.h>

#include <exception>
#include <limits>

#include "common/Constants.h"
#include "common/PathUtil.h"
#include "common/Saturating.h"
#include "common/StringUtil.h"
#include "platform/core/TextCodec.h"
#include "prices/LineFilePaths.h"
#include "prices/PriceNumbers.h"
#include "prices/XmlReading.h"

namespace Velunor::Quillon::Ui {

namespace {

// Entries whose name is shorter than two UTF-16 units are skipped.
constexpr std::size_t kShortestLineName = 2;

// The value of the element's first attribute, whatever its name; false when it has none.
bool FirstAttributeValue(const TiXmlElement* element, std::wstring& value) {
  // A null element is accepted, so callers can pass a FirstChildElement result directly.
  const TiXmlAttribute* attribute = element != nullptr ? element->FirstAttribute() : nullptr;
  if (attribute == nullptr) {
    return false;
  }
  // The attribute's bytes are decoded as UTF-8.
  value = Common::ToWideString(std::string(attribute->Value()), Common::kUtf8CodePageFlag);
  return true;
}

}  // namespace

int CPriceLogic::LoadLineSelect() {
  const std::wstring path = Common::ExpandPath(GetLineSelectFilePath());
  // A missing file returns 0 and keeps the previously loaded name.
  if (!XmlFileExists(path)) {
    return 0;
  }
  TiXmlDocument document;
  // Desktop users rewrite the file in place when they choose a line.
  LoadSharedXmlFile(document, path, kLineSelectFileMaxBytes);
  return LoadLineSelectDocument(document);
}

int CPriceLogic::LoadLineSelectDocument(const TiXmlDocument& document) {
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr) {
    return 0;
  }
  std::wstring name;
  // The name comes from the root's first lineselect child, whatever the root is called; an empty
  // name returns 0 and keeps the old one.
  if (!FirstAttributeValue(root->FirstChildElement(ToXmlName(Common::kLineSelectElement)), name) ||
      name.empty()) {
    return 0;
  }
  m_lineName = name;
  return 1;
}

int CPriceLogic::LoadLinePrice() {
  // The lines are cleared before the existence check, so a missing file leaves no lines at all.
  ResetQuery();
  m_lines.clear();
  const std::wstring path = Common::ExpandPath(GetLinePriceFilePath());
  if (!XmlFileExists(path)) {
    return 0;
  }
  TiXmlDocument document;
  LoadXmlFile(document, path, kLinePriceFileMaxBytes);
  return LoadLinePriceDocument(document);
}

int CPriceLogic::LoadLinePriceDocument(const TiXmlDocument& document) {
  // This reset is repeated so that parsing a document directly also starts fresh.
  ResetQuery();
  m_lines.clear();
  const TiXmlElement* root = document.RootElement();
  const TiXmlElement* priceLogic =
      root != nullptr ? root->FirstChildElement(ToXmlName(Common::kPriceLogicElement)) : nullptr;
  if (priceLogic == nullptr) {
    return 0;
  }
  const std::string entryName = ToXmlName(Common::kLineSelectElement);
  for (const TiXmlElement* entry = priceLogic->FirstChildElement(entryName); entry != nullptr;
       entry = entry->NextSiblingElement(entryName)) {
    std::wstring name;
    if (!FirstAttributeValue(entry, name) || platform::Utf16Length(name) < kShortestLineName) {
      continue;
    }
    // A line that throws is reported and dropped, while a line that Parse rejects is dropped
    // silently; the remaining entries are still read.
    try {
      auto line = std::make_unique<CPriceLine>();
      line->SetName(name);
      if (line->Parse(entry) == 1) {
        // Several entries may share the selected name and all be marked, but only the first one is
        // ever used.
        line->SetSelected(name == m_lineName ? 1 : 0);
        m_lines.push_back(std::move(line));
      }
    } catch (const std::exception& error) {
      ReportToDebugOutput(error);
    }
  }
  // Returns 1 even when every entry was skipped.
  return 1;
}

const CPriceLine* CPriceLogic::FirstSelectedLine() const {
  for (const auto& line : m_lines) {
    if (line->IsSelected()) {
      return line.get();
    }
  }
  return nullptr;
}

std::wstring CPriceLogic::GetSelectedDescription(int flag) const {
  const CPriceLine* line = FirstSelectedLine();
  return line != nullptr ? line->GetDescription(flag) : std::wstring();
}

// Rounds up: 1 byte gives 1, 1048576 gives 1, and 1048577 gives 2.
std::uint32_t CPriceLogic::BytesToMiB(std::uint64_t bytes) {
  // Keeping only the low 32 bits would price 4 PiB and one MiB as one MiB.
  return static_cast<std::uint32_t>(RoundUpToMiB(bytes, std::numeric_limits<std::uint32_t>::max()));
}

std::wstring CPriceLogic::GroupThousands(std::uint32_t number) { return FormatThousands(number); }

void CPriceLogic::EvaluateMonth(const CMonthTraffic& month, float& price,
                                std::uint32_t& value) const {
  const std::uint64_t used = Common::AddSaturated(month.GetMonthTotal(), month.GetProjectedRest());
  const std::uint32_t x = BytesToMiB(used);
  // With no selected line, price and value keep the caller's values; both callers start them at 0.
  if (const CPriceLine* line = FirstSelectedLine()) {
    line->Evaluate(x, price, value);
  }
}

std::wstring CPriceLogic::GetEstimatedChargeText(const CMonthTraffic& month) const {
  float price = 0.0f;
  std::uint32_t value = 0;
  EvaluateMonth(month, price, value);
  // The price is truncated, so 12345.9 gives "12,345", and a negative or NaN price gives "0".
  return GroupThousands(TruncatePrice(price));
}

// Copying the template wipes every slot and name filled before.
void CPriceLogic::ResetQuery() { m_query = Common::kComparisonQueryTemplate; }

void CPriceLogic::MakeComparisonQuery(const CMonthTraffic& month, int slot, int hasData) {
  std::uint32_t traffic = 0;
  std::uint32_t value = 0;
  float price = 0.0f;
  // When hasData is 0, traffic, value and price all stay 0.
  if (hasData != 0) {
    EvaluateMonth(month, price, value);
    // Traffic is the used amount only, while value is used plus projected traffic after the zone's
    // rounding.
    traffic = BytesToMiB(month.GetMonthTotal());
  }
  // The third slot's placeholders are the default, so any slot other than 0 or 1 fills them.
  const wchar_t* placeholders[3] = {Common::kTraffic3Placeholder, Common::kEstTraffic3Placeholder, Common::kPrice3Placeholder};
  if (slot == 0) {
    placeholders[0] = Common::kTraffic1Placeholder;
    placeholders[1] = Common::kEstTraffic1Placeholder;
    placeholders[2] = Common::kPrice1Placeholder;
  } else if (slot == 1) {
    placeholders[0] = Common::kTraffic2Placeholder;
    placeholders[1] = Common::kEstTraffic2Placeholder;
    placeholders[2] = Common::kPrice2Placeholder;
  }
  // Printed unsigned: a signed print would show a count above 2^31 as negative.
  const std::wstring values[3] = {std::to_wstring(traffic), std::to_wstring(value),
                                  std::to_wstring(TruncatePrice(price))};
  for (int i = 0; i < 3; ++i) {
    m_query = Common::ReplaceString(m_query, placeholders[i], values[i], 0, -1);
  }
}

std::wstring CPriceLogic::ReplaceName() {
  const CPriceLine* line = FirstSelectedLine();
  // With no selected line, the name placeholder is replaced by empty text.
  const std::wstring name = line != nullptr ? line->GetLineId() : std::wstring();
  m_query = Common::ReplaceString(m_query, Common::kNamePlaceholder, name, 0, -1);
  return m_query;
}

}  // namespace Velunor::Quillon::Ui
