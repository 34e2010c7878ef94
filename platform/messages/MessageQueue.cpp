/*
 * Keeps one queue per thread in a process-wide registry that maps window handles to their owning
 * queue and procedure, and thread ids to queues. A send to another thread's window waits as a
 * SentMessage until that thread serves it in GetMessage or PeekMessage, while the sender serves
 * sends made to it. Fetch takes posted messages, then the quit request, then the earliest due
 * timer, all under the queue's lock. A thread-local holder closes the queue when its thread ends.
 */
#include "platform/messages/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cwctype>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/Process.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The clock of every timer: the steady clock, or a test's clock while a ManualTimerClock
// lives. A change of the manual time bumps the generation, after the time itself.
std::atomic<bool> g_manualClock{false};
// Manual time as a count of steady-clock ticks since that clock's epoch; the constructor seeds it
// with the real time, so due times set before keep their meaning.
std::atomic<SteadyClock::rep> g_manualNow{0};
// Bumped on every manual clock change; GetMessage records it when it goes idle, and Advance waits
// for each queue to record the new value.
std::atomic<std::uint64_t> g_clockGeneration{0};

SteadyClock::time_point TimerNow() {
  if (g_manualClock.load(std::memory_order_acquire)) {
    return SteadyClock::time_point(SteadyClock::duration(g_manualNow.load(std::memory_order_acquire)));
  }
  return SteadyClock::now();
}

struct Queue;

// A message sent from another thread, waiting for its answer.
struct SentMessage {
  Message message;
  // Answer locks and wakes this queue because the sending thread waits on its own wake variable
  // under its own lock.
  std::shared_ptr<Queue> sender;
  LResult result = 0;
  bool done = false;  // guarded by the sender's lock
};

struct Timer {
  WindowHandle window;
  std::uintptr_t id = 0;
  std::chrono::milliseconds period{0};
  // Absolute time on the TimerNow clock; period has already been clamped by SetTimer.
  SteadyClock::time_point due;
};

// Every field after threadId is guarded by lock. wake is notified for posts, incoming sends,
// answers to this thread's own sends and clock changes.
struct Queue {
  explicit Queue(long id) : threadId(id) {}
  const long threadId;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<Message> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quitRequested = false;
  int quitCode = 0;
  bool closed = false;
  // The clock generation at which GetMessage last found nothing to serve and began to
  // wait; ManualTimerClock::Advance waits on idle for it.
  std::uint64_t idleGeneration = 0;
  std::condition_variable idle;
};

// procedure is shared so a call can run after the registry lock is released, even if the window is
// removed during it. destroying makes a second DestroyWindow, such as one from a WM_DESTROY
// handler, return false.
struct WindowRecord {
  std::shared_ptr<Queue> queue;
  std::shared_ptr<WindowProcedure> procedure;
  bool destroying = false;
};

struct Registry {
  std::mutex lock;
  // Starts at 1 and only grows, so 0 stays the null handle and no handle is reused.
  std::uint64_t nextHandle = 1;
  std::unordered_map<std::uint64_t, WindowRecord> windows;
  std::unordered_map<long, std::weak_ptr<Queue>> queues;
  std::unordered_map<std::wstring, unsigned int> messageNames;
  unsigned int nextMessageNumber = kFirstRegisteredMessage;
};

// Never destroyed: threads that outlive static destruction at exit may still post.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// The result is written under the sender's lock, which its SendMessage loop holds while testing
// done, so the wake-up cannot be missed; the notify follows after unlocking.
void Answer(SentMessage& sent, LResult result) {
  {
    std::lock_guard<std::mutex> guard(sent.sender->lock);
    sent.result = result;
    sent.done = true;
  }
  sent.sender->wake.notify_all();
}

