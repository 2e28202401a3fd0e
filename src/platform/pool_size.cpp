/*
 * Decides how many workers a pool gets, from a setting in text and the processors this process may
 * use. That processor count is the smaller of the scheduler's affinity mask and the control group
 * quota. For the quota, /proc/self/cgroup names the group, /proc/self/mountinfo tells where its
 * directory is mounted, and the limit files are read from there up to the mount point. Whatever is
 * unreadable or malformed on the way counts as no quota, not as an error.
 */
#include "platform/pool_size.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace zorvek {
namespace {

// Nothing but decimal digits, within a u64.
std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = std::to_address(text.end());
  const auto [stop, error] = std::from_chars(std::to_address(text.begin()), end, value);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

// Gives at least one field, even for empty text, so `front()` and `back()` of the result are
// valid. The fields are views into `text` and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t end = text.find(separator);
    fields.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return fields;
    text.remove_prefix(end + 1);
  }
}

bool list_contains(std::string_view comma_separated, std::string_view word) {
  return std::ranges::count(split(comma_separated, ','), word) != 0;
}

// The text without its final newline; empty if the file cannot be read.
std::string read_file(const std::string& path) {
  const auto close = [](std::FILE* open) { static_cast<void>(std::fclose(open)); };
  const std::unique_ptr<std::FILE, decltype(close)> file(std::fopen(path.c_str(), "re"), close);
  std::string text;
  std::array<char, 4096> piece{};
  // Reads until a short piece, since files under /proc do not tell their size beforehand.
  for (std::size_t size = piece.size(); file && size == piece.size();) {
    size = std::fread(piece.data(), 1, piece.size(), file.get());
    text.append(piece.data(), size);
  }
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

// A place in the hierarchy that holds the processor controller. Paths have no final slash, so the top is empty.
struct ControlGroup {
  bool version_1 = false;
  std::string path;
};

std::string_view without_final_slash(std::string_view path) {
  return path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
}

// Reads lines "id:controllers:path". A version 1 line that names the controller wins over the version 2 line.
std::optional<ControlGroup> find_group(std::string_view memberships) {
  std::optional<ControlGroup> group;
  for (const std::string_view line : split(memberships, '\n')) {
    const auto fields = split(line, ':');
    if (fields.size() < 3) continue;
    // Cut from the line, not taken from `fields[2]`, because a path may itself hold colons:
    // "4:cpu:/a:b" gives "/a:b".
    const std::string path(without_final_slash(line.substr(fields[0].size() + fields[1].size() + 2)));
    if (list_contains(fields[1], "cpu")) return ControlGroup{true, path};
    if (fields[1].empty()) group = ControlGroup{false, path};
  }
  return group;
}

// `below_mount` is empty or begins with a slash.
struct GroupDirectory {
  std::string mount_point;
  std::string below_mount;
};

// Reads lines "id parent device subtree mount-point options [tags] - type source options". A container often mounts
// only its own subtree of the hierarchy.
std::optional<GroupDirectory> find_directory(std::string_view mounts, const ControlGroup& group) {
  for (const std::string_view line : split(mounts, '\n')) {
    const auto fields = split(line, ' ');
    if (fields.size() < 10) continue;
    // Counted from the end, because the number of optional tags before the dash varies.
    const std::string_view type = fields[fields.size() - 3];
    if (group.version_1 ? type != "cgroup" || !list_contains(fields.back(), "cpu") : type != "cgroup2") continue;
    const std::string subtree(without_final_slash(fields[3]));
    // The added slashes make whole names match: subtree "/a" holds "/a/b" but not "/ab". An empty
    // subtree holds every group.
    if (!(group.path + '/').starts_with(subtree + '/')) continue;
    return GroupDirectory{std::string(fields[4]), group.path.substr(subtree.size())};
  }
  return std::nullopt;
}

// No quota is written "-1" in version 1 and "max" in version 2; neither parses.
std::optional<std::size_t> quota_in(const std::string& directory, bool version_1) {
  const std::string text =
      version_1 ? read_file(directory + "/cpu.cfs_quota_us") + ' ' + read_file(directory + "/cpu.cfs_period_us")
                : read_file(directory + "/cpu.max");
  const auto fields = split(text, ' ');
  const auto quota = parse_decimal(fields.front());
  const auto period = parse_decimal(fields.back());
  if (fields.size() != 2 || !quota || !period || *period == 0) return std::nullopt;
  // Rounds down, but to no less than one: 250000 / 100000 gives 2, and 50000 / 100000 gives 1.
  return std::max<std::size_t>(*quota / *period, 1);
}

std::size_t processors_in_affinity_mask() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof(mask), &mask) == 0 && CPU_COUNT(&mask) > 0) {
    return static_cast<std::size_t>(CPU_COUNT(&mask));
  }
  // Reached when the kernel's mask does not fit `cpu_set_t`, for one. A failing `sysconf` gives 0,
  // which `pool_size` raises to 1.
  return static_cast<std::size_t>(std::max(sysconf(_SC_NPROCESSORS_CONF), 0L));
}

}  // namespace

// Without a readable number the result is the largest power of two below `processors`: 8 gives 4,
// 9 gives 8. A setting of "0" asks for all processors, and "+3" equals "3".
std::size_t pool_size(std::string_view setting, std::size_t processors) {
  if (setting.starts_with('+')) setting.remove_prefix(1);
  std::size_t workers = processors < 2 ? 1 : std::bit_floor(processors - 1);
  if (const auto requested = parse_decimal(setting)) workers = *requested == 0 ? processors : *requested;
  return std::clamp<std::size_t>(workers, 1, MAX_WORKERS);
}

std::optional<std::size_t> control_group_quota(const std::string& root) {
  const auto group = find_group(read_file(root + "/proc/self/cgroup"));
  if (!group) return std::nullopt;
  auto directory = find_directory(read_file(root + "/proc/self/mountinfo"), *group);
  if (!directory) return std::nullopt;

  std::optional<std::size_t> tightest;
  const std::string top = root + directory->mount_point;
  // A group is also bound by the limits of its ancestors, so "/a/b" is followed by "/a" and the
  // mount point itself. The leading slash guarantees that `rfind` succeeds and the path ends up
  // empty.
  for (std::string& path = directory->below_mount;; path.erase(path.rfind('/'))) {
    if (const auto quota = quota_in(top + path, group->version_1))
      tightest = std::min(*quota, tightest.value_or(*quota));
    if (path.empty()) return tightest;
  }
}

std::size_t available_processors() {
  const std::size_t processors = processors_in_affinity_mask();
  return std::min(processors, control_group_quota("").value_or(processors));
}

}  // namespace zorvek
