/*
 * Tests how the number of workers is chosen, from a setting's text down to the limits that the
 * system imposes. The first test is a table for the pure rule, the second narrows the affinity
 * mask of a thread, and the third lays out fake proc and control group files under a temporary
 * root. That root is handed to the quota function, so the machine's own limits play no part there.
 */
#include "platform/pool_size.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace zorvek {
namespace {

// Without a setting the result is the largest power of two below the processor count, but at least
// 1: 8 gives 4 and 9 gives 8. Zero asks for the processor count itself. Numbers are decimal with
// at most one plus sign and are capped at 65535. Text that is not such a number, or that exceeds
// 64 bits, counts as no setting.
TEST(PoolSize, FollowsTheSettingOrTheProcessors) {
  const struct {
    const char* setting;
    std::size_t processors, workers;
  } cases[] = {
      {"", 0, 1},
      {"", 1, 1},
      {"", 2, 1},
      {"", 3, 2},
      {"", 4, 2},
      {"", 5, 4},
      {"", 8, 4},
      {"", 9, 8},
      {"3", 8, 3},
      {"+6", 8, 6},
      {"007", 1, 7},
      {"0", 7, 7},
      {"0", 0, 1},
      {"100000", 8, 65535},
      {"18446744073709551615", 8, 65535},
      {"18446744073709551616", 8, 4},
      {"6 ", 8, 4},
      {" 6", 8, 4},
      {"-6", 8, 4},
      {"-0", 8, 4},
      {"six", 8, 4},
      {"+", 8, 4},
      {"++6", 8, 4},
      {"0x6", 8, 4},
  };
  for (const auto& [setting, processors, workers] : cases) {
    EXPECT_EQ(pool_size(setting, processors), workers) << '"' << setting << "\" on " << processors;
  }
}

TEST(PoolSize, CountsOnlyTheProcessorsInTheAffinityMask) {
  // The mask applies to the calling thread, so a thread of its own keeps the change away from
  // later tests.
  std::thread([] {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    // The processor that the thread is running on is one that it may use.
    CPU_SET(sched_getcpu(), &mask);
    ASSERT_EQ(sched_setaffinity(0, sizeof(mask), &mask), 0);
    EXPECT_EQ(available_processors(), 1U);
  }).join();
}

TEST(PoolSize, FindsTheTightestControlGroupQuota) {
  const std::string unified = "30 25 0:26 / /cg rw,nosuid shared:4 - cgroup2 cgroup2 rw\n";
  // The fourth field is the subtree that is mounted and the fifth is where. Group /box/job is
  // therefore found at /cpu/job, with a quota of 600 / 100 = 6, while /boxer only shares a prefix
  // with /box and lies outside.
  const std::string legacy =
      "31 25 0:27 / /set rw - cgroup cgroup rw,cpuset\n"
      "32 25 0:28 /box /cpu rw - cgroup cgroup rw,cpu,cpuacct\n";
  const struct {
    const char* name;
    std::string groups, mounts;
    std::map<std::string, std::string> files;
    std::optional<std::size_t> quota;
  } cases[] = {
      {"no control groups", "", "", {}, std::nullopt},
      {"unlimited", "0::/\n", unified, {{"cg/cpu.max", "max 100000\n"}}, std::nullopt},
      {"a period of zero", "0::/\n", unified, {{"cg/cpu.max", "5 0\n"}}, std::nullopt},
      {"rounded down", "0::/\n", unified, {{"cg/cpu.max", "250000 100000\n"}}, 2},
      {"at least one", "0::/\n", unified, {{"cg/cpu.max", "5000 100000\n"}}, 1},
      {"an ancestor is tighter",
       "0::/a/b:c\n",
       unified,
       {{"cg/cpu.max", "9 1\n"}, {"cg/a/cpu.max", "3 1\n"}, {"cg/a/b:c/cpu.max", "5 1\n"}},
       3},
      {"version 1, with a subtree mounted",
       "5:cpuset:/\n4:cpu,cpuacct:/box/job\n0::/\n",
       unified + legacy,
       {{"cg/cpu.max", "1 1\n"},
        {"cpu/cpu.cfs_quota_us", "-1\n"},
        {"cpu/cpu.cfs_period_us", "100\n"},
        {"cpu/job/cpu.cfs_quota_us", "600\n"},
        {"cpu/job/cpu.cfs_period_us", "100\n"}},
       6},
      {"outside the mounted subtree",
       "4:cpu:/boxer\n",
       legacy,
       {{"cpu/cpu.cfs_quota_us", "200\n"}, {"cpu/cpu.cfs_period_us", "100\n"}},
       std::nullopt},
  };
  // The process id keeps test processes that run at once apart.
  const auto root = std::filesystem::path(testing::TempDir()) / ("zorvek-cgroup-" + std::to_string(getpid()));
  // Each case is copied, since the proc files are added to its map.
  for (auto [name, groups, mounts, files, quota] : cases) {
    files["proc/self/cgroup"] = groups;
    files["proc/self/mountinfo"] = mounts;
    for (const auto& [path, text] : files) {
      std::filesystem::create_directories((root / path).parent_path());
      std::ofstream(root / path) << text;
    }
    EXPECT_EQ(control_group_quota(root), quota) << name;
    // Files left behind would act as limits in the next case.
    std::filesystem::remove_all(root);
  }
}

}  // namespace
}  // namespace zorvek
