#include "support/mp3_fixtures.h"

#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace mp3tohtml::testing {

namespace {

void appendLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendText(std::vector<std::uint8_t>& out, const char* text) {
  for (; *text; ++text) out.push_back(static_cast<std::uint8_t>(*text));
}

void runOrThrow(const std::vector<std::string>& argv) {
  const int status = runTool(argv);
  if (status == 127) throw std::runtime_error(argv[0] + " is not installed (see tools/packages-test.txt)");
  if (status != 0) throw std::runtime_error(argv[0] + " failed with status " + std::to_string(status));
}

}  // namespace

int runTool(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<std::uint8_t> silenceWav(int sampleRate, int seconds) {
  constexpr std::uint32_t kChannels = 2;
  constexpr std::uint32_t kBytesPerSample = 2;
  const std::uint32_t rate = static_cast<std::uint32_t>(sampleRate);
  const std::uint32_t dataSize = rate * static_cast<std::uint32_t>(seconds) * kChannels * kBytesPerSample;
  std::vector<std::uint8_t> wav;
  appendText(wav, "RIFF");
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
  wav.resize(wav.size() + dataSize, 0);
  return wav;
}

std::string encodeSilence(const TempDir& dir, const std::string& name, const std::vector<std::string>& lameOptions) {
  const std::string wav = dir.write(name + ".wav", silenceWav(44100, 1));
  const std::string mp3 = dir.file(name);
  std::vector<std::string> argv{"lame", "--quiet"};
  argv.insert(argv.end(), lameOptions.begin(), lameOptions.end());
  argv.push_back(wav);
  argv.push_back(mp3);
  runOrThrow(argv);
  return mp3;
}

void writeId3v1Tag(const std::string& path, const std::vector<std::string>& id3v2Options) {
  std::vector<std::string> argv{"id3v2", "-1"};
  argv.insert(argv.end(), id3v2Options.begin(), id3v2Options.end());
  argv.push_back(path);
  runOrThrow(argv);
}

}  // namespace mp3tohtml::testing
