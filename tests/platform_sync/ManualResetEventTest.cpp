/*
 * Checks that Set releases every waiter, both blocked threads and a later zero-timeout wait, and
 * that the event stays set until Reset, after which a zero-timeout wait times out again.
 */
#include "platform/sync/ManualResetEvent.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace platform;

TEST(ManualResetEvent, StaysSetForEveryWaiterUntilReset) {
  ManualResetEvent event;
  EXPECT_EQ(event.Wait(1), kWaitTimeout);
  // Starts at kWaitFailed, so a waiter that never stored its result fails the checks.
  std::uint32_t first = kWaitFailed, second = kWaitFailed;
  std::thread waiterA([&] { first = event.Wait(kInfiniteWait); });
  std::thread waiterB([&] { second = event.Wait(kInfiniteWait); });
  event.Set();
  waiterA.join();
  waiterB.join();
  EXPECT_EQ(first, kWaitObject0);
  EXPECT_EQ(second, kWaitObject0);
  EXPECT_EQ(event.Wait(0), kWaitObject0);
  event.Reset();
  EXPECT_FALSE(event.IsSet());
  EXPECT_EQ(event.Wait(0), kWaitTimeout);
}

}  // namespace
