// The table file writer: CTrFactory::Save.
#include <cstdint>
#include <cstring>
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

  // Each sentence's cells, found once: the text of a pair unless it repeats
  // the sentence, else null (an empty cell). A sentence is translated when
  // some language has a pair for it, even an empty one.
  const size_t columns = size();
  std::vector<const String*> cells(sentences.size() * columns);
  std::vector<bool> translated(sentences.size());
  size_t bytes = output.size();
  size_t row = 0;
  for (const String& sentence : sentences) {
    bytes += 3 + sentence.size() + 3 * columns;
    size_t column = 0;
    for (TTrLanguage& language : *this) {
      const TTrLanguage::Pair* pair = language.FindTranslation(sentence);
      if (pair != nullptr) {
        translated[row] = true;
        if (pair->second != sentence) {
          cells[row * columns + column] = &pair->second;
          bytes += pair->second.size();
        }
      }
      ++column;
    }
    ++row;
  }
  // The write takes a 32-bit size: a bigger table must fail, not be cut.
  if (bytes > UINT32_MAX) return false;
  output.reserve(bytes);

  // Translated sentences first, then the others, each in the order of
  // `sentences`.
  for (bool pass : {true, false}) {
    row = 0;
    for (const String& sentence : sentences) {
      if (translated[row] == pass) {
        output.AppendFormat("\n\"%s\"", sentence.c_str());
        for (size_t column = 0; column < columns; ++column) {
          const String* cell = cells[row * columns + column];
          output.AppendFormat(",\"%s\"", cell == nullptr ? "" : cell->c_str());
        }
      }
      ++row;
    }
  }
  // A piece the formatting failed on, or cut at a NUL of a sentence or a
  // translation, leaves the output short; a NUL anywhere else would end the
  // file early for its reader. Either way write nothing rather than a table
  // that does not read back.
  if (output.size() != bytes || std::memchr(output.data(), '\0', output.size()) != nullptr) {
    return false;
  }
  return WriteWholeFile(path, output.data(), static_cast<uint32_t>(output.size()));
}
