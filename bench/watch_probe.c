/* Measures a running `mp3tohtml --watch`:
 *   watch_probe latency CLI DIRECTORY ROUNDS [OPTION...]
 *     writes a new file into DIRECTORY ROUNDS times, one after the other, each time from the
 *     file's close to the moment its row is on the page (checked in the page itself), the watch
 *     run with the OPTIONs given; prints "median_ms worst_ms"
 *   watch_probe leaf CLI TOP LEAF PAGES ROUNDS [OPTION...]
 *     watches the tree TOP with the OPTIONs, waits for its first PAGES pages and 2 s more, then
 *     writes a new file into TOP/LEAF ROUNDS times, each time from the file's close to the
 *     moment its row is on the leaf's page, and the bytes the watch writes for the change (its
 *     page and those above it); prints "median_ms worst_ms median_bytes"
 *   watch_probe idle CLI DIRECTORY PAGES SECONDS
 *     watches DIRECTORY with --recursive, waits for its first PAGES pages and 2 s more, then prints
 *     the CPU time in ms the watch spends while nothing changes for SECONDS
 * The watch's standard output is read through a pipe; it ends with SIGTERM. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static pid_t child;
static FILE *lines;

static void start(char *const argv[]) {
  int out[2];
  if (pipe(out) != 0) exit(2);
  child = fork();
  if (child < 0) exit(2);
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execv(argv[0], argv);
    _exit(127);
  }
  close(out[1]);
  lines = fdopen(out[0], "r");
}

/* The next page's line, "Wrote" or "Unchanged" (a page whose bytes are as before but for the
 * creation time), or exit when the watch ends. */
static void nextWritten(void) {
  char line[8192];
  while (fgets(line, sizeof line, lines)) {
    if (strncmp(line, "Wrote ", 6) == 0 || strncmp(line, "Unchanged ", 10) == 0) return;
  }
  fprintf(stderr, "the watch ended\n");
  exit(1);
}

static void stop(void) {
  kill(child, SIGTERM);
  waitpid(child, NULL, 0);
}

static int pageHas(const char *page, const char *name) {
  FILE *file = fopen(page, "rb");
  if (!file) return 0;
  static char text[1 << 24];
  const size_t n = fread(text, 1, sizeof text - 1, file);
  fclose(file);
  text[n] = '\0';
  return strstr(text, name) != NULL;
}

static int compareDoubles(const void *a, const void *b) {
  const double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

static int latency(char *cli, char *dir, int rounds, char **options, int optionCount) {
  char *argv[64] = {cli, "--watch"};
  int argc = 2;
  for (int i = 0; i < optionCount && argc < 62; ++i) argv[argc++] = options[i];
  argv[argc++] = dir;
  argv[argc] = NULL;
  start(argv);
  nextWritten();
  char page[4096];
  snprintf(page, sizeof page, "%s/index.html", dir);
  double *ms = calloc((size_t)rounds, sizeof *ms);
  for (int i = 0; i < rounds; ++i) {
    char name[64];
    char path[4096];
    snprintf(name, sizeof name, "latency %04d.mp3", i);
    snprintf(path, sizeof path, "%s/%s", dir, name);
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, "\xFF\xFB\x90\x64", 4) != 4) return 2;
    close(fd);
    const double closed = now();
    char row[96];
    snprintf(row, sizeof row, ">%s</", name); /* </A> on the classic page, </a> on the modern */
    do nextWritten();
    while (!pageHas(page, row));
    ms[i] = (now() - closed) * 1000.0;
  }
  stop();
  qsort(ms, (size_t)rounds, sizeof *ms, compareDoubles);
  printf("%.1f %.1f\n", ms[rounds / 2], ms[rounds - 1]);
  return 0;
}

/* The bytes the process has handed to write() so far. */
static double writtenBytes(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/io", (int)pid);
  FILE *file = fopen(path, "r");
  if (!file) return -1;
  char line[256];
  double bytes = -1;
  while (fgets(line, sizeof line, file)) {
    if (sscanf(line, "wchar: %lf", &bytes) == 1) break;
  }
  fclose(file);
  return bytes;
}

