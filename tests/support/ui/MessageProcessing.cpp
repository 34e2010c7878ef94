/*
 * Serves the UI thread's waiting events once without blocking: posted events, then pending events,
 * then events posted while those ran; nothing happens when the UI cannot start.
 */
#include "tests/support/ui/MessageProcessing.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/ui/windows/MessagePump.h"

namespace platform {

void ProcessPendingMessages() {
  if (!ui_detail::EnsureUi()) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Delivers events that handlers posted during processEvents.
  QCoreApplication::sendPostedEvents();
}

}  // namespace platform
