/*
 * Reads and replaces one summary file at a fixed path. Load parses it with the format's size cap.
 * Save renders the tree, and when given a reason it first moves the old file aside under a stamped
 * name, then replaces the file atomically. Rendering comes before the move, so the bytes are ready
 * when the old file goes.
 */
#include "collector/SummaryFileStore.h"

#include <cstdio>
#include <utility>

#include "collector/SummaryFileFormat.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/DateTime.h"

namespace Velunor::Quillon {
namespace {

std::string StampNow() {
  const platform::DateTime now = platform::DateTime::Now();
  char stamp[32];
  // With a four-digit year the stamp is 14 digits, which the 32-char buffer holds with room to
  // spare.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", now.GetYear(), now.GetMonth(), now.GetDay(),
                now.GetHour(), now.GetMinute(), now.GetSecond());
  return stamp;
}

}  // namespace

CSummaryFileStore::CSummaryFileStore(std::string path) : m_path(std::move(path)) {}

CSummaryFileStore::LoadResult CSummaryFileStore::Load(TiXmlDocument& document, std::string& error) const {
  return Common::LoadXmlFile(document, m_path, SummaryFormat::kSummaryFileMaxBytes, &error);
}

bool CSummaryFileStore::Save(const TiXmlDocument& document, const std::string& keepReason, std::string& keptAs,
                             std::string& error) const {
  const std::string bytes = Render(document);
  // Cleared first so that a failed or reasonless save never hands back a name from an earlier
  // call.
  keptAs.clear();
  if (!keepReason.empty() && !KeepOldFile(keepReason, keptAs, error)) return false;
  return platform::ReplaceFileAtomically(m_path, bytes, error);
}

bool CSummaryFileStore::KeepOldFile(const std::string& reason, std::string& keptAs, std::string& error) const {
  const std::string base = m_path + "." + reason + "-" + StampNow();
  // Tries base, then base-1 up to base-999. Only a taken name moves on to the next serial; any
  // other failure stops at once with the error from KeepFileAs.
  for (int serial = 0; serial < 1000; ++serial) {
    const std::string name = serial == 0 ? base : base + "-" + std::to_string(serial);
    bool nameTaken = false;
    if (platform::KeepFileAs(m_path, name, nameTaken, error)) {
      keptAs = name;
      return true;
    }
    if (!nameTaken) return false;
  }
  error = "no free name to keep " + m_path;
  return false;
}

void CSummaryFileStore::RemoveLeftoverTemporaryFiles() const { platform::RemoveLeftoverTemporaryFiles(m_path); }

}  // namespace Velunor::Quillon
