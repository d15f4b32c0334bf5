#ifndef XMLTR_TABLE_TR_FACTORY_H_
#define XMLTR_TABLE_TR_FACTORY_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "table/string_index.h"
#include "text/string_helpers.h"

// Key of the table's lists: a sentence, and the sentence of a pair.
struct TSentenceKey {
  std::string_view operator()(const String& sentence) const { return sentence; }
  std::string_view operator()(const std::pair<String, String>& pair) const { return pair.first; }
};

// One language column of the table. `translations` is read like a
// std::list; grow it through SetTranslation. Pairs are found through a hash
// index kept inside the list, so a lookup costs the same however many pairs
// there are.
struct TTrLanguage {
  using Pair = std::pair<String, String>;  // (sentence, translation)

  // The sentence's pair, or null. The pointer stays valid as long as the
  // pair is in the list; the pair's sentence must not be changed through it.
  Pair* FindTranslation(const String& sentence);
  // Replaces the translation of a sentence that has a pair (keeping its
  // place), else appends a pair.
  void SetTranslation(const String& sentence, const String& translation);
  // The same, for a caller that has the sentence's CTrFactory::SentenceHash.
  void SetTranslation(const String& sentence, const String& translation, uint64_t hash);

  String name;
  TIndexedList<Pair, TSentenceKey> translations;  // In insertion order; one pair per sentence.
  String caption;
  // Non-ASCII characters of the translations, each as its UTF-8 bytes packed
  // big-endian (D0 9F gives 0xD09F).
  std::set<uint32_t> charset;
};

// A warning about the table file, found while reading or writing it.
struct TTableWarning {
  enum Kind {
    // Read: a second row of the sentence (its cells win).
    kDuplicated,
    // Read: the row at `line` has brackets that do not balance; it was read
    // on its own, not joined to the rows after it.
    kUnbalanced,
    // Read: the row at `line` has cells past the header's count that hold
    // more than brackets (a line feed between two rows lost, say); they are
    // passed over.
    kIgnoredCells,
    // Read: the header at `line` names a language in double quotes, the cell
    // in `sentence`; the quotes are part of the name.
    kQuotedName,
    // Written: the sentence's row leaves out translations (some or all) that
    // the file cannot carry.
    kTranslationsNotKept,
    // Written: the sentence has no row; the file cannot carry it.
    kSentenceNotKept,
  };

  Kind kind;
  size_t line;      // The file line where the row starts, from 1; 0 when written.
  String sentence;  // Empty for kUnbalanced and kIgnoredCells.
};

// The warning's log text, naming `file` where it names a place or a file:
//   Duplicated item: "a"
//   tr.csv:7: brackets out of balance; the row is read on its own
//   tr.csv:7: more cells than languages; the cells past the last column are ignored
//   tr.csv:1: language name "en" in quotes; the quotes are part of the name
//   Can't keep the translations of "a" in tr.tr.csv
//   Can't keep "a" in tr.tr.csv
String TableWarningText(const TTableWarning& warning, const char* file);

// Whether Format can give `sentence`, without translations, a row in a table
// of `languages` languages that reads back as that sentence: the rows it
// cannot hold are left out with "Can't keep" (the empty sentence, a line feed
// outside brackets, some odd double quotes). Format's own rule, for callers
// that ask ahead of it.
bool TableHoldsSentence(const String& sentence, size_t languages);

// The translation table: languages in column order, sentences in insertion
// order, everything found by exact byte comparison through hash indexes kept
// beside the lists. One per process, reached through Instance() and never
// destroyed while the program runs.
//
// The language list (the table itself) and `sentences` are for reading: the
// languages grow through GetLanguage and go through Load and ClearForTest;
// sentences grow through AddSentence. The language names must not be changed
// in place.
class CTrFactory : private std::list<TTrLanguage> {
  using Languages = std::list<TTrLanguage>;

 public:
  CTrFactory(const CTrFactory&) = delete;
  CTrFactory& operator=(const CTrFactory&) = delete;
  virtual ~CTrFactory();

  // Creates the table on first use; safe to call from any thread.
  static CTrFactory* Instance();

  // Reading the languages, in column order.
  using Languages::back;
  using Languages::begin;
  using Languages::cbegin;
  using Languages::cend;
  using Languages::const_iterator;
  using Languages::empty;
  using Languages::end;
  using Languages::front;
  using Languages::iterator;
  using Languages::size;
  using Languages::value_type;

