/*
 * Parses one day unit of the summary file: its day from the date-time stamp and its sent, received
 * and unknown sizes, each a plain-digit 64-bit count. The parse runs under ParseGuarded, so an
 * over-long number or a non-numeric day drops only this unit, not the whole load.
 */
#include "viewer/SummaryUnit.h"

#include <tinyxml.h>

#include <string>

#include "collector/SummaryFileFormat.h"
#include "common/Constants.h"
#include "platform/core/TextCodec.h"
#include "viewer/SummaryReading.h"

namespace Velunor::Quillon::Ui {

namespace {

// The first child element of that name must hold plain digits that fit 64 bits.
bool ReadSize(const TiXmlElement* unit, const wchar_t* name, std::uint64_t& value) {
  std::wstring text;
  if (!GetElementText(unit->FirstChildElement(ToXmlName(name)), text) || !IsPlainDigits(text)) {
    return false;
  }
  // Text above the 64-bit maximum throws here, which drops the whole unit.
  value = ReadDecimalSize(text);
  return true;
}

}  // namespace

void CSummaryUnit::Clear() {
  m_year = 0;
  m_month = 0;
  m_day = 0;
  m_sent = 0;
  m_received = 0;
  m_unknown = 0;
}

int CSummaryUnit::Parse(int year, int month, const TiXmlElement* element) {
  return ParseGuarded([&] {
    Clear();
    m_year = year;
    m_month = month;
    return element != nullptr ? ParseChecked(element) : 0;
  });
}

int CSummaryUnit::ParseChecked(const TiXmlElement* element) {
  std::wstring stamp;
  if (!GetElementText(element->FirstChildElement(ToXmlName(Common::kDateTimeElement)), stamp) ||
      platform::Utf16Length(stamp) != SummaryFormat::kDateTimeLength) {
    return 0;
  }
  // Only the day counts; hour and minute merely record the last write.
  const int day = ReadDecimalInt(stamp.substr(0, 2));
  // ReadDecimalInt accepts a sign, so a stamp starting with -1 reaches here and is refused, while
  // +5 gives day 5.
  if (day < 0 || day > 31) {
    return 0;
  }
  m_day = day;
  if (!ReadSize(element, Common::kSendSizeElement, m_sent) ||
      !ReadSize(element, Common::kRecvSizeElement, m_received) ||
      !ReadSize(element, Common::kUnknownSizeElement, m_unknown)) {
    return 0;
  }
  return 1;
}

}  // namespace Velunor::Quillon::Ui
