#ifndef XMLTR_TABLE_TR_FACTORY_H_
#define XMLTR_TABLE_TR_FACTORY_H_

#include <cstddef>
#include <cstdint>
#include <list>
#include <set>
#include <string_view>
#include <utility>

#include "files/string_helpers.h"
#include "table/string_index.h"

// One language column of the table. Read `translations` freely; change it
// only through SetTranslation. Pairs are found through a hash index beside the
// list, so a lookup costs the same however many pairs there are.
struct TTrLanguage {
  using Pair = std::pair<String, String>;  // (sentence, translation)

  TTrLanguage() = default;
  TTrLanguage(const TTrLanguage& other);
  TTrLanguage& operator=(const TTrLanguage& other);
  TTrLanguage(TTrLanguage&&) noexcept = default;
  TTrLanguage& operator=(TTrLanguage&&) noexcept = default;

  // The sentence's pair, or null. The pointer stays valid as long as the
  // language does.
  Pair* FindTranslation(const String& sentence);
  // Replaces the translation of a sentence that has a pair (keeping its
  // place), else appends a pair.
  void SetTranslation(const String& sentence, const String& translation);

  String name;
  std::list<Pair> translations;  // In insertion order; one pair per sentence.
  String caption;
  // Non-ASCII characters of the translations, each as its UTF-8 bytes packed
  // big-endian (D0 9F gives 0xD09F).
  std::set<uint32_t> charset;

 private:
  struct TKeyOf {
    std::string_view operator()(std::list<Pair>::iterator pair) const { return pair->first; }
  };
  // Reads the sentences stored in the list's nodes, which never move.
  TStringIndex<std::list<Pair>::iterator, TKeyOf> index_;
};

// The translation table: languages in column order, sentences in insertion
// order, everything found by exact byte comparison through hash indexes kept
// beside the lists. One per process, reached through Instance() and never
// destroyed while the program runs.
//
// `sentences` and the language list are for reading: grow them through
// AddSentence and GetLanguage, shrink them through Load (languages) and
// ClearForTest. The strings of their elements must not be changed in place.
class CTrFactory : public std::list<TTrLanguage> {
 public:
  CTrFactory(const CTrFactory&) = delete;
  CTrFactory& operator=(const CTrFactory&) = delete;
  virtual ~CTrFactory();

  // Creates the table on first use; safe to call from any thread.
  static CTrFactory* Instance();

  // Drops every language, keeps the sentences, and reads the table file's
  // text. False when the text has no valid header and caption row.
  bool Load(const String& text);
  // Reads the table file's text into the table as it stands (table_reader.cc).
  bool Parse(const String& text);
  // Writes the table to `path` in the table file format (table_writer.cc).
  // True when the file now holds it. False, with nothing written, also when a
  // name, caption, sentence or written translation holds a NUL byte, which
  // the file cannot carry.
  bool Save(const String& path);

  // The sentence's element, and true when this call appended it.
  std::pair<std::list<String>::iterator, bool> AddSentence(const String& sentence);
  TTrLanguage* FindLanguage(const String& name);
  // The language of that name, appended (caption = name) when absent.
  TTrLanguage* GetLanguage(const String& name);

  // For tests only: empties the table (languages, sentences, default
  // language), so each test starts from a table as new.
  void ClearForTest();

  std::list<String> sentences;
  TTrLanguage* defaultLanguage = nullptr;

 private:
  CTrFactory();

  void DropLanguages();

  struct TSentenceKey {
    std::string_view operator()(std::list<String>::iterator sentence) const { return *sentence; }
  };
  struct TLanguageKey {
    std::string_view operator()(iterator language) const { return language->name; }
  };

  // The indexes read the strings held in list nodes, which never move.
  TStringIndex<std::list<String>::iterator, TSentenceKey> sentenceIndex_;
  TStringIndex<iterator, TLanguageKey> languageIndex_;
};

#endif  // XMLTR_TABLE_TR_FACTORY_H_
