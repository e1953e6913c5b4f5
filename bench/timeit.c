/* Times commands interleaved: timeit ROUNDS CMD ARGS... [::: CMD ARGS...]...
 * One untimed warm-up run of each command, then ROUNDS rounds that run every command once, each
 * round in its own shuffled order (A C B, B A C, ...), so a drift of the machine touches all of
 * them alike and none always runs right after the same one (the page the one before wrote may
 * still be going to the disk). Standard
 * output of the commands goes to /dev/null. Prints one line per command, in the order given:
 *   median_seconds min_seconds peak_rss_kb
 * the peak being the largest ru_maxrss over the runs (the figure GNU time shows as %M).
 * With TIMEIT_ROUNDS=FILE it also writes FILE: one line per round, each command's seconds in the
 * order given, for figures that pair the commands round by round. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

enum { kMaxCommands = 32, kMaxRounds = 10000 };

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static int compareDoubles(const void *a, const void *b) {
  const double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

/* Runs argv once; returns the wall time, or a negative value when it failed. */
static double runOnce(char **argv, long *maxRss) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const double start = now();
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, NULL, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    fprintf(stderr, "timeit: cannot run %s: %s\n", argv[0], strerror(spawned));
    return -1;
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  const double elapsed = now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "timeit: %s failed (status %d)\n", argv[0], status);
    return -1;
  }
  if (usage.ru_maxrss > *maxRss) *maxRss = usage.ru_maxrss;
  return elapsed;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: timeit ROUNDS CMD ARGS... [::: CMD ARGS...]...\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  if (rounds < 1 || rounds > kMaxRounds) {
    fprintf(stderr, "timeit: ROUNDS must be 1 to %d\n", kMaxRounds);
    return 2;
  }
  char **commands[kMaxCommands];
  int count = 0;
  commands[count++] = &argv[2];
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], ":::") != 0) continue;
    argv[i] = NULL;
    if (count == kMaxCommands || i + 1 >= argc) {
      fprintf(stderr, "timeit: too many or empty commands\n");
      return 2;
    }
    commands[count++] = &argv[i + 1];
  }

  static double times[kMaxCommands][kMaxRounds];
  long maxRss[kMaxCommands] = {0};
  for (int c = 0; c < count; ++c) {
    if (runOnce(commands[c], &maxRss[c]) < 0) return 1;
  }
  int order[kMaxCommands];
  for (int c = 0; c < count; ++c) order[c] = c;
  unsigned long long seed = 42; /* the same orders in every run */
  for (int r = 0; r < rounds; ++r) {
    for (int k = count - 1; k > 0; --k) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      const int j = (int)((seed >> 33) % (unsigned long long)(k + 1));
      const int t = order[k];
      order[k] = order[j];
      order[j] = t;
    }
    for (int k = 0; k < count; ++k) {
      const int c = order[k];
      times[c][r] = runOnce(commands[c], &maxRss[c]);
      if (times[c][r] < 0) return 1;
    }
  }
  const char *roundsFile = getenv("TIMEIT_ROUNDS");
  if (roundsFile && *roundsFile) {
    FILE *out = fopen(roundsFile, "w");
    if (!out) {
      fprintf(stderr, "timeit: cannot write %s: %s\n", roundsFile, strerror(errno));
      return 1;
    }
    for (int r = 0; r < rounds; ++r) {
      for (int c = 0; c < count; ++c) fprintf(out, c ? " %.6f" : "%.6f", times[c][r]);
      fputc('\n', out);
    }
    if (fclose(out) != 0) return 1;
  }
  for (int c = 0; c < count; ++c) {
    qsort(times[c], (size_t)rounds, sizeof times[c][0], compareDoubles);
    const double median = rounds % 2 ? times[c][rounds / 2] : (times[c][rounds / 2 - 1] + times[c][rounds / 2]) / 2;
    printf("%.6f %.6f %ld\n", median, times[c][0], maxRss[c]);
  }
  return 0;
}
