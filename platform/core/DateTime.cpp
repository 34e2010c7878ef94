/*
 * Holds a date and time of day checked against the proleptic Gregorian calendar, and compares
 * values by their seconds since 0001-01-01 00:00:00. SetDateTime either stores all six fields with
 * valid_ set or resets the whole object, so SerialSeconds always sees either a real moment or an
 * invalid value.
 */
#include "platform/core/DateTime.h"

#include "platform/core/Clock.h"

namespace platform {
namespace {

// Days from 0001-01-01 to the given date (proleptic Gregorian).
std::int64_t DayNumber(int year, int month, int day) {
  static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const std::int64_t y = year - 1;
  // For 2000-03-01, y = 1999 gives 729635 + 499 - 19 + 4 = 730119 days, plus 59 days before March.
  std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + kBefore[month - 1] + (day - 1);
  // February 29 comes only after February, so 2000-03-01 ends at 730179.
  if (month > 2 && DateTime::IsLeapYear(year)) ++days;
  return days;
}

}  // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second) {
  SetDateTime(year, month, day, hour, minute, second);
}

DateTime DateTime::Now() {
  const LocalTime now = Clock::Now();
  return DateTime(now.year, now.month, now.day, now.hour, now.minute, now.second);
}

bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool DateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  // Years below 100 are refused, which keeps every valid serial far above -1.
  const bool real = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                    day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
                    minute <= 59 && second >= 0 && second <= 59;
  if (!real) {
    *this = DateTime();
    return false;
  }
  valid_ = true;
  year_ = year;
  month_ = month;
  day_ = day;
  hour_ = hour;
  minute_ = minute;
  second_ = second;
  return true;
}

std::int64_t DateTime::SerialSeconds() const {
  // Invalid values all give -1, so they compare equal to each other and sort before every valid
  // one.
  if (!valid_) return -1;
  return ((DayNumber(year_, month_, day_) * 24 + hour_) * 60 + minute_) * 60 + second_;
}

bool DateTime::operator==(const DateTime& other) const { return SerialSeconds() == other.SerialSeconds(); }
bool DateTime::operator<(const DateTime& other) const { return SerialSeconds() < other.SerialSeconds(); }

}  // namespace platform
