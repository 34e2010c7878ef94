#pragma once
// Reaches the capture worker's private receive path, so a savefile or a frame in a
// buffer of its own can be fed through the same code as a live adapter: used by the
// capture tests, the benchmarks and the frame fuzzer.
#include <pcap/pcap.h>

#include <cstdint>

#include "collector/CaptureWorker.h"

namespace Velunor::Quillon {

class CaptureWorkerTestPeer {
 public:
  static void ReceiveLoop(CaptureWorker& worker, pcap_t* handle) { worker.ReceiveLoop(handle); }
  // One frame classified as a read hands it over (its wire length counts), into the
  // counts of the read under way; AddReadCounts ends the read as the receive loop does.
  static void DispatchFrame(CaptureWorker& worker, const pcap_pkthdr& header, const std::uint8_t* data) {
    worker.DispatchFrame(header, data, header.len);
  }
  static void AddReadCounts(CaptureWorker& worker) { worker.AddReadCounts(); }
};

}  // namespace Velunor::Quillon