// Unanswered sends get 0 only after this queue's lock is released, since Answer takes the sender's
// lock; this file never holds two queue locks, or a queue lock and the registry lock, at once.
void CloseQueue(const std::shared_ptr<Queue>& queue) {
  std::deque<std::shared_ptr<SentMessage>> unanswered;
  {
    std::lock_guard<std::mutex> guard(queue->lock);
    queue->closed = true;
    unanswered.swap(queue->sent);
    queue->posted.clear();
    queue->timers.clear();
  }
  for (auto& sent : unanswered) Answer(*sent, 0);
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  // Removing the records invalidates every window of this thread, so later posts and sends to them
  // fail.
  for (auto it = registry.windows.begin(); it != registry.windows.end();) {
    it = it->second.queue == queue ? registry.windows.erase(it) : std::next(it);
  }
  auto entry = registry.queues.find(queue->threadId);
  // Erased only while it still names this queue, so a newer queue registered under a reused thread
  // id stays.
  if (entry != registry.queues.end() && entry->second.lock() == queue) registry.queues.erase(entry);
}

// Owns the calling thread's queue and closes it when the thread ends.
class QueueHolder {
 public:
  ~QueueHolder() {
    if (queue) CloseQueue(queue);
  }
  std::shared_ptr<Queue> queue;
};

thread_local QueueHolder t_queueHolder;

std::shared_ptr<Queue> CurrentQueue() {
  if (!t_queueHolder.queue) {
    auto queue = std::make_shared<Queue>(CurrentThreadId());
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.queues[queue->threadId] = queue;
    t_queueHolder.queue = queue;
  }
  return t_queueHolder.queue;
}

// The window's procedure when the window belongs to queue (any queue when null).
std::shared_ptr<WindowProcedure> ProcedureOf(WindowHandle window, const std::shared_ptr<Queue>& queue,
                                             std::shared_ptr<Queue>* owner = nullptr) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto it = registry.windows.find(window.Value());
  if (it == registry.windows.end()) return nullptr;
  // A window of another queue counts as missing, which limits callers to the calling thread's
  // windows.
  if (queue && it->second.queue != queue) return nullptr;
  if (owner) *owner = it->second.queue;
  return it->second.procedure;
}

// ProcedureOf has released the registry lock before the call, so the procedure may call back into
// these functions.
LResult CallProcedure(const Message& message, const std::shared_ptr<Queue>& queue) {
  auto procedure = ProcedureOf(message.window, queue);
  if (!procedure) return 0;
  return (*procedure)(message.window, message.message, message.wParam, message.lParam);
}

void ServeSentMessages(const std::shared_ptr<Queue>& queue) {
  // One message at a time, unlocked during the call; sends that arrive meanwhile are served in the
  // same pass before returning.
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      std::lock_guard<std::mutex> guard(queue->lock);
      if (queue->sent.empty()) return;
      sent = queue->sent.front();
      queue->sent.pop_front();
    }
    Answer(*sent, CallProcedure(sent->message, queue));
  }
}

bool Matches(const Message& message, WindowHandle filterWindow, unsigned int filterMin, unsigned int filterMax) {
  if (filterWindow && message.window != filterWindow) return false;
  // WM_QUIT skips only the range test; the window filter still applies to a posted one. Both
  // bounds 0 pass every message.
  if (message.message == WM_QUIT || (filterMin == 0 && filterMax == 0)) return true;
  return message.message >= filterMin && message.message <= filterMax;
}

bool TimerMatches(const Timer& timer, WindowHandle filterWindow, unsigned int filterMin, unsigned int filterMax) {
  return Matches(Message{timer.window, WM_TIMER, timer.id, 0}, filterWindow, filterMin, filterMax);
}

