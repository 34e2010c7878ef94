/*
 * Turns menu templates into trees of MenuObject records that handles point at, and shows one as a
 * toolkit pop-up whose choice is posted to the owner as WM_COMMAND. Every record, sub-menus
 * included, is entered in liveMenus when made and removed before it is freed, so each entry point
 * checks a handle there before reading through it. TrackPopupMenu builds a fresh QMenu from the
 * items on each call and runs it modally, with openMenu marking it for ShownMenu and the observer.
 * While TakePopupMenu runs, a request for its owner fills the caller's QMenu instead, whose
 * actions post the choice themselves.
 */
#include "platform/ui/desktop/PopupMenu.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "platform/ui/desktop/ShownPopupMenu.h"
#include "platform/ui/windows/MessagePump.h"

namespace platform {

struct MenuObject {
  // Runs in step with subMenus: subMenus[i] belongs to items[i], so GetSubMenu can index by item
  // position.
  std::vector<MenuItemTemplate> items;
  // One per item: the pop-up's menu, null for commands and separators.
  std::vector<std::unique_ptr<MenuObject>> subMenus;
  bool loaded = false;  // made by LoadMenu, so DestroyMenu may take it
};

namespace {

// Every record MakeMenu made, sub-menus included, until Forget removes it.
std::set<MenuObject*> liveMenus;
std::function<void(QMenu&)> shownMenuObserver;
// Non-null while a pop-up runs, which makes a nested TrackPopupMenu return 0. QPointer reads null
// once the QMenu is gone.
QPointer<QMenu> openMenu;

// Where TrackPopupMenu puts the menu it is asked to show for the owner, instead of
// showing it, while TakePopupMenu runs.
struct MenuTaking {
  UiWindow owner;
  QMenu* into = nullptr;
  bool taken = false;
};
// Points at the innermost TakePopupMenu's record on its stack; null outside any.
MenuTaking* taking = nullptr;

// Copies the items and recurses into each pop-up, so each child is registered before its parent.
std::unique_ptr<MenuObject> MakeMenu(const std::vector<MenuItemTemplate>& items) {
  auto menu = std::make_unique<MenuObject>();
  menu->items = items;
  for (const MenuItemTemplate& item : items) {
    menu->subMenus.push_back(item.IsPopup() ? MakeMenu(item.items) : nullptr);
  }
  liveMenus.insert(menu.get());
  return menu;
}

// Only unregisters the tree. Memory of the sub-menus goes with the root's unique_ptrs when
// DestroyMenu deletes it.
void Forget(MenuObject* menu) {
  for (auto& sub : menu->subMenus) {
    if (sub) Forget(sub.get());
  }
  liveMenus.erase(menu);
}

void PostChoice(UiWindow owner, int commandId) {
  PostMessage(owner, WM_COMMAND, MakeWParam(static_cast<unsigned int>(commandId), 0), 0);
}

// Each command item's action holds its id; with an owner given, choosing it also posts
// the choice there.
void Fill(QMenu& menu, const std::vector<MenuItemTemplate>& items, UiWindow notify = UiWindow()) {
  for (const MenuItemTemplate& item : items) {
    if (item.IsPopup()) {
      Fill(*menu.addMenu(QString::fromStdWString(item.text)), item.items, notify);
    } else if (item.commandId == 0 && item.text.empty()) {
      menu.addSeparator();
    } else {
      QAction* action = menu.addAction(QString::fromStdWString(item.text));
      action->setData(item.commandId);
      if (notify) {
        int commandId = item.commandId;
        QObject::connect(action, &QAction::triggered, [notify, commandId]() { PostChoice(notify, commandId); });
      }
    }
  }
}

// Moves the point by the alignment flags, then keeps the menu on the screen holding that corner.
// Example: TPM_RIGHTALIGN|TPM_BOTTOMALIGN at (500, 400) for 120x80 gives (380, 320); left-aligned
// at x 1900 on a 1920-wide screen gives 1800. Right alignment wins over centring when both are
// set.
QPoint PlaceMenu(unsigned int flags, int x, int y, QSize size) {
  if (flags & TPM_RIGHTALIGN) {
    x -= size.width();
  } else if (flags & TPM_CENTERALIGN) {
    x -= size.width() / 2;
  }
  if (flags & TPM_BOTTOMALIGN) {
    y -= size.height();
  } else if (flags & TPM_VCENTERALIGN) {
    y -= size.height() / 2;
  }
  QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
  // With no screen at all, the point stays unclamped.
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    QRect area = screen->geometry();
    // A menu wider than the screen ends at the screen's left edge, because the max is taken last.
    x = std::max(area.left(), std::min(x, area.left() + area.width() - size.width()));
    y = std::max(area.top(), std::min(y, area.top() + area.height() - size.height()));
  }
  return QPoint(x, y);
}

}  // namespace

