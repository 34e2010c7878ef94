// Frame classification speed, and the worker's whole receive path over a savefile
// against a bare pcap_dispatch loop over the same file that only sums wire lengths; each
// for an Ethernet link and for a link of PPPoE frames.
#include <benchmark/benchmark.h>
#include <pcap/pcap.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/CaptureBenchSupport.h"
#include "collector/CaptureWorker.h"
#include "tests/collector_capture/CaptureTestSupport.h"
#include "tests/collector_capture/CaptureWorkerTestPeer.h"

using Velunor::Quillon::CaptureWorker;
using Velunor::Quillon::CaptureWorkerTestPeer;
using Velunor::Quillon::CNicInfo;
using Velunor::Quillon::IpFilterHeader;
using namespace capture_test;

using Velunor::Quillon::kLinkTypeEthernet;
using Velunor::Quillon::kLinkTypePPPoE;

namespace {

CNicInfo BenchAdapter() {
  FakeAdapter adapter("eth-bench", "Bench adapter");
  adapter.IPv4("192.168.1.2", "255.255.255.0").IPv6("2001:db8:1::2", "ffff:ffff:ffff:ffff::");
  return adapter.Nic();
}

// None of these three addresses occurs in FrameMix or PPPoEMix.
IpFilterHeader BenchExclusions() {
  IpFilterHeader list;
  for (const wchar_t* address : {L"203.0.113.9", L"198.51.100.7", L"2001:db8:ff::9"}) list.AddAddress(address);
  return list;
}

// 100 frames: each kind of frame as many times as it is given, in this order.
std::vector<Bytes> Mix(const std::vector<std::pair<int, Bytes>>& kinds) {
  // Frames are copied kind after kind, not interleaved. Both mixes' counts add to 100
  // (60+20+10+5+3+2 and 60+20+15+3+2), which Savefile relies on when it repeats a mix
  // kSavefileFrames / 100 times.
  std::vector<Bytes> frames;
  for (const auto& [count, frame] : kinds) frames.insert(frames.end(), static_cast<std::size_t>(count), frame);
  return frames;
}

// A download-heavy mix: full-size frames in, acknowledgements out, some IPv6, some LAN
// and multicast chatter, ARP.
std::vector<Bytes> FrameMix() {
  // Each entry is a count and a frame, the count first.
  return Mix({{60, IPv4Frame("93.184.216.34", "192.168.1.2", 1514)},
              {20, IPv4Frame("192.168.1.2", "93.184.216.34", 66)},
              {10, IPv6Frame("2606:2800:220:1::1", "2001:db8:1::2", 1294)},
              {5, IPv4Frame("192.168.1.2", "192.168.1.1", 342)},
              {3, IPv4Frame("192.168.1.7", "224.0.0.251", 120)},
              {2, EthernetFrame(0x0806, 60)}});
}

// The same line behind PPPoE: what a link of type 51 carries, or the session frames on
// the Ethernet adapter beneath it.
std::vector<Bytes> PPPoEMix() {
  // The LCP-style last entry carries no IP packet.
  return Mix({{60, PPPoEIPv4Frame("93.184.216.34", "192.168.1.2", 1506)},
              {20, PPPoEIPv4Frame("192.168.1.2", "93.184.216.34", 74)},
              {15, PPPoEIPv6Frame("2606:2800:220:1::1", "2001:db8:1::2", 1294)},
              {3, PPPoEIPv4Frame("192.168.1.2", "224.0.0.251", 120)},
              {2, PPPoEFrame(0xC021, 60)}});
}

// Savefile uses this for the PPPoE link type, so that file's frames begin at the PPPoE header and
// carry no Ethernet header.
std::vector<Bytes> Unframed(const std::vector<Bytes>& frames) {
  std::vector<Bytes> unframed;
  for (const Bytes& frame : frames) unframed.push_back(WithoutEthernetHeader(frame));
  return unframed;
}

void Classify(benchmark::State& state, const std::vector<Bytes>& frames) {
  // Headers and the byte total are built once, outside the timed loop.
  std::vector<pcap_pkthdr> headers(frames.size());
  std::int64_t bytes = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Setting caplen equal to len hands over the whole frame, as if nothing had been cut by the
    // snapshot length.
    headers[i].caplen = headers[i].len = static_cast<bpf_u_int32>(frames[i].size());
    bytes += static_cast<std::int64_t>(frames[i].size());
  }
  // The worker is never started here: no thread, no capture handle. Frames go straight in through
  // the test peer.
  CaptureWorker worker(BenchAdapter(), BenchExclusions(), 1, 1000);
  for (auto _ : state) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
      CaptureWorkerTestPeer::DispatchFrame(worker, headers[i], frames[i].data());
    }
    // ReadBatch calls AddReadCounts once after each pcap_dispatch. Calling it once per pass of 100
    // frames puts that locked addition into the timing at a similar rate.
    CaptureWorkerTestPeer::AddReadCounts(worker);
  }
  // The counts are taken once after the timed loop and kept alive through DoNotOptimize.
  TrafficCounts counts = Take(worker);
  benchmark::DoNotOptimize(counts);
  // Items are frames: for example, 100 per pass times the number of passes.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames.size()));
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK_CAPTURE(Classify, ethernet, FrameMix());
BENCHMARK_CAPTURE(Classify, pppoe_on_ethernet, PPPoEMix());

