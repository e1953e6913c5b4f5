#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mp3tohtml {

// Where the figures come from; the defaults are this process's own.
struct CpuSources {
  std::string cgroupFile = "/proc/self/cgroup";
  std::string mountInfoFile = "/proc/self/mountinfo";
};

// How many threads this process can keep busy: the CPUs sched_getaffinity lets it run on, fewer
// when a cpu.max quota of its cgroup v2 (or of one above it) allows less, or when an address-space
// limit leaves room for the stacks of fewer threads. At least 1. A machine's core count says
// nothing of a `taskset`, of a container's quota or of a `ulimit -v`. Under such a limit it also
// caps glibc's malloc arenas (M_ARENA_MAX) and the threads' default stack to what fits: call it
// before any thread starts.
unsigned usableCpus(const CpuSources& sources = {});

// An address-space limit in force (RLIMIT_AS), what the process maps already and the stack a new
// thread gets (its guard page aside).
struct AddressSpace {
  std::uint64_t limit = 0;
  std::uint64_t mapped = 0;
  std::uint64_t threadStack = 0;
};
// Nothing when the limit is infinite.
std::optional<AddressSpace> addressSpaceLimit();

// The stack a thread is given under the limit: a 128th of the room the limit leaves, at least 1 MiB,
// at most the one it gets anyway.
std::uint64_t stackWithin(const AddressSpace& space);
// The most CPUs, from 1 to `cpus`, whose threads fit in what `space` leaves: n² + 2n + 4 stacks of
// stackWithin are counted for n CPUs, far more than a run on them holds (its pool of n - 1, its own
// thread, the cache's writer), and they take at most a quarter of the room, so that half of it
// stays for the pages themselves whatever the count.
unsigned cpusWithin(const AddressSpace& space, unsigned cpus);
// How many malloc arenas fit in another quarter of the room, 1 to `cpus`: glibc maps 64 MiB for
// each arena beyond the first, twice that while it makes one.
unsigned arenasWithin(const AddressSpace& space, unsigned cpus);

// The CPUs the cgroup v2 quotas allow on the way from the process's cgroup up to the hierarchy's
// root, the tightest of them rounded up; nothing when none is set or none can be read.
std::optional<unsigned> cgroupCpuLimit(const CpuSources& sources);

// A cpu.max file's "QUOTA PERIOD" as CPUs ("max ..." is no limit); nothing when malformed.
std::optional<double> cpuMaxCpus(std::string_view text);
// The unified hierarchy's path in a /proc/PID/cgroup text (its "0::PATH" line).
std::optional<std::string> unifiedCgroupPath(std::string_view cgroupText);

// Where the cgroup2 file system is mounted, from a /proc/PID/mountinfo text: the root it shows
// and the mount point, both with their octal escapes undone.
struct Cgroup2Mount {
  std::string root;
  std::string mountPoint;
};
std::optional<Cgroup2Mount> cgroup2Mount(std::string_view mountInfoText);

}  // namespace mp3tohtml