// With the queue's lock held: takes the next message that passes the filter.
bool Fetch(Queue& queue, Message& message, WindowHandle filterWindow, unsigned int filterMin, unsigned int filterMax,
           bool remove) {
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    // The first match wins; messages skipped by the filter stay queued in order.
    if (!Matches(*it, filterWindow, filterMin, filterMax)) continue;
    message = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  // The quit request is not filtered, and removing it clears the flag, so several PostQuitMessage
  // calls before a fetch give one WM_QUIT.
  if (queue.quitRequested) {
    message = Message{WindowHandle(), WM_QUIT, static_cast<WParam>(queue.quitCode), 0};
    if (remove) queue.quitRequested = false;
    return true;
  }
  const auto now = TimerNow();
  Timer* earliest = nullptr;
  for (Timer& timer : queue.timers) {
    if (timer.due > now || !TimerMatches(timer, filterWindow, filterMin, filterMax)) continue;
    // Among due timers the earliest due wins, so a timer held back by others comes next.
    if (!earliest || timer.due < earliest->due) earliest = &timer;
  }
  if (!earliest) return false;
  message = Message{earliest->window, WM_TIMER, earliest->id, 0};
  // Rescheduled from now, not from the old due time: with a 100 ms period and a loop stalled for
  // 350 ms, one WM_TIMER comes and the next is due 100 ms after that fetch.
  if (remove) earliest->due = now + earliest->period;
  return true;
}

std::optional<SteadyClock::time_point> NextTimerDue(const Queue& queue, WindowHandle filterWindow,
                                                    unsigned int filterMin, unsigned int filterMax) {
  std::optional<SteadyClock::time_point> next;
  for (const Timer& timer : queue.timers) {
    if (!TimerMatches(timer, filterWindow, filterMin, filterMax)) continue;
    if (!next || timer.due < *next) next = timer.due;
  }
  return next;
}

bool PostToQueue(const std::shared_ptr<Queue>& queue, const Message& message) {
  {
    std::lock_guard<std::mutex> guard(queue->lock);
    if (queue->closed) return false;
    queue->posted.push_back(message);
  }
  queue->wake.notify_all();
  return true;
}

}  // namespace

WindowHandle CreateMessageWindow(WindowProcedure procedure) {
  auto queue = CurrentQueue();
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  const std::uint64_t value = registry.nextHandle++;
  registry.windows[value] = WindowRecord{queue, std::make_shared<WindowProcedure>(std::move(procedure)), false};
  return WindowHandle(value);
}

bool DestroyWindow(WindowHandle window) {
  auto queue = CurrentQueue();
  std::shared_ptr<WindowProcedure> procedure;
  {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.windows.find(window.Value());
    // Only the owning thread may destroy, and only once; the record stays in the registry while
    // WM_DESTROY runs, so IsWindow is still true there.
    if (it == registry.windows.end() || it->second.queue != queue || it->second.destroying) return false;
    it->second.destroying = true;
    procedure = it->second.procedure;
  }
  (*procedure)(window, WM_DESTROY, 0, 0);
  // The owner may have discarded the window while handling WM_DESTROY.
  if (IsWindow(window)) (*procedure)(window, WM_NCDESTROY, 0, 0);
  // Posted messages for the window are left queued; dispatching them later gives 0.
  DiscardWindow(window);
  return true;
}

void DiscardWindow(WindowHandle window) {
  std::shared_ptr<Queue> queue;
  {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.windows.find(window.Value());
    if (it == registry.windows.end()) return;
    queue = it->second.queue;
    registry.windows.erase(it);
  }
  // Taken after the registry lock is released.
  std::lock_guard<std::mutex> guard(queue->lock);
  auto& timers = queue->timers;
  timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& timer) { return timer.window == window; }),
               timers.end());
}

bool IsWindow(WindowHandle window) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  return registry.windows.count(window.Value()) != 0;
}

bool PostMessage(WindowHandle window, unsigned int message, WParam wParam, LParam lParam) {
  std::shared_ptr<Queue> queue;
  if (!window) {
    queue = CurrentQueue();
  } else {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.windows.find(window.Value());
    if (it == registry.windows.end()) return false;
    queue = it->second.queue;
  }
  return PostToQueue(queue, Message{window, message, wParam, lParam});
}

bool PostThreadMessage(long threadId, unsigned int message, WParam wParam, LParam lParam) {
  std::shared_ptr<Queue> queue;
  {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.queues.find(threadId);
    if (it == registry.queues.end()) return false;
    queue = it->second.lock();
  }
  return queue && PostToQueue(queue, Message{WindowHandle(), message, wParam, lParam});
}