// One savefile of 200,000 frames of a mix for each link type, written once.
constexpr std::int64_t kSavefileFrames = 200000;
// The process id keeps concurrent runs apart, and the link type gives each type its own file.
std::string SavefilePath(int linkType) {
  return "/tmp/capture-bench-" + std::to_string(getpid()) + "-" + std::to_string(linkType) + ".pcap";
}
// Each link type's file is written at most once per process. BareDispatch and the Ethernet
// WorkerReceivePath therefore read the same file.
const std::string& Savefile(int linkType) {
  // std::map nodes stay put on insertion, so the returned references remain valid after later
  // writes.
  static std::map<int, std::string> written;
  auto found = written.find(linkType);
  if (found != written.end()) return found->second;
  const std::vector<Bytes> mix = linkType == kLinkTypePPPoE ? Unframed(PPPoEMix()) : FrameMix();
  std::vector<SavedFrame> frames;
  // 200000 / 100 = 2000 rounds of a 100-frame mix, so 200,000 frames in all.
  for (std::int64_t round = 0; round < kSavefileFrames / 100; ++round) {
    for (const Bytes& frame : mix) frames.push_back({frame, 0});
  }
  const std::string path = SavefilePath(linkType);
  WriteSavefile(path, linkType, frames);
  // The removal hook is registered only with the first file written. It removes both types' paths;
  // std::remove on a path never written just fails.
  if (written.empty()) {
    std::atexit([] {
      for (int type : {kLinkTypeEthernet, kLinkTypePPPoE}) std::remove(SavefilePath(type).c_str());
    });
  }
  return written.emplace(linkType, path).first->second;
}

// The worker is constructed once, outside the timing, and serves every pass over the savefile.
void WorkerReceivePath(benchmark::State& state, int linkType) {
  const std::string& path = Savefile(linkType);
  CaptureWorker worker(BenchAdapter(), BenchExclusions(), 1, 1000);
  for (auto _ : state) {
    ReceiveSavefile(worker, path);
  }
  TrafficCounts counts = Take(worker);
  benchmark::DoNotOptimize(counts);
  state.SetItemsProcessed(state.iterations() * kSavefileFrames);
}
BENCHMARK_CAPTURE(WorkerReceivePath, ethernet, kLinkTypeEthernet)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WorkerReceivePath, pppoe_link, kLinkTypePPPoE)->Unit(benchmark::kMillisecond);

// Only the Ethernet file is read, with a callback that sums wire lengths and does no
// classification.
void BareDispatch(benchmark::State& state) {
  const std::string& path = Savefile(kLinkTypeEthernet);
  std::uint64_t sum = 0;
  for (auto _ : state) {
    char error[PCAP_ERRBUF_SIZE] = {};
    // The file is opened anew inside every timed pass.
    pcap_t* handle = pcap_open_offline(path.c_str(), error);
    // A read that hands over nothing means the end of a savefile, and a negative result ends the
    // loop as well.
    while (pcap_dispatch(handle, -1, capture_bench::SumWireLength, reinterpret_cast<u_char*>(&sum)) > 0) {
    }
    pcap_close(handle);
  }
  // The sum grows across all passes and is kept alive so the callback's work is not dropped.
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kSavefileFrames);
}
BENCHMARK(BareDispatch)->Unit(benchmark::kMillisecond);

}  // namespace
