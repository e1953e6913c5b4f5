/* The yardstick: the index page job done as plainly as C allows, on one thread, doing the work
 * the page needs and nothing more. limit [--same-syncs] [--all] DIRECTORY
 *   read the directory; sort the names (ASCII letters folded, ties by raw bytes); stat each entry;
 *   with --all (pop-ups and bitrate) open each file and read its first 4 and last 128 bytes;
 *   build the rows in the page's shape (same escaping, same text, Windows-1252) into one buffer;
 *   write it to a temporary file in the directory, fdatasync, rename it to index.html; with
 *   --same-syncs fsync the directory too, as the program does to make the rename durable.
 * The rows match the program's byte for byte for names of ASCII and Latin-1 letters; the fixed
 * lines before and after them are stand-ins of the same length. Not a product: no error paths
 * beyond stopping.
 * limit --tree DIRECTORY: the least a run over a tree that has not changed must do: read every
 * directory below it (hidden ones left out) and stat each entry, writing nothing.
 * limit [--same-syncs] --tree-write N DIRECTORY: the least a run writing a tree's pages afresh
 * must do: the same walk, and in each directory N new files (a page, and a playlist when N is 2)
 * of about a page's size, each made in an unnamed temporary, synced by one syncfs for each batch
 * of kBatchFiles and then linked at its name (index.html, index.m3u), which must be free; the top
 * directory fsynced last. With --same-syncs the syncs are the program's: batches of its size
 * (half of a quarter of the descriptors, the limit raised to the hard one), a batch of a few
 * files synced by an fdatasync of each after an fsync of the few directories renamed in before
 * (a syncfs when they are more), a larger one by a syncfs; the top directory's files a batch of
 * their own, then the renames of that batch made durable. Unlike the program, a parent's page
 * may share its subpages' batch (the walk is one thread, depth first). */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

/* Bytes of the program's fixed lines (prologue and closing) with the defaults and with
 * --id3-popup --bitrate (the pop-up script block adds 55 lines). */
enum { kFixedBytesDefaults = 1619, kFixedBytesAll = 3328 };

typedef struct {
  char *data;
  size_t size, cap;
} Buffer;

static void reserve(Buffer *b, size_t more) {
  if (b->size + more <= b->cap) return;
  size_t cap = b->cap ? b->cap : 1 << 16;
  while (cap < b->size + more) cap *= 2;
  b->data = realloc(b->data, cap);
  if (!b->data) abort();
  b->cap = cap;
}
static void put(Buffer *b, const char *s, size_t n) {
  reserve(b, n);
  memcpy(b->data + b->size, s, n);
  b->size += n;
}
static void puts0(Buffer *b, const char *s) { put(b, s, strlen(s)); }
static void putc1(Buffer *b, char c) { put(b, &c, 1); }
#define PUT(b, lit) put((b), (lit), sizeof(lit) - 1)

typedef struct {
  uint32_t offset, length;
} Slot;

static char *g_names;

