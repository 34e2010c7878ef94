/*
 * Collects painted texts for tests: the record registers itself as the drawn-text observer while
 * it lives, OnDrawnText appends each text under a mutex, and Take swaps the list out so each text
 * is returned once.
 */
#include "tests/support/ui/DrawnTextRecord.h"

namespace platform {

DrawnTextRecord::DrawnTextRecord() { ui_detail::SetDrawnTextObserver(this); }

DrawnTextRecord::~DrawnTextRecord() { ui_detail::ClearDrawnTextObserver(this); }

std::vector<DrawnText> DrawnTextRecord::Take() {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<DrawnText> texts;
  texts.swap(texts_);
  return texts;
}

void DrawnTextRecord::OnDrawnText(const std::wstring& text, const Rect& rect, unsigned int format, const LogFont& font,
                                  ColorRef color) {
  std::lock_guard<std::mutex> guard(lock_);
  // Of the font only face, height, weight and underline are kept.
  texts_.push_back(DrawnText{text, rect, format, font.faceName, font.height, font.weight, font.underline, color});
}

}  // namespace platform