static int leaf(char *cli, char *top, char *below, int pages, int rounds, char **options, int optionCount) {
  char *argv[64] = {cli, "--watch"};
  int argc = 2;
  for (int i = 0; i < optionCount && argc < 62; ++i) argv[argc++] = options[i];
  argv[argc++] = top;
  argv[argc] = NULL;
  start(argv);
  for (int i = 0; i < pages; ++i) nextWritten();
  sleep(2);
  /* A change writes the leaf's page and one page for each level above it. */
  int levels = 2;
  for (const char *c = below; *c; ++c) levels += *c == '/';
  char page[4096];
  snprintf(page, sizeof page, "%s/%s/index.html", top, below);
  double *ms = calloc((size_t)rounds, sizeof *ms);
  double *bytes = calloc((size_t)rounds, sizeof *bytes);
  for (int i = 0; i < rounds; ++i) {
    char name[64];
    char path[4096];
    snprintf(name, sizeof name, "latency %04d.mp3", i);
    snprintf(path, sizeof path, "%s/%s/%s", top, below, name);
    const double before = writtenBytes(child);
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, "\xFF\xFB\x90\x64", 4) != 4) return 2;
    close(fd);
    const double closed = now();
    char row[96];
    snprintf(row, sizeof row, ">%s</", name);
    int seen = 0;
    do {
      nextWritten();
      ++seen;
    } while (!pageHas(page, row));
    ms[i] = (now() - closed) * 1000.0;
    while (seen++ < levels) nextWritten();
    bytes[i] = writtenBytes(child) - before;
  }
  stop();
  qsort(ms, (size_t)rounds, sizeof *ms, compareDoubles);
  qsort(bytes, (size_t)rounds, sizeof *bytes, compareDoubles);
  printf("%.1f %.1f %.0f\n", ms[rounds / 2], ms[rounds - 1], bytes[rounds / 2]);
  return 0;
}

static double cpuMs(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  FILE *file = fopen(path, "r");
  if (!file) return -1;
  char text[4096];
  const size_t n = fread(text, 1, sizeof text - 1, file);
  fclose(file);
  text[n] = '\0';
  /* utime and stime are fields 14 and 15, after the name's closing parenthesis. */
  const char *at = strrchr(text, ')');
  unsigned long utime = 0, stime = 0;
  if (!at || sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return -1;
  return (double)(utime + stime) * 1000.0 / (double)sysconf(_SC_CLK_TCK);
}

static int idle(char *cli, char *dir, int pages, int seconds) {
  char *argv[] = {cli, "--watch", "--recursive", dir, NULL};
  start(argv);
  for (int i = 0; i < pages; ++i) nextWritten();
  /* The changes its own first pages made are taken first (each is no change). */
  sleep(2);
  const double before = cpuMs(child);
  sleep((unsigned)seconds);
  const double after = cpuMs(child);
  stop();
  printf("%.0f\n", after - before);
  return 0;
}

int main(int argc, char **argv) {
  if (argc >= 5 && strcmp(argv[1], "latency") == 0) return latency(argv[2], argv[3], atoi(argv[4]), argv + 5, argc - 5);
  if (argc == 6 && strcmp(argv[1], "idle") == 0) return idle(argv[2], argv[3], atoi(argv[4]), atoi(argv[5]));
  if (argc >= 7 && strcmp(argv[1], "leaf") == 0) {
    return leaf(argv[2], argv[3], argv[4], atoi(argv[5]), atoi(argv[6]), argv + 7, argc - 7);
  }
  fprintf(stderr,
          "usage: watch_probe latency CLI DIR ROUNDS | leaf CLI TOP LEAF PAGES ROUNDS | idle CLI DIR PAGES SECONDS\n");
  return 2;
}
