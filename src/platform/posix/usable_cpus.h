#pragma once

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
// when a cpu.max quota of its cgroup v2 (or of one above it) allows less. At least 1. A machine's
// core count says nothing of a `taskset` or of a container's quota.
unsigned usableCpus(const CpuSources& sources = {});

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