static int foldCompare(const void *pa, const void *pb) {
  const Slot *a = pa, *b = pb;
  const unsigned char *x = (const unsigned char *)g_names + a->offset;
  const unsigned char *y = (const unsigned char *)g_names + b->offset;
  const uint32_t n = a->length < b->length ? a->length : b->length;
  for (uint32_t i = 0; i < n; ++i) {
    unsigned cx = x[i], cy = y[i];
    if (cx - 'A' < 26) cx += 32;
    if (cy - 'A' < 26) cy += 32;
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  if (a->length != b->length) return a->length < b->length ? -1 : 1;
  return memcmp(x, y, n);
}

/* Windows-1252 bytes 0x80-0x9F and the characters they stand for. */
static const uint16_t kBlock80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

/* Decodes the UTF-8 character at s (well-formed input assumed); returns its length. */
static int decode(const unsigned char *s, uint32_t *cp) {
  if (s[0] < 0xE0) {
    *cp = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
    return 2;
  }
  if (s[0] < 0xF0) {
    *cp = ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
    return 3;
  }
  *cp = ((s[0] & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
  return 4;
}

static void putEncoded(Buffer *b, uint32_t cp) {
  if (cp >= 0xA0 && cp < 0x100) {
    putc1(b, (char)cp);
    return;
  }
  for (int i = 0; i < 32; ++i) {
    if (kBlock80[i] == cp && (cp >= 0x100)) {
      putc1(b, (char)(0x80 + i));
      return;
    }
  }
  char ref[16];
  put(b, ref, (size_t)snprintf(ref, sizeof ref, "&#%u;", cp));
}

static const char kHex[] = "0123456789ABCDEF";
static void putPercent(Buffer *b, unsigned code) {
  const char e[3] = {'%', kHex[code >> 4], kHex[code & 15]};
  put(b, e, 3);
}

static unsigned tableCode(uint32_t cp) {
  switch (cp) {
    case 0xA7:
    case 0xAE:
    case 0xC0:
    case 0xBA:
    case 0xC1:
    case 0xC2:
    case 0xBE:
    case 0xDF:
    case 0xB7:
    case 0xC5:
    case 0xAA:
    case 0xE9: return cp;
    case 0x17D: return 0x8E;
    default: return 0;
  }
}

static void putEscapedName(Buffer *b, const unsigned char *s, size_t n) {
  for (size_t i = 0; i < n;) {
    const unsigned c = s[i];
    if (c < 0x80) {
      if (c == ' ') putc1(b, '+');
      else if (c < 0x20 || strchr("-+^&\"<>%#?\\\x7f", (int)c)) putPercent(b, c);
      else putc1(b, (char)c);
      ++i;
      continue;
    }
    uint32_t cp;
    i += (size_t)decode(s + i, &cp);
    const unsigned code = tableCode(cp);
    if (code) putPercent(b, code);
    else putEncoded(b, cp);
  }
}

static void putLinkText(Buffer *b, const unsigned char *s, size_t n) {
  for (size_t i = 0; i < n;) {
    const unsigned c = s[i];
    if (c < 0x80) {
      if (c == '&') PUT(b, "&amp;");
      else if (c == '<') PUT(b, "&lt;");
      else if (c == '>') PUT(b, "&gt;");
      else putc1(b, (char)c);
      ++i;
      continue;
    }
    uint32_t cp;
    i += (size_t)decode(s + i, &cp);
    if (cp < 0xA0) PUT(b, "&#65533;");
    else putEncoded(b, cp);
  }
}

static size_t formatSize(char *out, uint64_t number) {
  char digits[24];
  const int n = snprintf(digits, sizeof digits, "%llu", (unsigned long long)number);
  size_t k = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out[k++] = ',';
    out[k++] = digits[i];
  }
  return k;
}

/* One ID3v1 field, cleaned as the program cleans it: only codes 32-125 stay, "*" as a blank,
 * the double quote dropped; padded with blanks; blanked when it holds an apostrophe or its first
 * blank stands at position 26 or later. */
static void cleanField(const unsigned char *raw, int width, char *out) {
  int k = 0;
  for (int i = 0; i < width; ++i) {
    const unsigned c = raw[i];
    if (c == ' ' || c == '*') out[k++] = ' ';
    else if (c > 32 && c <= 125 && c != '"') out[k++] = (char)c;
  }
  while (k < width) out[k++] = ' ';
  out[width] = 0;
  const char *blank = strchr(out, ' ');
  if (strchr(out, '\'') || (blank && blank - out >= 25)) memset(out, ' ', (size_t)width);
}

static int passes(const char *field) {
  const char *blank = strchr(field, ' ');
  return !blank || blank - field < 24;
}

static void putPopupText(Buffer *b, const char *s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    switch (s[i]) {
      case '&': PUT(b, "&amp;amp;"); break;
      case '<': PUT(b, "&amp;lt;"); break;
      case '>': PUT(b, "&amp;gt;"); break;
      case '\\': PUT(b, "\\\\"); break;
      default: putc1(b, s[i]);
    }
  }
}

static void putPopup(Buffer *b, const unsigned char *tail, int hasTail, const char *size, size_t sizeLength) {
  if (!hasTail || memcmp(tail, "TAG", 3) != 0) {
    PUT(b, "onMouseOver=\"pop(3,'No additional information</TD></TR><TR><TD><HR>Filesize:<B>");
    put(b, size, sizeLength);
    PUT(b, "bytes</B></FONT>');\" onMouseOut = \"kill();\">");
    return;
  }
  char title[31], artist[31], album[31], year[5], comment[31];
  cleanField(tail + 3, 30, title);
  cleanField(tail + 33, 30, artist);
  cleanField(tail + 63, 30, album);
  cleanField(tail + 93, 4, year);
  cleanField(tail + 97, 30, comment);
  PUT(b, "onMouseOver=\"pop(3,'");
  if (passes(title)) PUT(b, "<font size=2>Title: "), putPopupText(b, title, 30);
  if (passes(artist)) PUT(b, "</TD></TR><TR><TD>Artist: "), putPopupText(b, artist, 30);
  if (passes(album)) PUT(b, "</TD></TR><TR><TD>Album: "), putPopupText(b, album, 30);
  PUT(b, "</TD></TR><TR><TD>Date: "), putPopupText(b, year, 4);
  if (passes(comment)) {
    size_t n = 30;
    while (n > 0 && comment[n - 1] == ' ') --n;
    PUT(b, "</TD></TR><TR><TD>Comment: "), putPopupText(b, comment, n);
  }
  PUT(b, "</TD></TR><TR><TD><HR>Filesize: <B>");
  put(b, size, sizeLength);
  PUT(b, "bytes</B></FONT>');\" onMouseOut = \"kill();\">");
}

static const char *const kBitrates[16] = {"0",  "112", "56", "224", "40", "160", "80", "320",
                                          "32", "128", "64", "256", "48", "192", "96", "0"};

static const char *bitrateOf(unsigned char third) {
  const unsigned number = ((third >> 4) & 1u) << 3 | ((third >> 5) & 1u) << 2 | ((third >> 6) & 1u) << 1 | (third >> 7);
  return kBitrates[number];
}

static int endsWith(const char *s, size_t n, const char *tail) {
  const size_t t = strlen(tail);
  return n >= t && memcmp(s + n - t, tail, t) == 0;
}

static int isMp3(const char *s, size_t n) {
  return n >= 3 && (s[n - 3] | 32) == 'm' && (s[n - 2] | 32) == 'p' && s[n - 1] == '3';
}

/* The files of the batch being written, and where each goes. */
enum { kBatchFiles = 2496 };
typedef struct {
  int directory, file;
  const char *name;
} Pending;
static Pending *g_pending;
static size_t g_pendingCount, g_batchFiles = kBatchFiles;
static int g_writeFiles; /* files a directory gets; none: the walk writes nothing */
static int g_sameSyncs;

/* The program's thresholds: files of a commit synced one by one, and directories whose renames
 * are synced one by one; past them, a syncfs. */
enum { kFewFiles = 8, kFewDirectories = 8 };
/* Directories renamed in since the last sync (with --same-syncs), while they are few. */
static int g_renamedIn[kFewDirectories];
static dev_t g_renamedDevice[kFewDirectories];
static ino_t g_renamedInode[kFewDirectories];
static size_t g_renamedCount;
static int g_renamedInMany = -1; /* a directory on the file system to syncfs, once they are many */

static void forgetRenames(void) {
  for (size_t i = 0; i < g_renamedCount; ++i) close(g_renamedIn[i]);
  g_renamedCount = 0;
  if (g_renamedInMany >= 0) close(g_renamedInMany);
  g_renamedInMany = -1;
}

static void noteRenamedIn(int directory) {
  struct stat st;
  if (fstat(directory, &st) != 0) abort();
  if (g_renamedInMany >= 0) return;
  for (size_t i = 0; i < g_renamedCount; ++i) {
    if (g_renamedDevice[i] == st.st_dev && g_renamedInode[i] == st.st_ino) return;
  }
  if (g_renamedCount == kFewDirectories) {
    forgetRenames();
    g_renamedInMany = dup(directory);
    return;
  }
  g_renamedDevice[g_renamedCount] = st.st_dev;
  g_renamedInode[g_renamedCount] = st.st_ino;
  g_renamedIn[g_renamedCount++] = dup(directory);
}

/* Makes the renames so far durable; returns whether that took a syncfs, which covers the files
 * on that file system as well. */
static int syncRenames(void) {
  const int bySyncfs = g_renamedInMany >= 0;
  if (bySyncfs && syncfs(g_renamedInMany) != 0) abort();
  for (size_t i = 0; i < g_renamedCount; ++i) {
    if (fsync(g_renamedIn[i]) != 0) abort();
  }
  forgetRenames();
  return bySyncfs;
}

static void syncPending(void) {
  if (!g_sameSyncs || g_pendingCount > kFewFiles) {
    if (syncfs(g_pending[0].file) != 0) abort();
    forgetRenames();
    return;
  }
  if (syncRenames()) return;
  for (size_t i = 0; i < g_pendingCount; ++i) {
    if (fdatasync(g_pending[i].file) != 0) abort();
  }
}

static void linkPending(void) {
  if (g_pendingCount == 0) return;
  syncPending();
  for (size_t i = 0; i < g_pendingCount; ++i) {
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", g_pending[i].file);
    if (linkat(AT_FDCWD, path, g_pending[i].directory, g_pending[i].name, AT_SYMLINK_FOLLOW) != 0) {
      perror(g_pending[i].name);
      exit(1);
    }
    if (g_sameSyncs) noteRenamedIn(g_pending[i].directory);
    close(g_pending[i].file);
    close(g_pending[i].directory);
  }
  g_pendingCount = 0;
}

static void writeAll(int fd, const char *data, size_t bytes) {
  for (size_t done = 0; done < bytes;) {
    const ssize_t w = write(fd, data + done, bytes - done);
    if (w <= 0) abort();
    done += (size_t)w;
  }
}

/* A file of `bytes` filler bytes, of any size, in pieces of the filler's. */
static void writeFile(int dfd, const char *name, size_t bytes) {
  static char filler[1 << 16];
  if (filler[0] == 0) memset(filler, 'x', sizeof filler);
  const int file = openat(dfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (file < 0) abort();
  for (size_t left = bytes; left > 0;) {
    const size_t piece = left < sizeof filler ? left : sizeof filler;
    writeAll(file, filler, piece);
    left -= piece;
  }
  g_pending[g_pendingCount++] = (Pending){dup(dfd), file, name};
  if (g_pendingCount == g_batchFiles) linkPending();
}

/* Lists the directory `dfd` and stats each entry, then does the same in each subdirectory; with
 * files to write, writes them after its subdirectories' (so a page never precedes its subpages). */
static unsigned long long walkTree(int dfd, int top) {
  DIR *d = fdopendir(dfd);
  if (!d) abort();
  unsigned long long entries = 0, below = 0;
  for (const struct dirent *e; (e = readdir(d));) {
    if (e->d_name[0] == '.') continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    ++entries;
    if (S_ISDIR(st.st_mode)) {
      const int sub = openat(dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) below += walkTree(sub, 0);
    }
  }
  if (g_writeFiles > 0) {
    if (top && g_sameSyncs) linkPending(); /* the program commits the top's page on its own, last */
    /* About the bytes of the program's default page and playlist for this many entries. */
    writeFile(dirfd(d), "index.html", (size_t)(kFixedBytesDefaults + 170 * entries));
    if (g_writeFiles > 1) writeFile(dirfd(d), "index.m3u", (size_t)(40 * entries));
  }
  closedir(d);
  return entries + below;
}

/* The program's batch: half the room for files, a quarter of the descriptors it may hold once
 * it has raised the limit to the hard one. */
static size_t programBatchFiles(void) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) abort();
  if (limit.rlim_cur < limit.rlim_max && limit.rlim_max != RLIM_INFINITY) {
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) abort();
  }
  const size_t descriptors = limit.rlim_cur == RLIM_INFINITY ? 1024 : (size_t)limit.rlim_cur;
  const size_t room = descriptors > 16 ? (descriptors - 16) / 4 : 0;
  return room / 2 > 1 ? room / 2 : 1;
}

