#include "platform/posix/usable_cpus.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace mp3tohtml {

namespace {

// Kernel files of a few lines; mountinfo in a container with many mounts is the largest.
constexpr std::size_t kMostBytes = 1 << 20;

std::optional<std::string> readSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  do {
    n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
  } while ((n > 0 || (n < 0 && errno == EINTR)) && text.size() <= kMostBytes);
  ::close(fd);
  // n is 0 at the end of the file and negative after a real error; a text over the cap is refused
  // whole rather than used cut short.
  if (n < 0 || text.size() > kMostBytes) return std::nullopt;
  return text;
}

// The fields are views into the caller's text, which must outlive them. Runs of spaces give no
// empty fields.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find(' '), line.size());
    fields.push_back(line.substr(0, end));
    line.remove_prefix(end);
  }
  return fields;
}

template <typename Each>
void forEachLine(std::string_view text, Each each) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    each(text.substr(0, end));
    // Steps over the newline as well; a last line without one has nothing more to skip, hence the
    // min.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// mountinfo writes a space, tab, newline and backslash of a path as \040, \011, \012 and \134.
std::string unescaped(std::string_view field) {
  const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
        isOctal(field[i + 3])) {
      // Three octal digits make one byte: \040 is 0 * 64 + 4 * 8 + 0 = 32, a space.
      text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      text.push_back(field[i]);
    }
  }
  return text;
}

std::optional<std::uint64_t> decimal(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digits must fill the whole text: "500x" stops at the x and gives nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

constexpr std::uint64_t kArenaMapping = std::uint64_t{128} << 20;
constexpr std::uint64_t kUsualStack = std::uint64_t{8} << 20;
// The threads parse tags and write rows with small frames; SQLite asks for less than this.
constexpr std::uint64_t kLeastStack = std::uint64_t{1} << 20;
constexpr std::uint64_t kGuard = 4096;

std::uint64_t defaultThreadStack() {
  pthread_attr_t attr;
  if (::pthread_getattr_default_np(&attr) != 0) return kUsualStack;
  std::size_t stack = 0;
  const bool known = ::pthread_attr_getstacksize(&attr, &stack) == 0;
  ::pthread_attr_destroy(&attr);
  return known && stack > 0 ? std::uint64_t{stack} : kUsualStack;
}

void setDefaultThreadStack(std::uint64_t bytes) {
  pthread_attr_t attr;
  if (::pthread_getattr_default_np(&attr) != 0) return;
  if (::pthread_attr_setstacksize(&attr, static_cast<std::size_t>(bytes)) == 0) ::pthread_setattr_default_np(&attr);
  ::pthread_attr_destroy(&attr);
}

// The room the limit leaves; the program's own mappings are all there is to count against it.
std::uint64_t roomIn(const AddressSpace& space) { return space.limit > space.mapped ? space.limit - space.mapped : 0; }

unsigned affinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // This fails where the kernel's CPU mask is larger than cpu_set_t; the count of online CPUs then
  // stands in.
  if (::sched_getaffinity(0, sizeof set, &set) != 0) {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1u;
  }
  return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

}  // namespace

std::optional<double> cpuMaxCpus(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  const std::vector<std::string_view> fields = fieldsOf(text);
  if (fields.size() != 2) return std::nullopt;
  const std::optional<std::uint64_t> period = decimal(fields[1]);
  if (!period || *period == 0) return std::nullopt;
  if (fields[0] == "max") return std::nullopt;
  const std::optional<std::uint64_t> quota = decimal(fields[0]);
  if (!quota || *quota == 0) return std::nullopt;
  // A quota of 150000 in a period of 100000 gives 1.5 CPUs.
  return static_cast<double>(*quota) / static_cast<double>(*period);
}

std::optional<std::string> unifiedCgroupPath(std::string_view cgroupText) {
  std::optional<std::string> path;
  forEachLine(cgroupText, [&](std::string_view line) {
    // Dropping three characters keeps the slash: "0::/a/b" gives "/a/b". Lines of v1 hierarchies
    // start with another number and are passed over.
    if (line.starts_with("0::/")) path = std::string(line.substr(3));
  });
  return path;
}

std::optional<Cgroup2Mount> cgroup2Mount(std::string_view mountInfoText) {
  std::optional<Cgroup2Mount> found;
  forEachLine(mountInfoText, [&](std::string_view line) {
    if (found) return;
    // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
    const std::vector<std::string_view> fields = fieldsOf(line);
    // The optional fields vary in number, so the type can be found only from the dash before it.
    const auto separator = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 5 || separator == fields.end() || separator + 1 == fields.end()) return;
    if (*(separator + 1) != "cgroup2") return;
    found = Cgroup2Mount{unescaped(fields[3]), unescaped(fields[4])};
  });
  return found;
}

