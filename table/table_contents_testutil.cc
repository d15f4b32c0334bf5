#include "table/table_contents_testutil.h"

TTableContents ContentsOf(const CTrFactory& table) {
  TTableContents contents;
  contents.sentences.assign(table.sentences.begin(), table.sentences.end());
  for (const TTrLanguage& language : table) {
    TTableContents::TColumn column;
    column.name = language.name;
    column.caption = language.caption;
    column.isDefault = &language == table.defaultLanguage;
    column.pairs.assign(language.translations.begin(), language.translations.end());
    contents.languages.push_back(std::move(column));
  }
  return contents;
}

TTableContents WrittenContentsOf(CTrFactory& table) {
  TTableContents contents = ContentsOf(table);
  contents.sentences.clear();
  // Read back, the first column named "en" is the default, and an empty
  // caption stands for the name.
  bool defaultTaken = false;
  for (TTableContents::TColumn& column : contents.languages) {
    column.pairs.clear();
    column.isDefault = !defaultTaken && column.name == "en";
    defaultTaken = defaultTaken || column.isDefault;
    if (column.caption.empty()) column.caption = column.name;
  }
  for (bool translated : {true, false}) {
    for (const String& sentence : table.sentences) {
      bool has = false;
      for (TTrLanguage& language : table) has = has || language.FindTranslation(sentence);
      if (has != translated) continue;
      contents.sentences.push_back(sentence);
      size_t column = 0;
      for (TTrLanguage& language : table) {
        const TTrLanguage::Pair* pair = language.FindTranslation(sentence);
        contents.languages[column++].pairs.emplace_back(
            sentence, pair == nullptr || pair->second == sentence ? String() : pair->second);
      }
    }
  }
  return contents;
}

std::string Dump(const TTableContents& contents) {
  std::string out;
  for (const String& sentence : contents.sentences) out += "[" + sentence + "]";
  for (const TTableContents::TColumn& language : contents.languages) {
    out += "\n" + language.name + "(" + language.caption + ")";
    if (language.isDefault) out += "*";
    out += ":";
    for (const auto& pair : language.pairs) out += " " + pair.first + "=" + pair.second;
  }
  return out;
}
