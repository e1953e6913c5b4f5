#include "platform/posix/usable_cpus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include <sched.h>

#include "support/temp_dir.h"

namespace mp3tohtml {
namespace {

using testing::TempDir;

// The quotient stays a fraction here: 150000 / 100000 is 1.5, and only cgroupCpuLimit makes 2 of
// it (see FractionRoundsUp below).
TEST(CpuMaxTest, QuotaOverPeriod) {
  EXPECT_EQ(cpuMaxCpus("max 100000\n"), std::nullopt);
  EXPECT_EQ(cpuMaxCpus("200000 100000\n"), 2.0);
  EXPECT_EQ(cpuMaxCpus("50000 100000"), 0.5);
  EXPECT_EQ(cpuMaxCpus("150000 100000\n"), 1.5);
  // A missing period, a zero or negative number, an exponent or a third field gives the same
  // answer as "max": no quota, never a limit of zero.
  for (const char* malformed : {"", "max", "100000", "100000 0", "0 100000", "-5 100000", "1e5 100000", "5 5 5"}) {
    EXPECT_EQ(cpuMaxCpus(malformed), std::nullopt) << malformed;
  }
}

TEST(UnifiedCgroupTest, TheZeroLineOfTheUnifiedHierarchy) {
  EXPECT_EQ(unifiedCgroupPath("0::/system.slice/cron.service\n"), "/system.slice/cron.service");
  // The 0:: line counts wherever it stands, and its path runs to the end of the line, so the space
  // in "a b" belongs to it.
  EXPECT_EQ(unifiedCgroupPath("12:cpu,cpuacct:/user.slice\n1:name=systemd:/user.slice\n0::/user.slice/a b\n"),
            "/user.slice/a b");
  // cgroup v1 only: no quota of v2 to read.
  EXPECT_EQ(unifiedCgroupPath("4:memory:/x\n1:cpu:/\n"), std::nullopt);
}

TEST(Cgroup2MountTest, RootAndMountPointWithEscapesUndone) {
  // The fields before the lone "-" vary in number (shared:, master:), so the file system type can
  // only be found behind it. The table writes a space as a backslash and octal 040. The cgroup v1
  // mount comes first and must be passed over.
  const std::string info =
      "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
      "35 24 0:30 / /sys/fs/cgroup/cpu rw shared:11 - cgroup cgroup rw,cpu\n"
      "36 24 0:31 /kube\\040pods /sys/fs/my\\040cgroup rw,nosuid shared:12 master:3 - cgroup2 cgroup2 rw\n";
  const std::optional<Cgroup2Mount> mount = cgroup2Mount(info);
  ASSERT_TRUE(mount);
  EXPECT_EQ(mount->root, "/kube pods");
  EXPECT_EQ(mount->mountPoint, "/sys/fs/my cgroup");
  EXPECT_EQ(cgroup2Mount("35 24 0:30 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"), std::nullopt);
}

// A cgroup hierarchy made of files: the mount table and the process's cgroup line name it.
struct QuotaCase {
  // Also ends the test's name, where GoogleTest takes letters and digits only.
  const char* name;
  std::string mountRoot;                     // as mountinfo shows it
  std::string cgroup;                        // the 0:: line's path
  std::map<std::string, std::string> files;  // cpu.max texts by cgroup directory below the mount
  std::optional<unsigned> cpus;
};

// GoogleTest finds this by argument type; without it a failing case would be shown as raw bytes.
void PrintTo(const QuotaCase& c, std::ostream* out) { *out << c.name; }

class CgroupCpuLimitTest : public ::testing::TestWithParam<QuotaCase> {};

// The mount's root is taken off the cgroup's path, then each level up to the mount is asked. In
// MountOfASubtree, /kube/pod/c below root /kube becomes /pod/c, which has no cpu.max; its parent
// /pod has 100000 100000, so the limit is 1. A path outside the root has no directory here, so
// /other sets no limit although a file of that name exists.
TEST_P(CgroupCpuLimitTest, TheTightestQuotaOnTheWayUp) {
  const QuotaCase& c = GetParam();
  TempDir dir;
  // The space is deliberate: every case with a quota then also depends on the escape being undone.
  const std::string hierarchy = dir.mkdir("cgroup fs");
  for (const auto& [group, text] : c.files) {
    std::filesystem::create_directories(hierarchy + group);
    dir.write("cgroup fs" + group + "/cpu.max", text);
  }
  std::string escaped;
  // Left as it is, the space would split the mount point in two and shift the fields behind it.
  for (const char ch : hierarchy) escaped += ch == ' ' ? std::string("\\040") : std::string(1, ch);
  dir.write("mountinfo", "30 1 0:27 " + c.mountRoot + " " + escaped +
                             " rw,nosuid,nodev,noexec shared:4 - cgroup2 cgroup2 rw,nsdelegate\n");
  dir.write("cgroup", "0::" + c.cgroup + "\n");
  EXPECT_EQ(cgroupCpuLimit(CpuSources{dir.file("cgroup"), dir.file("mountinfo")}), c.cpus);
}

// clang-format off
const QuotaCase kQuotas[] = {
    {"OwnQuota", "/", "/svc", {{"/svc", "200000 100000\n"}}, 2},
    {"FractionRoundsUp", "/", "/svc", {{"/svc", "150000 100000\n"}}, 2},
    {"BelowOneIsOne", "/", "/svc", {{"/svc", "20000 100000\n"}}, 1},
    {"ParentTighter", "/", "/slice/svc", {{"/slice", "300000 100000\n"}, {"/slice/svc", "max 100000\n"}}, 3},
    {"ChildTighter", "/", "/slice/svc", {{"/slice", "800000 100000\n"}, {"/slice/svc", "400000 100000\n"}}, 4},
    {"NoneSet", "/", "/slice/svc", {{"/slice", "max 100000\n"}, {"/slice/svc", "max 100000\n"}}, std::nullopt},
    {"NoFiles", "/", "/slice/svc", {}, std::nullopt},
    {"MountOfASubtree", "/kube", "/kube/pod/c", {{"/pod", "100000 100000\n"}}, 1},
    {"CgroupOutsideTheMount", "/kube", "/other", {{"/other", "100000 100000\n"}}, std::nullopt},
    {"RootCgroup", "/", "/", {}, std::nullopt},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Quotas, CgroupCpuLimitTest, ::testing::ValuesIn(kQuotas),
                         [](const auto& info) { return std::string(info.param.name); });

// Neither file exists: that means no limit, not an error.
TEST(CgroupCpuLimitTest, UnreadableSourcesSetNoLimit) {
  TempDir dir;
  EXPECT_EQ(cgroupCpuLimit(CpuSources{dir.file("none"), dir.file("none either")}), std::nullopt);
}

// The affinity mask is the calling thread's: pinned to one CPU, one is usable, whatever the
// machine has.
TEST(UsableCpusTest, FollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
  TempDir dir;
  const CpuSources noCgroup{dir.file("none"), dir.file("none")};
  // Without a quota the mask alone decides, which may hold fewer CPUs than the machine has.
  EXPECT_EQ(usableCpus(noCgroup), static_cast<unsigned>(CPU_COUNT(&saved)));
  // The mask need not contain CPU 0, so the lowest CPU it does contain is taken.
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned pinned = usableCpus(noCgroup);
  // Restored before the result is checked, so that a wrong count does not leave later tests
  // pinned.
  ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(pinned, 1u);
}

TEST(UsableCpusTest, AQuotaBelowTheMaskWins) {
  cpu_set_t mask;
  ASSERT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
  // With a single CPU the answer would be 1 whether the quota was read or not.
  if (CPU_COUNT(&mask) < 2) GTEST_SKIP() << "one CPU: no quota can be below it";
  TempDir dir;
  dir.mkdir("fs");
  dir.mkdir("fs/svc");
  dir.write("fs/svc/cpu.max", "100000 100000\n");
  dir.write("mountinfo", "30 1 0:27 / " + dir.file("fs") + " rw - cgroup2 cgroup2 rw\n");
  dir.write("cgroup", "0::/svc\n");
  EXPECT_EQ(usableCpus(CpuSources{dir.file("cgroup"), dir.file("mountinfo")}), 1u);
}

// What an address-space limit leaves for the threads: their stacks, how many CPUs' worth of
// them, and how many malloc arenas.
struct RoomCase {
  const char* name;
  std::uint64_t limit;
  std::uint64_t mapped;
  std::uint64_t defaultStack;
  unsigned cpus;
  std::uint64_t stack;
  unsigned fitting;
  unsigned arenas;
};

void PrintTo(const RoomCase& c, std::ostream* out) { *out << c.name; }

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

class AddressRoomTest : public ::testing::TestWithParam<RoomCase> {};

TEST_P(AddressRoomTest, ThreadsStacksAndArenasFitTheRoom) {
  const RoomCase& c = GetParam();
  const AddressSpace space{c.limit, c.mapped, c.defaultStack};
  EXPECT_EQ(stackWithin(space), c.stack);
  EXPECT_EQ(cpusWithin(space, c.cpus), c.fitting);
  EXPECT_EQ(arenasWithin(space, c.cpus), c.arenas);
}

// clang-format off
const RoomCase kRooms[] = {
    {"MappedPastTheLimit", 20 * kMiB, 24 * kMiB, 8 * kMiB, 15, 1 * kMiB, 1, 1},
    // 44 MiB: a quarter holds no 12 stacks of 1 MiB, which two CPUs could use.
    {"Tight", 64 * kMiB, 20 * kMiB, 8 * kMiB, 15, 1 * kMiB, 1, 1},
    // A quarter of 1 GiB holds 31 stacks of 8 MiB: 4 CPUs take 28, 5 would take 39.
    {"AGigabyte", 1024 * kMiB, 0, 8 * kMiB, 15, 8 * kMiB, 4, 3},
    {"FewerCpusThanFit", 1024 * kMiB, 0, 8 * kMiB, 2, 8 * kMiB, 2, 2},
    {"Wide", 65536 * kMiB, 0, 8 * kMiB, 15, 8 * kMiB, 15, 15},
    // ulimit -s 512: never a larger stack than that.
    {"SmallStacksAlready", 256 * kMiB, 0, kMiB / 2, 15, kMiB / 2, 10, 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rooms, AddressRoomTest, ::testing::ValuesIn(kRooms),
                         [](const auto& info) { return std::string(info.param.name); });

// More room never means fewer threads: the limit that passes with one thread passes with more.
TEST(AddressRoomTest, MoreRoomNeverFewerCpus) {
  unsigned last = 1;
  for (std::uint64_t limit = 8 * kMiB; limit <= 8192 * kMiB; limit += 4 * kMiB) {
    const unsigned cpus = cpusWithin(AddressSpace{limit, 20 * kMiB, 8 * kMiB}, 64);
    ASSERT_GE(cpus, last) << limit;
    last = cpus;
  }
  EXPECT_GT(last, 1u);
}

}  // namespace
}  // namespace mp3tohtml