MenuHandle LoadMenu(ModuleHandle module, int menuId) {
  if (module == nullptr) return nullptr;
  const MenuTemplate* menuTemplate = module->FindMenu(menuId);
  if (menuTemplate == nullptr) return nullptr;
  std::unique_ptr<MenuObject> menu = MakeMenu(menuTemplate->items);
  // Only the root is marked, so DestroyMenu refuses handles from GetSubMenu.
  menu->loaded = true;
  return menu.release();
}

MenuHandle GetSubMenu(MenuHandle menu, int position) {
  // Positions count every item, so a command or separator position gives null.
  if (liveMenus.count(menu) == 0 || position < 0 || position >= static_cast<int>(menu->subMenus.size())) return nullptr;
  return menu->subMenus[static_cast<std::size_t>(position)].get();
}

bool DestroyMenu(MenuHandle menu) {
  if (liveMenus.count(menu) == 0 || !menu->loaded) return false;
  Forget(menu);
  delete menu;
  return true;
}

int TrackPopupMenu(MenuHandle menu, unsigned int flags, int x, int y, UiWindow owner) {
  if (liveMenus.count(menu) == 0 || openMenu || !ui_detail::EnsureUi()) return 0;
  // A choice made later elsewhere can only come back as WM_COMMAND.
  if (taking != nullptr && owner && owner == taking->owner && !(flags & TPM_NONOTIFY)) {
    // Earlier contents are dropped. The owner is passed to Fill so each action posts its own
    // choice, and TPM_RETURNCMD gets 0 because no choice exists yet.
    taking->into->clear();
    Fill(*taking->into, menu->items, owner);
    taking->taken = true;
    return (flags & TPM_RETURNCMD) ? 0 : 1;
  }
  QMenu shown;
  Fill(shown, menu->items);
  // Separators and pop-ups add actions too, so this only rejects a template with no items.
  if (shown.actions().isEmpty()) return 0;
  openMenu = &shown;
  if (shownMenuObserver) {
    // Runs inside the menu's own loop, once the menu is on the screen.
    QTimer::singleShot(0, &shown, [&shown]() {
      if (shownMenuObserver) shownMenuObserver(shown);
    });
  }
  QAction* chosen = shown.exec(PlaceMenu(flags, x, y, shown.sizeHint()));
  openMenu = nullptr;
  // A choice whose id is 0 counts as no choice and is not posted.
  int commandId = chosen != nullptr ? chosen->data().toInt() : 0;
  if (commandId != 0 && !(flags & TPM_NONOTIFY) && owner) PostChoice(owner, commandId);
  return (flags & TPM_RETURNCMD) ? commandId : 1;
}

namespace ui_detail {

void SetShownMenuObserver(std::function<void(QMenu&)> observer) { shownMenuObserver = std::move(observer); }

QMenu* ShownMenu() { return openMenu; }

bool TakePopupMenu(UiWindow owner, QMenu& menu, const std::function<void()>& ask) {
  MenuTaking current{owner, &menu};
  MenuTaking* outer = taking;
  // The outer record is restored after ask, so nested takings each see only their own owner.
  taking = &current;
  ask();
  taking = outer;
  return current.taken;
}

}  // namespace ui_detail

}  // namespace platform
