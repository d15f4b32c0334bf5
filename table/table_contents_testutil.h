#ifndef XMLTR_TABLE_TABLE_CONTENTS_TESTUTIL_H_
#define XMLTR_TABLE_TABLE_CONTENTS_TESTUTIL_H_

// The table's contents as plain values, for tests to compare whole.

#include <string>
#include <vector>

#include "table/tr_factory.h"
#include "text/string_helpers.h"

struct TTableContents {
  struct TColumn {
    String name;
    String caption;
    bool isDefault = false;
    std::vector<TTrLanguage::Pair> pairs;  // In list order.
    bool operator==(const TColumn& other) const {
      return name == other.name && caption == other.caption && isDefault == other.isDefault &&
             pairs == other.pairs;
    }
  };
  std::vector<String> sentences;
  std::vector<TColumn> languages;
  bool operator==(const TTableContents& other) const {
    return sentences == other.sentences && languages == other.languages;
  }
};

// The table as it stands (the character sets left out).
TTableContents ContentsOf(const CTrFactory& table);

// The table that Parse should give back from what Save writes: the sentences
// in the written order (those with a pair in some language first), and in
// every language one pair per sentence, in that order, holding the written
// cell: the translation, or empty when there is none or it repeats the
// sentence; the first language named "en" as the default; names for empty
// captions. Holds where the format can carry the table's texts.
TTableContents WrittenContentsOf(CTrFactory& table);

// Sentences in order, then one line per language, "*" marking the default,
// with its pairs in order: "[a][b]\nen(English)*: a=x b=y".
std::string Dump(const TTableContents& contents);
inline std::string Dump(const CTrFactory& table) { return Dump(ContentsOf(table)); }

#endif  // XMLTR_TABLE_TABLE_CONTENTS_TESTUTIL_H_
