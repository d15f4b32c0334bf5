// The floor of collect mode's logging: writes the lines of a captured log to
// standard output the way the tool writes them, each with one write call
// (buffered, then flushed), and nothing else.
//
//   build/bench/write_lines collect.log >out.log
//
// The file is read whole before the first line goes out; a last line without
// a line feed is written as it stands. The seconds the writing took, without
// the reading, go to standard error: wall time, then processor time.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s captured.log\n", argv[0]);
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<char> text;
  if (std::fseek(in, 0, SEEK_END) == 0) {
    const long size = std::ftell(in);
    std::rewind(in);
    if (size > 0) text.resize(static_cast<size_t>(size));
  }
  text.resize(std::fread(text.data(), 1, text.size(), in));
  std::fclose(in);

  const auto start = std::chrono::steady_clock::now();
  const std::clock_t startClock = std::clock();
  size_t lines = 0;
  for (size_t lineStart = 0; lineStart < text.size();) {
    size_t end = lineStart;
    while (end < text.size() && text[end] != '\n') ++end;
    if (end < text.size()) ++end;
    std::fwrite(text.data() + lineStart, 1, end - lineStart, stdout);
    std::fflush(stdout);
    lineStart = end;
    ++lines;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double cpu = static_cast<double>(std::clock() - startClock) / CLOCKS_PER_SEC;
  std::fprintf(stderr, "%.3f %.3f\n", took.count(), cpu);
  return lines > 0 ? 0 : 1;
}