LResult SendMessage(WindowHandle window, unsigned int message, WParam wParam, LParam lParam) {
  auto self = CurrentQueue();
  std::shared_ptr<Queue> target;
  auto procedure = ProcedureOf(window, nullptr, &target);
  if (!procedure) return 0;
  // Same thread: called directly and reentrantly, with no queueing and no serving of other sends.
  if (target == self) return (*procedure)(window, message, wParam, lParam);

  auto sent = std::make_shared<SentMessage>();
  sent->message = Message{window, message, wParam, lParam};
  sent->sender = self;
  {
    std::lock_guard<std::mutex> guard(target->lock);
    // A closed target will never answer, so 0 at once; one that closes after the push answers 0
    // through CloseQueue.
    if (target->closed) return 0;
    target->sent.push_back(sent);
  }
  target->wake.notify_all();

  std::unique_lock<std::mutex> own(self->lock);
  while (!sent->done) {
    if (!self->sent.empty()) {
      // Serve what others send us while we wait, so two threads sending to each other
      // do not wait for ever.
      own.unlock();
      ServeSentMessages(self);
      own.lock();
      continue;
    }
    // done is tested under the own lock that Answer takes, so an answer between the test and the
    // wait still wakes this thread.
    self->wake.wait(own);
  }
  return sent->result;
}

void PostQuitMessage(int exitCode) {
  auto queue = CurrentQueue();
  std::lock_guard<std::mutex> guard(queue->lock);
  queue->quitRequested = true;
  queue->quitCode = exitCode;
}

int GetMessage(Message& message, WindowHandle filterWindow, unsigned int filterMin, unsigned int filterMax) {
  auto queue = CurrentQueue();
  if (filterWindow && !ProcedureOf(filterWindow, queue)) return -1;
  for (;;) {
    ServeSentMessages(queue);
    std::unique_lock<std::mutex> guard(queue->lock);
    // A send that arrived after the serving above is served before anything is fetched, so sends
    // keep their priority.
    if (!queue->sent.empty()) continue;
    // Read before the timers are looked at: an idle report then never claims a time
    // that Fetch has not seen.
    const std::uint64_t generation = g_clockGeneration.load(std::memory_order_acquire);
    if (Fetch(*queue, message, filterWindow, filterMin, filterMax, true)) return message.message == WM_QUIT ? 0 : 1;
    // Reports idle at the generation read above; Advance waits for this report before returning.
    queue->idleGeneration = generation;
    queue->idle.notify_all();
    const auto next = NextTimerDue(*queue, filterWindow, filterMin, filterMax);
    // Steady clock: sleep only until the earliest matching timer; an early or spurious wake just
    // loops.
    if (next && !g_manualClock.load(std::memory_order_acquire)) {
      queue->wake.wait_until(guard, *next);
    } else {
      // A manual clock moves only in Advance, which wakes every queue.
      queue->wake.wait(guard);
    }
  }
}

