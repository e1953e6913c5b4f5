/* Makes a benchmark directory: make_bench_files DIRECTORY COUNT [streams|mp3-streams]
 * Half the files are small MP3-like files (a frame header, some frame bytes, an ID3v1 tag), half
 * are other files (text, pages, pictures). With "streams" the MP3s hold two whole frames of the
 * header's bitrate, so that a decoder finds a stream in them (the cache's benchmark); with
 * "mp3-streams" every file is such an MP3. Names hold spaces, accents and "&"; a few start with
 * "_" (partial downloads, left off the page by default). Prints the count and the names' bytes.
 * The names' texts are UTF-8, as this file is. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char *const kArtists[] = {
    "The Larks", "Café Tacvba", "Simon & Garfunkel", "Mötley Crüe", "Björk", "Sigur Rós", "AC-DC", "Señor Coconut",
};
static const char *const kTitles[] = {
    "Morning Song", "Rock & Roll", "Ça plane pour moi", "Für Elise",
    "Déjà vu",      "Song of Joy", "Night + Day",       "Blue Moon",
};
static const char *const kOthers[] = {
    "notes %05u.txt",    "Página & índice %05u.html", "cover art %05u.jpg",
    "playlist %05u.m3u", "lyrics – %05u.htm",         "README %05u",
};
/* Third header bytes: 128, 192, 320 and 48 kbit/s (the last shows "Non standard bitrate"). */
static const unsigned char kBitrateBytes[] = {0x90, 0xb0, 0xe0, 0x30};

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

static void field(unsigned char *out, const char *text, size_t width) {
  size_t n = strlen(text);
  if (n > width) n = width;
  memset(out, 0, width);
  memcpy(out, text, n);
}

/* MPEG-1 Layer III at 44.1 kHz: 144 * bitrate / 44100 bytes a frame, without padding. */
static const unsigned kKbps[] = {128, 192, 320, 48};

static size_t mp3Content(unsigned char *out, unsigned i, int streams) {
  const unsigned kind = (i / 2) % COUNT(kBitrateBytes);
  size_t frame = 400 + (i * 37u) % 2400;
  const int frames = streams ? 2 : 1;
  if (streams) frame = 144u * 1000u * kKbps[kind] / 44100u;
  memset(out, 0, frame * frames);
  for (int f = 0; f < frames; ++f) {
    unsigned char *header = out + frame * (size_t)f;
    header[0] = 0xff;
    header[1] = 0xfb;
    header[2] = kBitrateBytes[kind];
    header[3] = 0x64;
  }
  frame *= (size_t)frames;
  if (i % 20 == 0) return frame; /* no tag */
  unsigned char *tag = out + frame;
  memcpy(tag, "TAG", 3);
  field(tag + 3, kTitles[(i / 2) % COUNT(kTitles)], 30);
  field(tag + 33, kArtists[(i / 16) % COUNT(kArtists)], 30);
  field(tag + 63, i % 6 == 0 ? "Best <of> \\ & more" : "Greatest Hits", 30);
  field(tag + 93, "1999", 4);
  field(tag + 97, i % 4 == 0 ? "Ripped by nobody   " : "", 30);
  tag[127] = 12;
  return frame + 128;
}

static size_t otherContent(unsigned char *out, unsigned i) {
  const size_t n = 100 + (i * 53u) % 1800;
  for (size_t k = 0; k < n; ++k) out[k] = (unsigned char)('a' + k % 26);
  return n;
}

int main(int argc, char **argv) {
  if (argc != 3 && !(argc == 4 && (strcmp(argv[3], "streams") == 0 || strcmp(argv[3], "mp3-streams") == 0))) {
    fprintf(stderr, "usage: make_bench_files DIRECTORY COUNT [streams|mp3-streams]\n");
    return 2;
  }
  const int streams = argc == 4;
  const int onlyMp3s = argc == 4 && strcmp(argv[3], "mp3-streams") == 0;
  const char *dir = argv[1];
  const unsigned count = (unsigned)strtoul(argv[2], NULL, 10);
  if (mkdir(dir, 0755) != 0 && errno != EEXIST) {
    perror(dir);
    return 1;
  }
  const int dfd = open(dir, O_RDONLY | O_DIRECTORY);
  if (dfd < 0) {
    perror(dir);
    return 1;
  }
  static unsigned char content[4096];
  unsigned long long nameBytes = 0;
  for (unsigned i = 0; i < count; ++i) {
    char name[256];
    size_t size;
    if (i % 2 == 0 || onlyMp3s) {
      const char *artist = kArtists[(i / 16) % COUNT(kArtists)];
      const char *title = kTitles[(i / 2) % COUNT(kTitles)];
      if (i % 100 == 0) {
        snprintf(name, sizeof name, "_incomplete %s %05u.mp3", title, i);
      } else {
        snprintf(name, sizeof name, "%s - %s %05u.%s", artist, title, i, i % 10 == 4 ? "MP3" : "mp3");
      }
      size = mp3Content(content, i, streams);
    } else {
      snprintf(name, sizeof name, kOthers[(i / 2) % COUNT(kOthers)], i);
      size = otherContent(content, i);
    }
    nameBytes += strlen(name);
    const int fd = openat(dfd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, content, size) != (ssize_t)size || close(fd) != 0) {
      perror(name);
      return 1;
    }
  }
  printf("%u %llu\n", count, nameBytes);
  return 0;
}
