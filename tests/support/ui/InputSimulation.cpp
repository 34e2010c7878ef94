/*
 * Turns Win32-style mouse, key, menu and notification-icon requests into Qt events for the widgets
 * behind a window's record. Each call finds the WindowRecord, translates message codes and MK_
 * flags into Qt buttons and modifiers, picks the target widget and delivers with sendEvent, so the
 * handlers have run when the call returns. Menu commands are found by the command id held in each
 * QAction's data, searching submenus depth first.
 */
#include "tests/support/ui/InputSimulation.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWidget>

#include "platform/ui/desktop/TrayHost.h"
#include "tests/support/ui/NotifyIconInspection.h"
#include "platform/ui/windows/MessagePump.h"
#include "platform/ui/windows/WindowRegistry.h"

namespace platform {

using ui_detail::FindRecord;
using ui_detail::WindowRecord;

namespace {

// MK_ flags become the buttons held during the event; other flags are ignored here.
Qt::MouseButtons ButtonsOf(unsigned int keyFlags) {
  Qt::MouseButtons buttons;
  if (keyFlags & MK_LBUTTON) buttons |= Qt::LeftButton;
  if (keyFlags & MK_RBUTTON) buttons |= Qt::RightButton;
  if (keyFlags & MK_MBUTTON) buttons |= Qt::MiddleButton;
  return buttons;
}

// Only shift and control carry over as modifiers.
Qt::KeyboardModifiers ModifiersOf(unsigned int keyFlags) {
  Qt::KeyboardModifiers modifiers;
  if (keyFlags & MK_SHIFT) modifiers |= Qt::ShiftModifier;
  if (keyFlags & MK_CONTROL) modifiers |= Qt::ControlModifier;
  return modifiers;
}

// Searches submenus depth first and returns the first match; separators are skipped.
QAction* FindCommand(const QList<QAction*>& actions, int commandId) {
  for (QAction* action : actions) {
    if (action->menu() != nullptr) {
      if (QAction* found = FindCommand(action->menu()->actions(), commandId)) return found;
    } else if (!action->isSeparator() && action->data().toInt() == commandId) {
      return action;
    }
  }
  return nullptr;
}

QAction* FindCommand(UiWindow window, int commandId) {
  WindowRecord* record = FindRecord(window);
  if (record == nullptr || !record->menuBar) return nullptr;
  return FindCommand(record->menuBar->actions(), commandId);
}

}  // namespace

bool SimulateMouse(UiWindow window, unsigned int message, int x, int y, unsigned int keyFlags) {
  WindowRecord* record = FindRecord(window);
  if (record == nullptr || !record->client) return false;
  // The default is a move with no button; each case sets the event type and the one button that
  // changed.
  QEvent::Type type = QEvent::MouseMove;
  Qt::MouseButton button = Qt::NoButton;
  switch (message) {
    case WM_MOUSEMOVE: break;
    case WM_LBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::LeftButton; break;
    case WM_LBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::LeftButton; break;
    case WM_LBUTTONDBLCLK: type = QEvent::MouseButtonDblClick; button = Qt::LeftButton; break;
    case WM_RBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::RightButton; break;
    case WM_RBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::RightButton; break;
    case WM_MBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::MiddleButton; break;
    case WM_MBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::MiddleButton; break;
    default: return false;
  }
  // The point goes through global coordinates so that a target other than the client gets it in
  // its own coordinates.
  QPoint global = record->client->mapToGlobal(QPoint(x, y));
  QWidget* target = nullptr;
  // A capture window takes the event whatever lies under the point.
  if (WindowRecord* capture = FindRecord(GetCapture())) {
    target = capture->client;
  } else {
    // childAt gives the deepest child under the point; outside any child, the client itself gets
    // the event.
    target = record->client->childAt(QPoint(x, y));
    if (target == nullptr) target = record->client;
  }
  // A capture record may have no client widget.
  if (target == nullptr) return false;
  QPointF local = target->mapFromGlobal(QPointF(global));
  // button is the one that changed and the held set comes from keyFlags, e.g. WM_LBUTTONDOWN with
  // MK_LBUTTON gives LeftButton changed and LeftButton held.
  QMouseEvent event(type, local, local, QPointF(global), button, ButtonsOf(keyFlags), ModifiersOf(keyFlags));
  QCoreApplication::sendEvent(target, &event);
  return true;
}

bool SimulateKey(UiWindow window, unsigned int virtualKey) {
  // Keys go to the top-level window's frame, whatever child was passed.
  WindowRecord* record = FindRecord(ui_detail::TopLevelOf(window));
  if (record == nullptr || !record->frame) return false;
  int key = 0;
  switch (virtualKey) {
    case VK_ESCAPE: key = Qt::Key_Escape; break;
    case VK_RETURN: key = Qt::Key_Return; break;
    case VK_TAB: key = Qt::Key_Tab; break;
    case VK_SPACE: key = Qt::Key_Space; break;
    default: return false;
  }
  // Without a focus widget the key goes to the top-level window's client.
  QWidget* target = record->frame->focusWidget();
  if (target == nullptr) target = record->client;
  // Each key is a press then a release, with no modifiers.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
  return true;
}

bool TriggerMenuCommand(UiWindow window, int commandId) {
  QAction* action = FindCommand(window, commandId);
  if (action == nullptr) return false;
  // trigger runs the action's handlers as a click would, without showing the menu.
  action->trigger();
  return true;
}

std::wstring GetMenuItemText(UiWindow window, int commandId) {
  QAction* action = FindCommand(window, commandId);
  return action != nullptr ? action->text().toStdWString() : std::wstring();
}

std::wstring GetMenuPopupText(UiWindow window, int popupIndex) {
  WindowRecord* record = FindRecord(window);
  if (record == nullptr || !record->menuBar) return std::wstring();
  QList<QAction*> actions = record->menuBar->actions();
  // popupIndex counts the menu bar's top-level entries from 0.
  if (popupIndex < 0 || popupIndex >= actions.size()) return std::wstring();
  return actions[popupIndex]->text().toStdWString();
}

bool SimulateNotifyIconClick(UiWindow window, unsigned int id, unsigned int message) {
  // Only an icon that a tray host has docked and shows can be clicked.
  if (!IsNotifyIconShown(window, id)) return false;
  QWidget* target = ui_detail::NotifyIconWidget(window, id);
  Qt::MouseButton button = Qt::LeftButton;
  switch (message) {
    case WM_LBUTTONDOWN:
    // A left double click needs no change of button; its extra events follow the first click
    // below.
    case WM_LBUTTONDBLCLK: break;
    case WM_RBUTTONDOWN: button = Qt::RightButton; break;
    case WM_MBUTTONDOWN: button = Qt::MiddleButton; break;
    default: return false;
  }
  // The click lands at the middle of the icon's widget.
  QPointF local(target->width() / 2.0, target->height() / 2.0);
  QPointF global(target->mapToGlobal(local.toPoint()));
  auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
    QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
  };
  // The press holds the button; the release holds none.
  send(QEvent::MouseButtonPress, button);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  // A double click adds a double-click event and a second release after the first press and
  // release.
  if (message == WM_LBUTTONDBLCLK) {
    send(QEvent::MouseButtonDblClick, button);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
  }
  return true;
}

bool SetCursorPos(int x, int y) {
  // Needs the UI to start and a primary screen.
  if (!ui_detail::EnsureUi() || QGuiApplication::primaryScreen() == nullptr) return false;
  QCursor::setPos(x, y);
  return true;
}

}  // namespace platform
