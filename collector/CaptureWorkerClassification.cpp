// The classification of the captured frames: each is read with the layout of its link
// type, the address rules decide whether it counts (local, multicast, excluded) and where
// (sent, received or unknown), and the per-frame trace lines are written.
#include "collector/CaptureWorker.h"

#include <arpa/inet.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "collector/AddressText.h"
#include "common/ConfigSettings.h"
#include "common/LogMessage.h"

namespace Velunor::Quillon {

namespace {

using IPv6Address = IpFilterHeader::IPv6Address;

// These are compared with the 16-bit values that FrameView's ReadU16 returns, at offset 12 for the
// EtherType and at offset 20 for the PPP protocol.
constexpr std::uint16_t kEtherTypeIPv4 = 0x0800;
constexpr std::uint16_t kEtherTypeIPv6 = 0x86DD;
constexpr std::uint16_t kEtherTypePPPoESession = 0x8864;
constexpr std::uint16_t kPPPProtocolIPv4 = 0x0021;
constexpr std::uint16_t kPPPProtocolIPv6 = 0x0057;

// Offsets from the start of an Ethernet frame.
constexpr std::size_t kEtherTypeOffset = 12;
// IPv4 addresses sit 12 and 16 bytes into the IP header, behind the 14-byte Ethernet header:
// 14+12=26 and 14+16=30. IPv6 addresses sit 8 and 24 bytes in: 22 and 38.
constexpr std::size_t kIPv4SourceOffset = 26;
constexpr std::size_t kIPv4DestinationOffset = 30;
constexpr std::size_t kIPv6SourceOffset = 22;
constexpr std::size_t kIPv6DestinationOffset = 38;
// PPPoE adds a 6-byte header, so the PPP protocol field is at 14+6=20 and its IP header starts at
// 22. That gives 34/38 for IPv4 and 30/46 for IPv6. The IPv6 destination then ends at 46+16=62.
constexpr std::size_t kPPPProtocolOffset = 20;
constexpr std::size_t kPPPoEIPv4SourceOffset = 34;
constexpr std::size_t kPPPoEIPv4DestinationOffset = 38;
constexpr std::size_t kPPPoEIPv6SourceOffset = 30;
constexpr std::size_t kPPPoEIPv6DestinationOffset = 46;
// The code byte follows the version/type byte of the PPPoE header (14+1). Session frames carry
// code 0; discovery frames carry other codes.
constexpr std::size_t kPPPoECodeOffset = 15;
constexpr std::uint8_t kPPPoESessionCode = 0x00;
// The PPPoE header (6 bytes) and the PPP protocol field (2) are not traffic of the line.
constexpr std::uint64_t kPPPoEOverhead = 8;

// These select the log gate. Counted frames log at trace level; local, multicast and excluded
// frames log only at full trace.
constexpr int kCounted = 2;
constexpr int kNotCounted = 3;
constexpr wchar_t kLocalLabel[] = L"Local Packet";
constexpr wchar_t kMulticastLabel[] = L"Multicast Packet";
constexpr wchar_t kExclusionLabel[] = L"Exclusion Packet";
constexpr wchar_t kCountLabel[] = L"Count Packet";

// Inclusive at both ends. Both the value and the bounds must be in host order, as Address builds
// them.
bool InRange(std::uint32_t hostOrder, std::uint32_t first, std::uint32_t last) {
  return hostOrder >= first && hostOrder <= last;
}

// Builds a host-order address from dotted parts, e.g. Address(172,16,0,0) = 0xAC100000.
constexpr std::uint32_t Address(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

// Copies all 16 bytes; the result is ReadBytes's, so a frame too short for the address yields
// false.
bool ReadIPv6(const FrameView& frame, std::size_t offset, IPv6Address& address) {
  return frame.ReadBytes(offset, address.data(), address.size());
}

}  // namespace

bool IsTraceLogEnabled() { return Common::GetLogLevel() > 4; }

bool IsFullTraceLogEnabled() { return Common::GetLogLevel() > 5; }

// The view is limited to min(caplen, size), so no byte past the captured part is read. The link's
// synthetic header lets every offset below stay Ethernet-based.
void CaptureWorker::DispatchFrame(const pcap_pkthdr& header, const std::uint8_t* data, std::uint32_t size) {
  const std::size_t readable = header.caplen < size ? header.caplen : size;
  const LinkType& link = *m_linkType;
  const FrameView frame(data, readable, link.syntheticHeader, link.syntheticHeaderLength);
  // On such a link, a frame too short to hold the code, or any non-session frame, is dropped
  // uncounted.
  if (link.sessionFramesOnly) {
    std::uint8_t code = 0;
    if (!frame.ReadBytes(kPPPoECodeOffset, &code, 1) || code != kPPPoESessionCode) {
      return;
    }
  }
  std::uint16_t etherType = 0;
  // A frame too short for the EtherType counts nothing.
  if (!frame.ReadU16(kEtherTypeOffset, etherType)) {
    return;
  }
  // Computed once here, in 64 bits, from the wire length; every Count* call receives this size.
  const std::uint64_t counted = link.CountedSize(size);
  switch (etherType) {
    case kEtherTypeIPv4:
      CountIPv4(frame, counted);
      break;
    case kEtherTypeIPv6:
      CountIPv6(frame, counted);
      break;
    case kEtherTypePPPoESession:
      CountPPPoE(frame, counted);
      break;
    // Any other EtherType (ARP, or an 802.1Q tag that moves the EtherType 4 bytes on) is neither
    // counted nor logged.
    default:
      break;
  }
}

// CountIPv4, CountIPv6 and the two halves of CountPPPoE follow one pattern on purpose:
// one template over the address type took more instructions per frame, mostly on PPPoE
// frames, which then pass through one more call.
void CaptureWorker::CountIPv4(const FrameView& frame, std::uint64_t size) {
  std::uint32_t source = 0;
  std::uint32_t destination = 0;
  // Both addresses are kept as stored in the frame. The range rules convert them with ntohl; the
  // own-address and exclusion checks receive them as read.
  if (!frame.ReadStored32(kIPv4SourceOffset, source) || !frame.ReadStored32(kIPv4DestinationOffset, destination)) {
    return;
  }
  const wchar_t* label = kCountLabel;
  if (IsLocalIPv4(source, destination)) {
    label = kLocalLabel;
  } else if (IsMulticastIPv4(source, destination)) {
    label = kMulticastLabel;
  } else if (m_filter.IsExcludedIPv4(source) || m_filter.IsExcludedIPv4(destination)) {
    label = kExclusionLabel;
  } else if (IsSentIPv4(source)) {
    m_readCounts.sent += size;
  } else if (IsReceivedIPv4(destination)) {
    m_readCounts.received += size;
  } else {
    m_readCounts.unknown += size;
  }
  // The label keeps kCountLabel exactly when a counter grew, so pointer identity gives the kind.
  const int kind = label == kCountLabel ? kCounted : kNotCounted;
  // Checked here, before the call, so a frame builds no address text while its gate is off.
  if (IsDebugLineEnabled(kind)) {
    DebugLog(kind, label, source, destination, size, 0);
  }
}

// Same chain as CountIPv4, with whole 16-byte addresses compared.
void CaptureWorker::CountIPv6(const FrameView& frame, std::uint64_t size) {
  IPv6Address source;
  IPv6Address destination;
  if (!ReadIPv6(frame, kIPv6SourceOffset, source) || !ReadIPv6(frame, kIPv6DestinationOffset, destination)) {
    return;
  }
  const wchar_t* label = kCountLabel;
  if (IsLocalIPv6(source, destination)) {
    label = kLocalLabel;
  } else if (IsMulticastIPv6(source, destination)) {
    label = kMulticastLabel;
  } else if (m_filter.IsExcludedIPv6(source) || m_filter.IsExcludedIPv6(destination)) {
    label = kExclusionLabel;
  } else if (IsSentIPv6(source)) {
    m_readCounts.sent += size;
  } else if (IsReceivedIPv6(destination)) {
    m_readCounts.received += size;
  } else {
    m_readCounts.unknown += size;
  }
  const int kind = label == kCountLabel ? kCounted : kNotCounted;
  if (IsDebugLineEnabled(kind)) {
    DebugLog(kind, label, source, destination, size, 0);
  }
}

// PPPoE frames have no local or direction test. Every counted one goes to unknown, sized without
// the 8 header bytes: a 100-byte frame adds 92.
void CaptureWorker::CountPPPoE(const FrameView& frame, std::uint64_t size) {
  std::uint16_t protocol = 0;
  if (!frame.ReadU16(kPPPProtocolOffset, protocol)) {
    return;
  }
  // Every frame that reaches here holds at least the Ethernet, PPPoE and PPP headers,
  // so the size cannot drop below zero.
  const std::uint64_t payloadSize = size - kPPPoEOverhead;
  // PPP protocols other than IPv4 and IPv6 (link or authentication control) count nothing.
  if (protocol == kPPPProtocolIPv4) {
    std::uint32_t source = 0;
    std::uint32_t destination = 0;
    if (!frame.ReadStored32(kPPPoEIPv4SourceOffset, source) ||
        !frame.ReadStored32(kPPPoEIPv4DestinationOffset, destination)) {
      return;
    }
    const wchar_t* label = kCountLabel;
    // Unlike plain IPv4, private addresses on both ends are still counted here.
    if (IsMulticastIPv4(source, destination)) {
      label = kMulticastLabel;
    } else if (m_filter.IsExcludedIPv4(source) || m_filter.IsExcludedIPv4(destination)) {
      label = kExclusionLabel;
    }
    const int kind = label == kCountLabel ? kCounted : kNotCounted;
    if (IsDebugLineEnabled(kind)) {
      DebugLog(kind, label, source, destination, payloadSize, 1);
    }
    if (kind == kCounted) {
      m_readCounts.unknown += payloadSize;
    }
  } else if (protocol == kPPPProtocolIPv6) {
    IPv6Address source;
    IPv6Address destination;
    if (!ReadIPv6(frame, kPPPoEIPv6SourceOffset, source) || !ReadIPv6(frame, kPPPoEIPv6DestinationOffset, destination)) {
      return;
    }
    const wchar_t* label = kCountLabel;
    if (IsMulticastIPv6(source, destination)) {
      label = kMulticastLabel;
    } else if (m_filter.IsExcludedIPv6(source) || m_filter.IsExcludedIPv6(destination)) {
      label = kExclusionLabel;
    }
    const int kind = label == kCountLabel ? kCounted : kNotCounted;
    if (IsDebugLineEnabled(kind)) {
      DebugLog(kind, label, source, destination, payloadSize, 1);
    }
    if (kind == kCounted) {
      m_readCounts.unknown += payloadSize;
    }
  }
}

int CaptureWorker::IsLocalIPv4(std::uint32_t source, std::uint32_t destination) {
  struct PrivateBlock {
    std::uint32_t first;
    std::uint32_t last;
  };
  static constexpr PrivateBlock kBlocks[] = {
      {Address(10, 0, 0, 0), Address(10, 255, 255, 255)},
      {Address(172, 16, 0, 0), Address(172, 31, 255, 255)},
      {Address(192, 168, 0, 0), Address(192, 168, 255, 255)},
  };
  // The frame's addresses are in network order; converting them makes the range comparisons with
  // the Address bounds valid.
  const std::uint32_t from = ntohl(source);
  const std::uint32_t to = ntohl(destination);
  for (const PrivateBlock& block : kBlocks) {
    if (InRange(from, block.first, block.last) && InRange(to, block.first, block.last)) {
      return 1;
    }
  }
  return 0;
}

int CaptureWorker::IsMulticastIPv4(std::uint32_t source, std::uint32_t destination) {
  constexpr std::uint32_t kFirst = Address(224, 0, 0, 0);
  constexpr std::uint32_t kLast = Address(239, 255, 255, 255);
  return InRange(ntohl(source), kFirst, kLast) || InRange(ntohl(destination), kFirst, kLast) ? 1 : 0;
}

// Both ends must begin with the full 8 bytes FE80:0:0:0.
int CaptureWorker::IsLocalIPv6(const IPv6Address& source, const IPv6Address& destination) {
  static constexpr std::uint8_t kLinkLocalPrefix[8] = {0xFE, 0x80, 0, 0, 0, 0, 0, 0};
  return std::memcmp(source.data(), kLinkLocalPrefix, sizeof kLinkLocalPrefix) == 0 &&
                 std::memcmp(destination.data(), kLinkLocalPrefix, sizeof kLinkLocalPrefix) == 0
             ? 1
             : 0;
}

// A first byte of 0xFF at either end marks multicast.
int CaptureWorker::IsMulticastIPv6(const IPv6Address& source, const IPv6Address& destination) {
  return source[0] == 0xFF || destination[0] == 0xFF ? 1 : 0;
}

// Exact equality with the adapter's one IPv4 address.
int CaptureWorker::IsSentIPv4(std::uint32_t source) const { return source == m_nic.GetIPv4Address() ? 1 : 0; }

int CaptureWorker::IsReceivedIPv4(std::uint32_t destination) const {
  return destination == m_nic.GetIPv4Address() ? 1 : 0;
}

// A linear search over the adapter's IPv6 entries, run for every IPv6 frame that reaches the
// direction tests. Sent and received share it.
int CaptureWorker::IsOwnIPv6(const IPv6Address& address) const {
  for (const NicIPv6Entry& entry : m_nic.IPv6Entries()) {
    if (entry.address == address) {
      return 1;
    }
  }
  return 0;
}

int CaptureWorker::IsSentIPv6(const IPv6Address& source) const { return IsOwnIPv6(source); }

int CaptureWorker::IsReceivedIPv6(const IPv6Address& destination) const { return IsOwnIPv6(destination); }

// Counted lines need LogLevel above 4; the others need above 5. Both gates were read when the
// worker was made.
bool CaptureWorker::IsDebugLineEnabled(int kind) const {
  return (kind == kCounted && m_traceLog) || (kind == kNotCounted && m_fullTraceLog);
}

namespace {

// The size is zero-padded to five digits (60 → "00060"); larger sizes keep every digit. 24 wide
// characters hold the 20 digits of the largest 64-bit value.
std::wstring PacketLine(const wchar_t* label, const wchar_t* type, const std::wstring& source,
                        const std::wstring& destination, std::uint64_t size, const std::wstring& nic) {
  wchar_t sizeText[24];
  std::swprintf(sizeText, sizeof sizeText / sizeof sizeText[0], L"%05llu", static_cast<unsigned long long>(size));
  return std::wstring(label) + L" type " + type + L" src " + source + L" dest " + destination + L" size " +
         sizeText + L" nic " + nic;
}

// Both DebugLog overloads log under this one function name.
constexpr wchar_t kDebugLogFunction[] = L"Velunor::Quillon::CaptureWorker::DebugLog";

}  // namespace

void CaptureWorker::DebugLog(int kind, const wchar_t* label, std::uint32_t source, std::uint32_t destination,
                             std::uint64_t size, int pppoe) const {
  // Rechecked so a caller that skips its own check still logs nothing while the gate is off.
  if (!IsDebugLineEnabled(kind)) {
    return;
  }
  // pppoe 1 marks a frame taken from a PPPoE session, and it only changes the type text.
  Common::Log::WriteLog(kDebugLogFunction, __LINE__,
                        PacketLine(label, pppoe == 1 ? L"PPPoE(IPv4)" : L"IPv4", FormatIPv4Text(source, true),
                                   FormatIPv4Text(destination, true), size, m_nic.GetDescription()),
                        Common::Log::kDebug);
}

void CaptureWorker::DebugLog(int kind, const wchar_t* label, const IPv6Address& source,
                             const IPv6Address& destination, std::uint64_t size, int pppoe) const {
  // Same gate as the IPv4 overload.
  if (!IsDebugLineEnabled(kind)) {
    return;
  }
  Common::Log::WriteLog(kDebugLogFunction, __LINE__,
                        PacketLine(label, pppoe == 1 ? L"PPPoE(IPv6)" : L"IPv6", FormatIPv6Text(source),
                                   FormatIPv6Text(destination), size, m_nic.GetDescription()),
                        Common::Log::kDebug);
}

}  // namespace Velunor::Quillon
