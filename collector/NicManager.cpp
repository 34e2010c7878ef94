/*
 * Each WatchNics step lists the adapters that can be captured, retires workers whose adapter is
 * gone, changed or failed, and starts a worker for each listed adapter that has none. Retired
 * workers hand their last counts to the retired totals. CollectCounts empties those totals
 * together with the running workers' counts, and PutBackCounts refills them after a failed write.
 * Workers are stopped in two passes, all stop flags first and then Stop. m_retryNames keeps, from
 * one step to the next, the names whose open failure is already logged.
 */
#include "collector/NicManager.h"

#include <pcap/pcap.h>

#include <cerrno>

#include "common/Saturating.h"

namespace Velunor::Quillon {

namespace {

// The last-error value a failed enumeration leaves behind.
constexpr int kEnumerationFailedCode = 0x2001;

}  // namespace

CNicManager::CNicManager(int totalBufferMB, int timeoutMs, const IpFilterHeader& filter)
    : m_filterRef(filter), m_totalBufferMB(totalBufferMB), m_timeoutMs(timeoutMs) {}

CNicManager::~CNicManager() { StopAll(); }

void CNicManager::StopAll() {
  // Every worker reads on for a moment after its stop request: ask them all first, so
  // they finish together.
  for (std::unique_ptr<CaptureWorker>& worker : m_workers) worker->SetStopFlag(1);
  for (std::unique_ptr<CaptureWorker>& worker : m_workers) {
    worker->Stop();
    worker.reset();
  }
  m_workers.clear();
}

void CNicManager::WatchNics() {
  std::vector<CNicInfo> list;
  EnumerateNics(list);
  RetireWorkers(list);
  RegisterWorkers(list);
}

void CNicManager::EnumerateNics(std::vector<CNicInfo>& list) {
  list.clear();
  pcap_if_t* chain = nullptr;
  char errorBuffer[PCAP_ERRBUF_SIZE] = {};
  // On failure the list stays empty, so the next RetireWorkers retires every running worker.
  if (pcap_findalldevs(&chain, errorBuffer) == -1) {
    errno = kEnumerationFailedCode;
    return;
  }
  for (const pcap_if_t* entry = chain; entry != nullptr; entry = entry->next) {
    CNicInfo nic;
    if (nic.SetFromPcapIf(entry) == 1) {
      list.push_back(nic);
      // Only adapters accepted by SetFromPcapIf count toward the cap, and the break still reaches
      // pcap_freealldevs below.
      if (list.size() == kMaxAdapters) {
        break;
      }
    }
  }
  pcap_freealldevs(chain);
}

void CNicManager::RetireWorkers(const std::vector<CNicInfo>& list) {
  std::vector<std::unique_ptr<CaptureWorker>> retiring;
  for (auto it = m_workers.begin(); it != m_workers.end();) {
    const CNicInfo& running = (*it)->GetNic();
    const CNicInfo* listed = nullptr;
    for (const CNicInfo& nic : list) {
      if (running.IsSameName(nic.GetName()) == 1) {
        listed = &nic;
        break;
      }
    }
    // A worker is matched by name; a name not listed, or listed with any field changed, retires
    // it.
    const bool unchanged = listed != nullptr && running.IsSame(*listed) == 1;
    const bool failed = (*it)->HasFailed();
    if (unchanged && !failed) {
      ++it;
      continue;
    }
    // An unchanged adapter that could not be opened gets a new worker in this step; its
    // failure is already logged. Any other retirement makes a next failure news again.
    if (unchanged && (*it)->GetState() == CaptureWorker::State::kOpenFailed) {
      m_retryNames.insert(running.GetName());
    } else {
      m_retryNames.erase(running.GetName());
    }
    retiring.push_back(std::move(*it));
    it = m_workers.erase(it);
  }
  // Stop requests first, so the workers' last reads run side by side.
  for (const std::unique_ptr<CaptureWorker>& worker : retiring) worker->SetStopFlag(1);
  for (const std::unique_ptr<CaptureWorker>& worker : retiring) {
    worker->Stop();
    // Counts are taken after Stop, so the totals get what the worker counted up to its end.
    TakeCountsOf(*worker);
  }
}

void CNicManager::TakeCountsOf(CaptureWorker& worker) {
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  std::uint64_t unknown = 0;
  worker.TakeCounts(sent, received, unknown);
  PutBackCounts(sent, received, unknown);
}

int CNicManager::ComputeShare(int totalBufferMB, std::size_t adapterCount) {
  if (adapterCount == 0) {
    return totalBufferMB < 1 ? 1 : totalBufferMB;
  }
  // Example: 64 MB over 3 adapters gives 21; 2 MB over 10 adapters gives 0, which is raised to 1.
  const int share = totalBufferMB / static_cast<int>(adapterCount);
  return share < 1 ? 1 : share;
}

bool CNicManager::HasWorkerFor(const std::wstring& name) const {
  for (const std::unique_ptr<CaptureWorker>& worker : m_workers) {
    if (worker->GetNic().IsSameName(name) == 1) {
      return true;
    }
  }
  return false;
}

void CNicManager::RegisterWorkers(const std::vector<CNicInfo>& list) {
  if (list.empty()) {
    return;
  }
  // The divisor counts every listed adapter, also those whose worker keeps running, so each new
  // worker gets the share it would have if all started together.
  const int share = ComputeShare(m_totalBufferMB, list.size());
  for (const CNicInfo& nic : list) {
    if (HasWorkerFor(nic.GetName())) {
      continue;
    }
    m_workers.push_back(std::make_unique<CaptureWorker>(nic, m_filterRef, share, m_timeoutMs));
    // SetRetry comes before Start, so the worker treats its very first open attempt as a retry.
    if (m_retryNames.count(nic.GetName()) != 0) m_workers.back()->SetRetry();
    m_workers.back()->Start();
  }
}

void CNicManager::CollectCounts(std::uint64_t& sent, std::uint64_t& received, std::uint64_t& unknown) {
  // Running workers' counts are added into the retired totals first, so a single saturating sum
  // covers both before the totals are handed over and zeroed.
  for (const std::unique_ptr<CaptureWorker>& worker : m_workers) TakeCountsOf(*worker);
  sent = m_retiredSent;
  received = m_retiredReceived;
  unknown = m_retiredUnknown;
  m_retiredSent = 0;
  m_retiredReceived = 0;
  m_retiredUnknown = 0;
}

void CNicManager::PutBackCounts(std::uint64_t sent, std::uint64_t received, std::uint64_t unknown) {
  m_retiredSent = Common::AddSaturated(m_retiredSent, sent);
  m_retiredReceived = Common::AddSaturated(m_retiredReceived, received);
  m_retiredUnknown = Common::AddSaturated(m_retiredUnknown, unknown);
}

}  // namespace Velunor::Quillon
