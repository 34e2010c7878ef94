#pragma once
// Inside the UI layer only: the pop-up menu TrackPopupMenu shows now, and who is told
// once one is on the screen (tests drive menus from there); and a menu taken over to be
// shown by someone else. Not for program code.
#include <QMenu>

#include <functional>

#include "platform/ui/windows/UiWindow.h"

namespace platform::ui_detail {

// Called inside TrackPopupMenu's loop with the menu once it is shown; an empty function
// removes it.
void SetShownMenuObserver(std::function<void(QMenu&)> observer);
// The menu TrackPopupMenu shows now; null when none is open.
QMenu* ShownMenu();
// Runs ask. A menu that TrackPopupMenu is asked meanwhile to show for owner, with its
// choice posted, is not shown but put into menu (replacing what it held); choosing an
// item of menu later posts WM_COMMAND to owner as the shown menu would have. False when
// ask showed no such menu.
bool TakePopupMenu(UiWindow owner, QMenu& menu, const std::function<void()>& ask);

}  // namespace platform::ui_detail