bool PeekMessage(Message& message, WindowHandle filterWindow, unsigned int filterMin, unsigned int filterMax,
                 unsigned int removeFlags) {
  auto queue = CurrentQueue();
  ServeSentMessages(queue);
  std::lock_guard<std::mutex> guard(queue->lock);
  return Fetch(*queue, message, filterWindow, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
}

LResult DispatchMessage(const Message& message) {
  // Thread messages have no procedure; a window of another thread also gives 0, since
  // CallProcedure looks only at this queue.
  if (!message.window) return 0;
  return CallProcedure(message, CurrentQueue());
}

bool TranslateMessage(const Message&) { return false; }

std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, unsigned int elapseMs) {
  auto queue = CurrentQueue();
  if (!ProcedureOf(window, queue)) return 0;
  // For example 0 becomes 10 ms, and anything above 2^31 - 1 is cut to it.
  const std::chrono::milliseconds period(std::clamp(elapseMs, kMinimumTimerMs, kMaximumTimerMs));
  const auto due = TimerNow() + period;
  std::lock_guard<std::mutex> guard(queue->lock);
  auto it = std::find_if(queue->timers.begin(), queue->timers.end(),
                         [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  if (it != queue->timers.end()) {
    it->period = period;
    it->due = due;
  } else {
    queue->timers.push_back(Timer{window, id, period, due});
  }
  return id != 0 ? id : 1;
}

bool KillTimer(WindowHandle window, std::uintptr_t id) {
  auto queue = CurrentQueue();
  std::lock_guard<std::mutex> guard(queue->lock);
  auto it = std::find_if(queue->timers.begin(), queue->timers.end(),
                         [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  // Only the calling thread's timers are searched, so a timer of another thread's window gives
  // false.
  if (it == queue->timers.end()) return false;
  queue->timers.erase(it);
  return true;
}

namespace {

std::vector<std::shared_ptr<Queue>> LiveQueues() {
  std::vector<std::shared_ptr<Queue>> queues;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  for (auto& entry : registry.queues) {
    if (auto queue = entry.second.lock()) queues.push_back(queue);
  }
  return queues;
}

// Every waiting GetMessage looks at the clock again. The queue's lock is taken first, so
// a thread between its look at the timers and its wait cannot miss the wake-up.
void WakeEveryQueue(const std::vector<std::shared_ptr<Queue>>& queues) {
  for (const auto& queue : queues) {
    { std::lock_guard<std::mutex> guard(queue->lock); }
    queue->wake.notify_all();
  }
}

}  // namespace

ManualTimerClock::ManualTimerClock() {
  assert(!g_manualClock.load());
  // The time first, then the generation, then the flag: the release store of the flag makes the
  // seeded time visible to TimerNow.
  g_manualNow.store(SteadyClock::now().time_since_epoch().count(), std::memory_order_release);
  g_clockGeneration.fetch_add(1, std::memory_order_acq_rel);
  g_manualClock.store(true, std::memory_order_release);
  WakeEveryQueue(LiveQueues());
}

ManualTimerClock::~ManualTimerClock() {
  g_manualClock.store(false, std::memory_order_release);
  g_clockGeneration.fetch_add(1, std::memory_order_acq_rel);
  WakeEveryQueue(LiveQueues());
}

bool ManualTimerClock::Advance(std::chrono::milliseconds step) {
  // The step in steady-clock ticks, added to the manual time before the generation moves, as
  // GetMessage's ordering needs.
  const auto nanoseconds = std::chrono::duration_cast<SteadyClock::duration>(step).count();
  g_manualNow.fetch_add(nanoseconds, std::memory_order_acq_rel);
  const std::uint64_t generation = g_clockGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
  const auto queues = LiveQueues();
  WakeEveryQueue(queues);
  // One deadline for all queues together, not 30 seconds each.
  const auto deadline = SteadyClock::now() + std::chrono::seconds(30);
  for (const auto& queue : queues) {
    // The caller's own queue is served by the caller, after this returns.
    if (queue == t_queueHolder.queue) continue;
    std::unique_lock<std::mutex> guard(queue->lock);
    // Waiting on a queue ends once it is closed, has no timers, or has gone idle at this
    // generation or later; a queue made after the snapshot is not waited on.
    while (!queue->closed && !queue->timers.empty() && queue->idleGeneration < generation) {
      if (queue->idle.wait_until(guard, deadline) == std::cv_status::timeout) return false;
    }
  }
  return true;
}

unsigned int RegisterWindowMessage(const std::wstring& name) {
  if (name.empty()) return 0;
  std::wstring key = name;
  for (wchar_t& ch : key) ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto it = registry.messageNames.find(key);
  if (it != registry.messageNames.end()) return it->second;
  // Once the range is used up, new names get 0 and are not recorded; known names still get their
  // number.
  if (registry.nextMessageNumber > kLastRegisteredMessage) return 0;
  const unsigned int number = registry.nextMessageNumber++;
  registry.messageNames.emplace(key, number);
  return number;
}

}  // namespace platform
