// How many workers the process's pool gets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorvek {

inline constexpr std::size_t MAX_WORKERS = 65535;

// `setting` is the value of `ZORVEK_THREADS` (empty when unset) and p = `processors` (0 when unknown):
//
//   a positive decimal u64, perhaps after a "+"   that number
//   such a number that is 0                       p
//   anything else                                 the largest power of two below p, which leaves the host a processor
//
// The result is at least 1 and at most `MAX_WORKERS`.
std::size_t pool_size(std::string_view setting, std::size_t processors);

// The processors in this thread's affinity mask, reduced to the control-group quota; 0 when unknown.
std::size_t available_processors();

// The tightest processor quota on this process's control group (version 1 or 2) and its ancestors, in whole
// processors rounded down but at least 1. Every file is looked for below `root`, which is empty for the real ones.
std::optional<std::size_t> control_group_quota(const std::string& root);

}  // namespace zorvek