  // Drops every language, keeps the sentences, and reads the table file's
  // text. False when the text has no valid header and caption row. What the
  // reading warns about goes to *warnings, in file order, when given; when
  // the text is refused, that is what names the line of a header or caption
  // row out of balance. With
  // `onlyLanguage`, only that language's translations are read: the others
  // get their names and captions but no pairs nor characters, for a caller
  // that reads no other (the sentences and the warnings are the same).
  // `stopRequested`, when given, is asked before each row: once it says so,
  // Load reads no more and returns false, without warnings, the table as far
  // as it got.
  bool Load(const String& text, std::vector<TTableWarning>* warnings = nullptr,
            const char* onlyLanguage = nullptr, const std::function<bool()>& stopRequested = {});
  // Load in two halves, for a caller that needs the sentences at once and
  // the translations only later, maybe in another thread. LoadSentences reads
  // the languages, their captions and the sentences, warns as Load does and
  // answers as Load does; ReadTranslations, given the same text afterwards,
  // reads the translations, and the table ends as Load leaves it. In between
  // the table may only gain sentences and languages. Both heed
  // `stopRequested` as Load does; ReadTranslations then returns false.
  bool LoadSentences(const String& text, std::vector<TTableWarning>* warnings = nullptr,
                     const std::function<bool()>& stopRequested = {});
  bool ReadTranslations(const String& text, const std::function<bool()>& stopRequested = {});
  // Writes the table to `path` in the table file format: Format, then one
  // whole-file write. True when the file now holds it.
  bool Save(const String& path, std::vector<TTableWarning>* warnings = nullptr);
  // Save's second step, for text that Format made: writes it to `path` with
  // one whole-file write. True when the file now holds it.
  static bool SaveText(const String& path, const String& text);
  // The table file's text (table_writer.cc). Every row written reads back
  // with its sentence and cells unchanged; a sentence or its translations
  // that the format cannot carry are left out of it, each with a warning in
  // *warnings when given. False, with *text unspecified, when a name,
  // caption, sentence or written translation holds a NUL byte, or the text
  // would reach 4 GiB, or `stopRequested` (when given), asked before each
  // sentence's row, said so.
  bool Format(String* text, std::vector<TTableWarning>* warnings = nullptr,
              const std::function<bool()>& stopRequested = {});

  // The sentence's element, and true when this call appended it.
  std::pair<std::list<String>::const_iterator, bool> AddSentence(const String& sentence);
  // The same, for a caller that adds many sentences in a row: `hash` is
  // SentenceHash(sentence). Such a caller warms the caches for the call with
  // PrefetchSentence(hash) some calls ahead, then PrefetchSentenceKey(hash)
  // some calls later.
  std::pair<std::list<String>::const_iterator, bool> AddSentence(std::string_view sentence,
                                                                 uint64_t hash);
  static uint64_t SentenceHash(std::string_view sentence) {
    return decltype(sentences)::HashOf(sentence);
  }
  void PrefetchSentence(uint64_t hash) const { sentences.Prefetch(hash); }
  void PrefetchSentenceKey(uint64_t hash) const { sentences.PrefetchKey(hash); }
  TTrLanguage* FindLanguage(const String& name);
  // The language of that name, appended (caption = name) when absent.
  TTrLanguage* GetLanguage(const String& name);

  // For tests only: empties the table (languages, sentences, default
  // language), so each test starts from a table as new.
  void ClearForTest();

  TIndexedList<String, TSentenceKey> sentences;
  TTrLanguage* defaultLanguage = nullptr;

 private:
  CTrFactory();

  void DropLanguages();

  // What Parse reads of the rows: everything, or one of Load's halves.
  enum class TParts { kAll, kSentences, kTranslations };
  // Reads the table file's text into the table as it stands, with Load's
  // `onlyLanguage` and `stopRequested` (table_reader.cc).
  bool Parse(const String& text, std::vector<TTableWarning>* warnings, const char* onlyLanguage,
             TParts parts, const std::function<bool()>& stopRequested);

  struct TLanguageKey {
    std::string_view operator()(iterator language) const { return language->name; }
  };

  // Reads the names held in list nodes, which never move.
  TStringIndex<iterator, TLanguageKey> languageIndex_;
};

#endif  // XMLTR_TABLE_TR_FACTORY_H_
