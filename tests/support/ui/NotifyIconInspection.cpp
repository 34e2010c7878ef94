/*
 * Queries notification icons through the tray host helpers: an icon counts as shown only when its
 * widget is visible and docked by a tray host.
 */
#include "tests/support/ui/NotifyIconInspection.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "platform/ui/desktop/TrayHost.h"

namespace platform {

bool IsNotifyIconShown(UiWindow window, unsigned int id) {
  // A destroyed window's icon counts as not shown.
  QWidget* iconWindow = IsWindow(window) ? ui_detail::NotifyIconWidget(window, id) : nullptr;
  return iconWindow != nullptr && iconWindow->isVisible() && ui_detail::IsDockedWindow(iconWindow->winId());
}

std::wstring GetNotifyIconTip(UiWindow window, unsigned int id) {
  QSystemTrayIcon* icon = ui_detail::FindNotifyIcon(window, id);
  return icon != nullptr ? icon->toolTip().toStdWString() : std::wstring();
}

bool SetNotifyIconHostMenuHook(UiWindow window, unsigned int id, std::function<void()> opened) {
  // One static connection, so only one hook lives at a time; each call disconnects the last one
  // first, even when it then fails or only removes it.
  static QMetaObject::Connection connection;
  QObject::disconnect(connection);
  QMenu* menu = IsWindow(window) ? ui_detail::NotifyIconHostMenu(window, id) : nullptr;
  if (menu == nullptr) return false;
  if (opened) connection = QObject::connect(menu, &QMenu::aboutToShow, std::move(opened));
  return true;
}

// A non-zero tray host means a notification area is available.
bool IsNotificationAreaAvailable() { return ui_detail::CurrentTrayHost() != 0; }

}  // namespace platform
