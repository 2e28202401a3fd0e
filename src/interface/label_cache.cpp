/*
 * Keeps one lasting copy of each distinct transcript label; a returned span stays valid as long as
 * the cache, because set nodes never move and nothing is erased.
 */
#include "interface/label_cache.h"

#include <string_view>

#include "base/text.h"

namespace zorvek {

TranscriptLabelCache& TranscriptLabelCache::process_wide() {
  // Allocated and never deleted, so that spans stay valid while static objects are destroyed at
  // exit.
  static auto& cache = *new TranscriptLabelCache;
  return cache;
}

CallResult<std::span<const std::uint8_t>> TranscriptLabelCache::intern(std::span<const std::uint8_t> label) {
  const std::string_view key(reinterpret_cast<const char*>(label.data()), label.size());
  const std::lock_guard lock(mutex_);
  auto held = labels_.find(key);
  if (held == labels_.end()) {
    if (labels_.size() >= ZORVEK_MAX_TRANSCRIPT_LABELS) {
      return refuse(ZORVEK_STATUS_INVALID_ARGUMENT,
                    fill("transcript label cache exhausted ({} distinct labels)", labels_.size()));
    }
    held = labels_.emplace(key).first;
  }
  return std::span(reinterpret_cast<const std::uint8_t*>(held->data()), held->size());
}

}  // namespace zorvek
