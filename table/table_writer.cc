// The table file writer: CTrFactory::Save.
#include <cstdint>
#include <vector>

#include "files/whole_file.h"
#include "table/tr_factory.h"

bool CTrFactory::Save(const String& path) {
  String output("origin");
  for (const TTrLanguage& language : *this) {
    output += ',';
    output += language.name;
  }
  output += '\n';
  for (const TTrLanguage& language : *this) {
    output += ',';
    output += language.caption;
  }

  // Sentences with a pair in some language come first, the rest after them,
  // each group in the order of `sentences`.
  std::vector<bool> translated;
  translated.reserve(sentences.size());
  for (const String& sentence : sentences) {
    bool found = false;
    for (TTrLanguage& language : *this) {
      if (language.FindTranslation(sentence) != nullptr) {
        found = true;
        break;
      }
    }
    translated.push_back(found);
  }
  for (bool pass : {true, false}) {
    size_t row = 0;
    for (const String& sentence : sentences) {
      if (translated[row++] != pass) continue;
      // Sentences hold no NUL, so %s writes them whole.
      output.AppendFormat("\n\"%s\"", sentence.c_str());
      for (TTrLanguage& language : *this) {
        const TTrLanguage::Pair* pair = language.FindTranslation(sentence);
        // A cell never repeats its sentence.
        const bool empty = pair == nullptr || pair->second == sentence;
        output.AppendFormat(",\"%s\"", empty ? "" : pair->second.c_str());
      }
    }
  }

  // The write takes a 32-bit size: a bigger table must fail, not be cut.
  if (output.size() > UINT32_MAX) return false;
  return WriteWholeFile(path, output.data(), static_cast<uint32_t>(output.size()));
}
