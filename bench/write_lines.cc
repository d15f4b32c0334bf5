// The floor of collect mode's logging: writes the lines of a captured log to
// standard output the way the tool writes them, each with one write call
// (buffered, then flushed), and nothing else.
//
//   build/bench/write_lines collect.log >out.log
//
// The file is read whole before the first line goes out; a last line without
// a line feed is written as it stands.
#include <cstdio>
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
  char block[1 << 16];
  for (size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;) {
    text.insert(text.end(), block, block + got);
  }
  std::fclose(in);

  size_t lines = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = start;
    while (end < text.size() && text[end] != '\n') ++end;
    if (end < text.size()) ++end;
    std::fwrite(text.data() + start, 1, end - start, stdout);
    std::fflush(stdout);
    start = end;
    ++lines;
  }
  return lines > 0 ? 0 : 1;
}