std::optional<unsigned> cgroupCpuLimit(const CpuSources& sources) {
  const std::optional<std::string> cgroupText = readSmallFile(sources.cgroupFile);
  const std::optional<std::string> mountText = readSmallFile(sources.mountInfoFile);
  if (!cgroupText || !mountText) return std::nullopt;
  std::optional<std::string> path = unifiedCgroupPath(*cgroupText);
  const std::optional<Cgroup2Mount> mount = cgroup2Mount(*mountText);
  if (!path || !mount) return std::nullopt;
  // A mount of part of the hierarchy shows its own root; the cgroup's path is below it.
  if (mount->root != "/") {
    // The root must end where a component ends: /a covers /a/b, which becomes /b below the mount
    // point, but not /ab.
    if (!path->starts_with(mount->root) || (path->size() > mount->root.size() && (*path)[mount->root.size()] != '/')) {
      return std::nullopt;
    }
    path->erase(0, mount->root.size());
  }
  std::optional<double> tightest;
  // Every cgroup on the way up limits this one; the hierarchy's root has no cpu.max.
  for (std::string at = *path; !at.empty() && at != "/"; at.erase(at.rfind('/'))) {
    // For /a/b this reads cpu.max in /a/b, then in /a, as each round cuts the last component off.
    const std::optional<std::string> text = readSmallFile(mount->mountPoint + at + "/cpu.max");
    // A level without a readable file sets no limit itself, but those above it still may.
    if (!text) continue;
    const std::optional<double> cpus = cpuMaxCpus(*text);
    if (cpus && (!tightest || *cpus < *tightest)) tightest = cpus;
  }
  if (!tightest) return std::nullopt;
  // Half a CPU gives 1 and 1.5 gives 2, as rounding down would leave part of the quota idle.
  return std::max(1u, static_cast<unsigned>(std::ceil(*tightest)));
}

std::optional<AddressSpace> addressSpaceLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  AddressSpace space;
  space.limit = limit.rlim_cur;
  space.threadStack = defaultThreadStack();
  // statm's first figure: the pages mapped now.
  if (const std::optional<std::string> statm = readSmallFile("/proc/self/statm")) {
    const std::vector<std::string_view> fields = fieldsOf((*statm).substr(0, statm->find('\n')));
    const std::optional<std::uint64_t> pages = fields.empty() ? std::nullopt : decimal(fields[0]);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages && pageSize > 0) space.mapped = *pages * static_cast<std::uint64_t>(pageSize);
  }
  return space;
}

std::uint64_t stackWithin(const AddressSpace& space) {
  const std::uint64_t page = 4096;
  const std::uint64_t share = std::max(roomIn(space) / 128 / page * page, kLeastStack);
  return std::min(share, space.threadStack);
}

unsigned cpusWithin(const AddressSpace& space, unsigned cpus) {
  const std::uint64_t stacks = roomIn(space) / 4;
  const std::uint64_t stack = stackWithin(space) + kGuard;
  unsigned fitting = 1;
  for (std::uint64_t n = 2; n <= cpus; ++n) {
    if ((n * n + 2 * n + 4) * stack > stacks) break;
    fitting = static_cast<unsigned>(n);
  }
  return fitting;
}

unsigned arenasWithin(const AddressSpace& space, unsigned cpus) {
  const std::uint64_t more = roomIn(space) / 4 / kArenaMapping;
  return static_cast<unsigned>(std::clamp<std::uint64_t>(1 + more, 1, std::max(cpus, 1u)));
}

unsigned usableCpus(const CpuSources& sources) {
  const unsigned allowed = affinityCpus();
  const std::optional<unsigned> quota = cgroupCpuLimit(sources);
  const unsigned cpus = quota ? std::min(allowed, *quota) : allowed;
  const std::optional<AddressSpace> space = addressSpaceLimit();
  if (!space) return cpus;
  // Without a cap each thread makes an arena of its own, and under the limit the mappings a new
  // one needs fail: then every small allocation of that thread is a mapping of its own, and the
  // room goes before the page is written.
  ::mallopt(M_ARENA_MAX, static_cast<int>(arenasWithin(*space, cpus)));
  // Every thread's stack is mapped whole: under a tight limit a smaller one leaves room for the work.
  if (const std::uint64_t stack = stackWithin(*space); stack < space->threadStack) setDefaultThreadStack(stack);
  return cpusWithin(*space, cpus);
}

}  // namespace mp3tohtml
