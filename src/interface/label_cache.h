// The transcript labels that a process has used. It only grows, and a host may rely on its limit.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <span>
#include <string>

#include "interface/call_error.h"

namespace zorvek {

class TranscriptLabelCache {
 public:
  static TranscriptLabelCache& process_wide();

  // The cache's own copy of the label; status 1 for a new label when ZORVEK_MAX_TRANSCRIPT_LABELS are held.
  CallResult<std::span<const std::uint8_t>> intern(std::span<const std::uint8_t> label);

 private:
  std::mutex mutex_;
  std::set<std::string, std::less<>> labels_;
};

}  // namespace zorvek
