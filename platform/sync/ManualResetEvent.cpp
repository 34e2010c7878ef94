/*
 * Keeps a flag under one mutex: Set raises it and wakes every waiter, Reset lowers it, and Wait
 * sleeps on the condition variable until the flag is raised or the timeout passes.
 */
#include "platform/sync/ManualResetEvent.h"

#include <chrono>

namespace platform {

void ManualResetEvent::Set() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_set = true;
  }
  // Notifying after the lock is dropped is still safe, because each waiter checks the flag again
  // under the lock.
  m_changed.notify_all();
}

void ManualResetEvent::Reset() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_set = false;
}

bool ManualResetEvent::IsSet() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_set;
}

std::uint32_t ManualResetEvent::Wait(std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> guard(m_lock);
  if (timeoutMs == kInfiniteWait) {
    m_changed.wait(guard, [this] { return m_set; });
    return kWaitObject0;
  }
  // wait_for returns the flag's last value, so a Set that lands right at the deadline still
  // reports kWaitObject0.
  const bool set = m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_set; });
  return set ? kWaitObject0 : kWaitTimeout;
}

}  // namespace platform
