/*
 * Reads drawn results back for tests: each call first checks its handle with IsLive, then reads
 * the backing QImage, measures the selected font with QFontMetrics, grabs a window's client widget
 * or loads a PNG, and converts images through ToPixelImage.
 */
#include "tests/support/ui/DrawingInspection.h"

#include <QFontMetrics>
#include <QPixmap>
#include <QWidget>

#include "platform/ui/drawing/GdiRecords.h"
#include "platform/ui/windows/WindowRegistry.h"

namespace platform {

using ui_detail::IsLive;

ColorRef GetPixel(DcHandle dc, int x, int y) {
  // Only memory contexts with a bitmap selected have readable pixels; window contexts and contexts
  // without a bitmap give kInvalidColor.
  if (!IsLive(dc) || dc->window || dc->bitmap == nullptr) return kInvalidColor;
  const QImage& image = dc->bitmap->image;
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return kInvalidColor;
  return ui_detail::FromQColor(image.pixel(x, y));
}

bool GetBitmapSize(GdiObjectHandle bitmap, int& width, int& height) {
  // Icons are backed by an image too, so their size is read the same way.
  if (!IsLive(bitmap) || (bitmap->kind != GdiKind::Bitmap && bitmap->kind != GdiKind::Icon)) return false;
  width = bitmap->image.width();
  height = bitmap->image.height();
  return true;
}

bool GetTextMetrics(DcHandle dc, TextMetrics& result) {
  if (!IsLive(dc) || dc->font == nullptr) return false;
  QFontMetrics metrics(dc->font->font);
  result.ascent = metrics.ascent();
  result.descent = metrics.descent();
  // Height is ascent plus descent, with no leading added.
  result.height = result.ascent + result.descent;
  result.averageCharWidth = metrics.averageCharWidth();
  return true;
}

bool GetTextExtentPoint(DcHandle dc, const std::wstring& text, int& width, int& height) {
  if (!IsLive(dc) || dc->font == nullptr) return false;
  QFontMetrics metrics(dc->font->font);
  width = metrics.horizontalAdvance(QString::fromStdWString(text));
  // Height does not depend on the text; it matches GetTextMetrics' height for the same font.
  height = metrics.ascent() + metrics.descent();
  return true;
}

std::optional<PixelImage> CaptureClientArea(UiWindow window) {
  ui_detail::WindowRecord* record = ui_detail::FindRecord(window);
  if (record == nullptr || !record->client) return std::nullopt;
  QPixmap picture = record->client->grab();
  QImage image = picture.toImage();
  // On a scaled screen grab returns device pixels; scaling back to the widget's size makes pixel
  // positions match client coordinates.
  if (image.devicePixelRatio() != 1.0) image = image.scaled(record->client->size());
  return ui_detail::ToPixelImage(image);
}

std::optional<PixelImage> LoadPixelImage(const std::string& pngPath) {
  QImage image;
  if (!image.load(QString::fromStdString(pngPath), "PNG")) return std::nullopt;
  return ui_detail::ToPixelImage(image);
}

}  // namespace platform
