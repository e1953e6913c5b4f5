#include <cstdio>

int main() {
  std::puts("Usage: mp3tohtml [OPTIONS] DIRECTORY");
  return 0;
}