int main(int argc, char **argv) {
  if (argc > 1 && strcmp(argv[1], "--same-syncs") == 0) {
    g_sameSyncs = 1;
    --argc;
    ++argv;
  }
  if (argc == 3 && strcmp(argv[1], "--tree") == 0 && !g_sameSyncs) {
    const int top = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
      perror(argv[2]);
      return 1;
    }
    printf("Stated %llu entries\n", walkTree(top, 1));
    return 0;
  }
  if (argc == 4 && strcmp(argv[1], "--tree-write") == 0) {
    g_writeFiles = atoi(argv[2]);
    const int top = open(argv[3], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0 || g_writeFiles < 1 || g_writeFiles > 2) {
      perror(argv[3]);
      return 1;
    }
    if (g_sameSyncs) g_batchFiles = programBatchFiles();
    /* Each file waiting holds two descriptors: its temporary and its directory. */
    g_pending = malloc(g_batchFiles * sizeof *g_pending);
    if (!g_pending) abort();
    const int kept = dup(top);
    const unsigned long long entries = walkTree(top, 1);
    linkPending();
    if (g_sameSyncs) syncRenames();
    else if (fsync(kept) != 0) abort();
    printf("Stated %llu entries, wrote %d files a directory\n", entries, g_writeFiles);
    return 0;
  }
  const int all = argc == 3 && strcmp(argv[1], "--all") == 0;
  if (argc != 2 + all) {
    fprintf(stderr,
            "usage: limit [--same-syncs] [--all] DIRECTORY | limit --tree DIRECTORY | "
            "limit [--same-syncs] --tree-write 1|2 DIRECTORY\n");
    return 2;
  }
  const char *dir = argv[1 + all];
  const int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR *d = dfd < 0 ? NULL : fdopendir(dup(dfd));
  if (!d) {
    perror(dir);
    return 1;
  }

  Buffer names = {0};
  Slot *slots = NULL;
  size_t count = 0, cap = 0;
  for (const struct dirent *e; (e = readdir(d));) {
    if (e->d_name[0] == '.') continue;
    if (e->d_type != DT_REG) {
      struct stat st;
      if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
      if (fstatat(dfd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    if (count == cap) {
      cap = cap ? cap * 2 : 1024;
      slots = realloc(slots, cap * sizeof *slots);
      if (!slots) abort();
    }
    const size_t n = strlen(e->d_name);
    slots[count++] = (Slot){(uint32_t)names.size, (uint32_t)n};
    put(&names, e->d_name, n + 1); /* NUL kept for the *at calls */
  }
  closedir(d);
  g_names = names.data;
  qsort(slots, count, sizeof *slots, foldCompare);

  Buffer page = {0};
  reserve(&page, count * (all ? 600 : 200) + 8192);
  memset(page.data, 'x', all ? kFixedBytesAll : kFixedBytesDefaults);
  page.size = all ? kFixedBytesAll : kFixedBytesDefaults;

  unsigned long long v = 0;
  for (size_t i = 0; i < count; ++i) {
    const char *name = g_names + slots[i].offset;
    const size_t n = slots[i].length;
    if (name[0] == '_' || name[0] == '&') continue;
    struct stat st;
    if (fstatat(dfd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    const uint64_t length = (uint64_t)st.st_size;

    unsigned char head[4] = {0}, tail[128];
    int opened = 0, hasTail = 0;
    if (all) {
      const int fd = openat(dfd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd >= 0) {
        opened = pread(fd, head, 4, 0) >= 0;
        hasTail = length >= 128 && pread(fd, tail, 128, (off_t)(length - 128)) == 128;
        close(fd);
      }
    }

    char size[32];
    const size_t sizeLength = formatSize(size, length);
    char number[32];
    PUT(&page, "<TR><TD ALIGN=LEFT>");
    put(&page, number, (size_t)snprintf(number, sizeof number, "%llu", ++v));
    PUT(&page, "</TD><TD>\r\n");

    const size_t mark = page.size;
    Buffer *b = &page;
    PUT(b, "<a class=\"three\" HREF=\"/");
    const size_t escapedStart = b->size;
    putEscapedName(b, (const unsigned char *)name, n);
    if (endsWith(b->data + escapedStart, b->size - escapedStart, "htm") ||
        endsWith(b->data + escapedStart, b->size - escapedStart, "html")) {
      /* The marker goes before the anchor: shift what was written. */
      static const char marker[] = "<font color=red>@</font>";
      reserve(b, sizeof marker - 1);
      memmove(b->data + mark + sizeof marker - 1, b->data + mark, b->size - mark);
      memcpy(b->data + mark, marker, sizeof marker - 1);
      b->size += sizeof marker - 1;
    }
    putc1(b, '"');
    if (all) putPopup(b, tail, hasTail, size, sizeLength);
    else putc1(b, '>');
    putLinkText(b, (const unsigned char *)name, n);
    if (all && isMp3(name, n)) {
      const char *rate = opened ? bitrateOf(head[2]) : "0";
      if (strcmp(rate, "0") == 0 || strcmp(rate, "48") == 0) {
        PUT(b, "</A> (<B>Non standard bitrate</B>)</TD><TD ALIGN=RIGHT>");
      } else {
        PUT(b, "</A> (<B>");
        puts0(b, rate);
        PUT(b, "bps</B>)</TD><TD ALIGN=RIGHT>");
      }
    } else {
      PUT(b, "</A> </TD><TD ALIGN=RIGHT>");
    }
    put(b, size, sizeLength);
    PUT(b, "</TD></TR>\r\n");
  }

  char temp[4096];
  snprintf(temp, sizeof temp, "%s/.index.html.XXXXXX", dir);
  const int out = mkstemp(temp);
  if (out < 0) {
    perror(temp);
    return 1;
  }
  for (size_t done = 0; done < page.size;) {
    const ssize_t w = write(out, page.data + done, page.size - done);
    if (w <= 0) {
      perror(temp);
      return 1;
    }
    done += (size_t)w;
  }
  char target[4096];
  snprintf(target, sizeof target, "%s/index.html", dir);
  if (fdatasync(out) != 0 || close(out) != 0 || rename(temp, target) != 0 || (g_sameSyncs && fsync(dfd) != 0)) {
    perror(target);
    return 1;
  }
  printf("Wrote %s (%llu rows, %zu bytes)\n", target, v, page.size);
  return 0;
}
