/*
 * Reads one line entry of lineprice.xml into a CPriceLine and prices a traffic amount through its
 * zones. Parse requires the two descriptions, the line identifier and a zone count that parses as
 * a signed integer, then reads every zone element in document order. ReadZone takes each zone's
 * index from its first attribute and passes it to SetIndex together with the zone count, then
 * ParseZone requires all five numeric children. A zone that is rejected or throws is dropped
 * without failing the line. Evaluate rounds with the first zone that applies, then prices with the
 * zone that holds the rounded value.
 */
#include "prices/PriceLine.h"

#include <tinyxml.h>

#include <exception>

#include "common/Constants.h"
#include "common/StringUtil.h"
#include "prices/PriceNumbers.h"
#include "prices/XmlReading.h"

namespace Velunor::Quillon::Ui {

namespace {

// The first child element of that name; its text is empty when it has none.
bool ReadChildText(const TiXmlElement* parent, const wchar_t* name, std::wstring& text) {
  // A missing child makes the caller reject the whole entry or zone, but an empty child counts as
  // present.
  const TiXmlElement* child = parent->FirstChildElement(ToXmlName(name));
  if (child == nullptr) {
    return false;
  }
  GetElementText(child, text);
  return true;
}

}  // namespace

bool CPriceLine::SetZoneCount(const std::wstring& text) { return ParsePriceSigned(text, m_zoneCount); }

int CPriceLine::Parse(const TiXmlElement* entry) {
  if (entry == nullptr) {
    return 0;
  }
  std::wstring text;
  if (!ReadChildText(entry, Common::kDescription1Element, text)) return 0;
  SetDescription1(text);
  if (!ReadChildText(entry, Common::kDescription2Element, text)) return 0;
  SetDescription2(text);
  if (!ReadChildText(entry, Common::kLineIdElement, text)) return 0;
  SetLineId(text);
  // The zone count is read before the zone loop because ReadZone passes m_zoneCount to SetIndex
  // for each zone.
  if (!ReadChildText(entry, Common::kZoneCountElement, text) || !SetZoneCount(text)) return 0;

  for (const TiXmlElement* element = entry->FirstChildElement(ToXmlName(Common::kZoneElement));
       element != nullptr; element = element->NextSiblingElement(ToXmlName(Common::kZoneElement))) {
    std::unique_ptr<CPriceZone> zone;
    try {
      zone = ReadZone(element);
    } catch (const std::exception& error) {
      // A zone that throws is reported and skipped, and the remaining zones are still read.
      ReportToDebugOutput(error);
      zone.reset();
    }
    if (zone) {
      AddZone(std::move(zone));
    }
  }
  // Parse succeeds even when no zone element was read or every zone was rejected.
  return 1;
}

std::unique_ptr<CPriceZone> CPriceLine::ReadZone(const TiXmlElement* element) {
  // The index is taken from the first attribute whatever its name; a zone without attributes is
  // dropped.
  const TiXmlAttribute* attribute = element->FirstAttribute();
  if (attribute == nullptr) {
    return nullptr;
  }
  auto zone = std::make_unique<CPriceZone>();
  const std::wstring index =
      Common::ToWideString(std::string(attribute->Value()), Common::kUtf8CodePageFlag);
  // A zone that fails here is discarded even if some of its setters have already filled it.
  if (!zone->SetIndex(index, m_zoneCount) || ParseZone(element, *zone) != 1) {
    return nullptr;
  }
  return zone;
}

int CPriceLine::ParseZone(const TiXmlElement* element, CPriceZone& zone) {
  if (element == nullptr) {
    return 0;
  }
  std::wstring text;
  // The children are read in this order, and the first missing or rejected value ends the zone.
  if (!ReadChildText(element, Common::kTrafficUnitElement, text) || !zone.SetTrafficUnit(text)) return 0;
  if (!ReadChildText(element, Common::kTrafficMinElement, text) || !zone.SetTrafficMin(text)) return 0;
  if (!ReadChildText(element, Common::kTrafficMaxElement, text) || !zone.SetTrafficMax(text)) return 0;
  if (!ReadChildText(element, Common::kSlopeElement, text) || !zone.SetSlope(text)) return 0;
  if (!ReadChildText(element, Common::kConstPriceElement, text) || !zone.SetConstPrice(text)) return 0;
  return 1;
}

void CPriceLine::Evaluate(std::uint32_t x, float& price, std::uint32_t& value) const {
  // When no zone applies to x, value keeps the caller's value and the price is looked up for 0.
  std::uint32_t rounded = 0;
  for (const auto& zone : m_zones) {
    if (zone->IsApplicable(x)) {
      zone->RoundUp(x, rounded);
      value = rounded;
      break;
    }
  }
  // The price comes from the zone that holds the rounded value, which may be a later
  // zone than the one that rounded it.
  for (const auto& zone : m_zones) {
    if (zone->IsApplicable(rounded)) {
      zone->GetPrice(rounded, price);
      break;
    }
  }
}

}  // namespace Velunor::Quillon::Ui
