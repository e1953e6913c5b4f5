/*
 * Makes audio files for tests by building WAV bytes in memory, saving them in a temporary
 * directory and running lame on them; id3v2 then adds tags to a finished file. Each tool runs as a
 * child process without a shell, so arguments need no quoting. Failures become exceptions, except
 * in runTool, which returns a status for its caller to judge.
 */
#include "support/mp3_fixtures.h"

#include <array>
#include <cerrno>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace mp3tohtml::testing {

namespace {

// Lowest byte first, as WAV stores numbers: 44100 is 0xAC44, so four bytes give 44 AC 00 00.
void appendLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendText(std::vector<std::uint8_t>& out, const char* text) {
  for (; *text; ++text) out.push_back(static_cast<std::uint8_t>(*text));
}

// Status 127 is what the child exits with when execvp fails. A status of -1, for a failed fork or
// a child ended by a signal, is reported as a plain failure.
void runOrThrow(const std::vector<std::string>& argv) {
  const int status = runTool(argv);
  if (status == 127) throw std::runtime_error(argv[0] + " is not installed (see tools/packages-test.txt)");
  if (status != 0) throw std::runtime_error(argv[0] + " failed with status " + std::to_string(status));
}

}  // namespace

int runTool(const std::vector<std::string>& argv) {
  // The pointers refer to the strings in argv, which outlive the call. execvp needs the closing
  // null pointer and does not change the strings, so the const_cast is harmless.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  // execvp returns only on failure. _exit then ends the child without running the test program's
  // exit handlers or writing out its buffered output a second time.
  if (pid == 0) {
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A 44-byte header followed by the samples. One second at 44100 Hz has 44100 * 2 * 2 = 176400 data
// bytes, so the file is 176444 bytes long.
std::vector<std::uint8_t> silenceWav(int sampleRate, int seconds) {
  constexpr std::uint32_t kChannels = 2;
  constexpr std::uint32_t kBytesPerSample = 2;
  const std::uint32_t rate = static_cast<std::uint32_t>(sampleRate);
  const std::uint32_t dataSize = rate * static_cast<std::uint32_t>(seconds) * kChannels * kBytesPerSample;
  std::vector<std::uint8_t> wav;
  appendText(wav, "RIFF");
  // The RIFF size leaves out its own eight bytes of name and size, so 36 of the 44 header bytes
  // count.
  appendLe(wav, 36 + dataSize, 4);
  appendText(wav, "WAVEfmt ");
  appendLe(wav, 16, 4);  // size of the format chunk
  appendLe(wav, 1, 2);   // PCM
  appendLe(wav, kChannels, 2);
  appendLe(wav, rate, 4);
  appendLe(wav, rate * kChannels * kBytesPerSample, 4);
  appendLe(wav, kChannels * kBytesPerSample, 2);
  appendLe(wav, 8 * kBytesPerSample, 2);
  appendText(wav, "data");
  appendLe(wav, dataSize, 4);
  // Zero is silence for signed 16-bit samples.
  wav.resize(wav.size() + dataSize, 0);
  return wav;
}

namespace {

// The WAV file stays beside the result as name.wav until the directory goes.
std::string encode(const TempDir& dir, const std::string& name, const std::vector<std::string>& lameOptions,
                   const std::vector<std::uint8_t>& pcm) {
  const std::string wav = dir.write(name + ".wav", pcm);
  const std::string mp3 = dir.file(name);
  std::vector<std::string> argv{"lame", "--quiet"};
  argv.insert(argv.end(), lameOptions.begin(), lameOptions.end());
  argv.push_back(wav);
  argv.push_back(mp3);
  runOrThrow(argv);
  return mp3;
}

}  // namespace

std::string encodeSilence(const TempDir& dir, const std::string& name, const std::vector<std::string>& lameOptions) {
  return encode(dir, name, lameOptions, silenceWav(44100, 1));
}

std::vector<std::uint8_t> noiseWav() {
  std::vector<std::uint8_t> wav = silenceWav(44100, 2);
  // The length of the header that silenceWav writes; it must change with that header.
  constexpr std::size_t kDataStart = 44;
  std::uint32_t state = 12345;
  for (std::size_t i = kDataStart; i + 1 < wav.size(); i += 2) {
    state = state * 1103515245U + 12345U;  // a fixed linear congruential sequence
    // Takes 14 of the upper bits, since the low bits of such a sequence repeat quickly.
    // Subtracting 0x2000 gives -8192 to 8191, a quarter of full scale; negative values wrap to
    // two's complement, so 0 becomes 0xE000.
    const auto sample = static_cast<std::uint16_t>(((state >> 16) & 0x3FFFU) - 0x2000U);
    wav[i] = static_cast<std::uint8_t>(sample);
    wav[i + 1] = static_cast<std::uint8_t>(sample >> 8);
  }
  return wav;
}

std::string encodeNoise(const TempDir& dir, const std::string& name, const std::vector<std::string>& lameOptions) {
  return encode(dir, name, lameOptions, noiseWav());
}

void writeId3Tags(const std::string& path, const std::vector<std::string>& id3v2Options) {
  std::vector<std::string> argv{"id3v2"};
  argv.insert(argv.end(), id3v2Options.begin(), id3v2Options.end());
  argv.push_back(path);
  runOrThrow(argv);
}

std::string toolOutput(const std::vector<std::string>& argv) {
  std::array<int, 2> pipeEnds{};
  if (::pipe(pipeEnds.data()) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // Only standard output goes into the pipe; standard error stays that of the test program.
  if (pid == 0) {
    ::dup2(pipeEnds[1], 1);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  // Reading comes before waitpid, as a child that fills the pipe would otherwise block while the
  // parent waits for it. The end of the output is seen only because the parent has closed its own
  // write end.
  std::string out;
  std::array<char, 4096> buffer{};
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer.data(), buffer.size())) != 0;) {
    // A read interrupted by a signal is tried again; other errors end the reading, but the child
    // is still waited for.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) throw std::runtime_error(argv[0] + " did not exit");
  if (WEXITSTATUS(status) == 127) throw std::runtime_error(argv[0] + " is not installed (see tools/packages-test.txt)");
  if (WEXITSTATUS(status) != 0)
    throw std::runtime_error(argv[0] + " failed with status " + std::to_string(WEXITSTATUS(status)));
  return out;
}

void writeId3v1Tag(const std::string& path, const std::vector<std::string>& id3v2Options) {
  std::vector<std::string> argv{"id3v2", "-1"};
  argv.insert(argv.end(), id3v2Options.begin(), id3v2Options.end());
  argv.push_back(path);
  runOrThrow(argv);
}

}  // namespace mp3tohtml::testing
