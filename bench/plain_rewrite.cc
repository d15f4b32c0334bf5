// The plain algorithm of rewrite mode as a program, the yardstick of
// shapes_bench.sh: run in a folder, it reads tr.csv with the table reader,
// then rewrites each file named on its command line with two whole-text
// replacements per pair ('T' by 'S', then "T" by "S"), each search by
// memmem, and writes it back in place with one fwrite. No log, no safe write.
//
//   cd folder && plain_rewrite a.xml b.xml
#include <cstdio>
#include <cstring>
#include <string>

#include "files/whole_file.h"
#include "table/tr_factory.h"
#include "text/string_helpers.h"

namespace {

void ReplaceAllByMemmem(std::string* text, const std::string& pattern,
                        const std::string& replacement) {
  if (text->empty() || pattern.empty()) return;
  std::string result;
  size_t read = 0;
  for (;;) {
    const void* found =
        memmem(text->data() + read, text->size() - read, pattern.data(), pattern.size());
    if (found == nullptr) break;
    if (result.empty()) result.reserve(text->size());
    const size_t at = static_cast<const char*>(found) - text->data();
    result.append(*text, read, at - read);
    result.append(replacement);
    read = at + pattern.size();
  }
  if (read == 0) return;
  result.append(*text, read, std::string::npos);
  text->swap(result);
}

}  // namespace

int main(int argc, char** argv) {
  String table;
  CTrFactory* factory = CTrFactory::Instance();
  if (!ReadWholeFile("tr.csv", &table) || !factory->Load(table, nullptr, "ru")) {
    std::fprintf(stderr, "no table\n");
    return 1;
  }
  const TTrLanguage* language = factory->GetLanguage("ru");
  for (int i = 1; i < argc; ++i) {
    String text;
    if (!ReadWholeFile(argv[i], &text)) return 1;
    for (const auto& pair : language->translations) {
      if (pair.second.empty()) continue;
      for (const char* quote : {"'", "\""}) {
        ReplaceAllByMemmem(&text, quote + pair.second + quote, quote + pair.first + quote);
      }
    }
    std::FILE* out = std::fopen(argv[i], "wb");
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size()) return 1;
    std::fclose(out);
  }
  return 0;
}
