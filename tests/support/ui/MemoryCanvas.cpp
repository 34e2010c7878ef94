/*
 * A memory context that draws into a bitmap of its own, with pixel queries over it. The
 * constructor creates the context and bitmap, selects the bitmap while keeping the object it
 * replaced, and fills it white; the destructor selects that object back before deleting the bitmap
 * and the context. Every query scans the area pixel by pixel through At, so areas past the bitmap
 * read kInvalidColor.
 */
#include "tests/support/ui/MemoryCanvas.h"

#include <algorithm>

#include "platform/ui/drawing/GdiObjects.h"
#include "platform/ui/drawing/GdiShapes.h"
#include "tests/support/ui/DrawingInspection.h"

namespace platform {

namespace {

constexpr ColorRef kWhite = Rgb(255, 255, 255);

}  // namespace

MemoryCanvas::MemoryCanvas(int width, int height) : width_(width), height_(height) {
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateCompatibleBitmap(dc_, width, height);
  // The replaced object is kept so the bitmap can be deselected before it is deleted.
  previous_ = SelectObject(dc_, bitmap_);
  Fill(kWhite);
}

MemoryCanvas::~MemoryCanvas() {
  SelectObject(dc_, previous_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}

void MemoryCanvas::Fill(ColorRef color) {
  GdiObjectHandle brush = CreateSolidBrush(color);
  FillRect(dc_, Rect{0, 0, width_, height_}, brush);
  DeleteObject(brush);
}

ColorRef MemoryCanvas::At(int x, int y) const { return GetPixel(dc_, x, y); }

PixelImage MemoryCanvas::Pixels() const { return GetBitmapPixels(bitmap_).value_or(PixelImage()); }

Rect MemoryCanvas::Ink(const Rect& area) const {
  // The bounds start inverted so the first ink pixel sets all four sides; one non-white pixel at
  // (3, 5) gives {3, 5, 4, 6}.
  Rect ink{area.right, area.bottom, area.left, area.top};
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (At(x, y) == kWhite) continue;
      ink.left = std::min(ink.left, x);
      ink.top = std::min(ink.top, y);
      ink.right = std::max(ink.right, x + 1);
      ink.bottom = std::max(ink.bottom, y + 1);
    }
  }
  // With no ink left stays at or past right, and an empty Rect is returned.
  return ink.left < ink.right ? ink : Rect{};
}

bool MemoryCanvas::HasPixel(const Rect& area, ColorRef color) const {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (At(x, y) == color) return true;
    }
  }
  return false;
}

MemoryCanvas::ColorRows MemoryCanvas::RowsOf(ColorRef color, const Rect& area) const {
  ColorRows found;
  // Rows stop at the canvas's height; columns past its width read kInvalidColor and never match.
  for (int y = area.top; y < area.bottom && y < height_; ++y) {
    bool any = false;
    for (int x = area.left; x < area.right; ++x) {
      if (At(x, y) != color) continue;
      any = true;
      found.left = std::min(found.left, x);
      // left and right start at 1 << 30 and -1, so the first match sets both.
      found.right = std::max(found.right, x + 1);
    }
    if (any) found.rows.push_back(y);
  }
  return found;
}

bool MemoryCanvas::Shows(GdiObjectHandle picture, int left, int top) const {
  int width = 0;
  int height = 0;
  // Anything that is not a live bitmap or icon shows as false.
  if (picture == nullptr || !GetBitmapSize(picture, width, height)) return false;
  DcHandle source = CreateCompatibleDC(nullptr);
  GdiObjectHandle old = SelectObject(source, picture);
  bool same = true;
  for (int y = 0; y < height && same; ++y) {
    for (int x = 0; x < width && same; ++x) {
      // Pixels past the canvas's right or bottom edge are skipped; negative positions read
      // kInvalidColor and so do not match.
      if (left + x < width_ && top + y < height_) same = At(left + x, top + y) == GetPixel(source, x, y);
    }
  }
  // The picture is deselected before its temporary context is deleted.
  SelectObject(source, old);
  DeleteDC(source);
  return same;
}

}  // namespace platform
