/*
 * Puts a SARIF log together from its start, results and end, parses it with a small JSON reader
 * and checks the members by walking down from the root. CJson fills a tree of JsonValue, in which
 * numbers stay text, so figures are compared as strings such as "3". Looking up a member that is
 * missing gives an empty value instead of failing, and several checks rely on that.
 */
#include "driver/check_sarif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Enough JSON to walk the log: objects, arrays, strings (simple escapes),
// numbers as their text.
struct JsonValue {
  enum Kind { kString, kNumber, kObject, kArray } kind = kString;
  std::string text;
  std::map<std::string, JsonValue> members;
  std::vector<JsonValue> items;
  // A missing key gives the shared empty value, so a chain such as run["tool"]["driver"]["name"]
  // can pass through absent members and end in an empty text, which then fails the comparison and
  // not the program.
  const JsonValue& operator[](const std::string& key) const {
    static const JsonValue kNone;
    const auto found = members.find(key);
    return found == members.end() ? kNone : found->second;
  }
};

class CJson {
 public:
  // True only if one value spans the whole text, white space aside. After a failure `value` may be
  // partly filled.
  static bool Parse(const std::string& text, JsonValue* value) {
    CJson json(text);
    if (!json.Value(value)) return false;
    json.Space();
    return json.at_ == text.size();
  }

 private:
  explicit CJson(const std::string& text) : text_(text) {}
  void Space() {
    while (at_ < text_.size() && std::strchr(" \n\r\t", text_[at_]) != nullptr) ++at_;
  }
  // Moves past white space even when `c` is not there, but past `c` only on a match, so callers
  // can try one character after another.
  bool Take(char c) {
    Space();
    if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
    return false;
  }
  bool String(std::string* out) {
    if (!Take('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      if (static_cast<unsigned char>(text_[at_]) < 0x20) return false;
      // Drops the backslash and keeps the next character as it is, so \" does not end the string.
      // Other escapes are not decoded: \n gives the letter n. The check that follows covers a text
      // that ends in the backslash.
      if (text_[at_] == '\\') ++at_;
      if (at_ < text_.size()) *out += text_[at_++];
    }
    return Take('"');
  }
  bool Value(JsonValue* value) {
    Space();
    if (at_ >= text_.size()) return false;
    if (text_[at_] == '"') {
      value->kind = JsonValue::kString;
      return String(&value->text);
    }
    if (Take('{')) {
      value->kind = JsonValue::kObject;
      if (Take('}')) return true;
      do {
        std::string key;
        // The order matters: the key must be read before members[key] makes the entry that the
        // value is read into.
        if (!String(&key) || !Take(':') || !Value(&value->members[key])) return false;
      } while (Take(','));
      return Take('}');
    }
    if (Take('[')) {
      value->kind = JsonValue::kArray;
      if (Take(']')) return true;
      do {
        // The item is read in place. The pointer to it holds during the recursion, which adds to
        // the item's own list and not to this one.
        value->items.emplace_back();
        if (!Value(&value->items.back())) return false;
      } while (Take(','));
      return Take(']');
    }
    // Whatever is left must be plain digits: a minus sign, true or null leaves the text empty and
    // fails, and in 1.5 the point stops the caller.
    value->kind = JsonValue::kNumber;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') value->text += text_[at_++];
    return !value->text.empty();
  }
  const std::string& text_;
  size_t at_ = 0;
};

TEST(CheckSarifTest, LogHoldsWhatSarif210Requires) {
  const TFinding untranslated{"ui/a b.xml", 3, 7, TFindingKind::kUntranslated, "\xD0\x94\xD0\xB0",
                              ""};
  const TFinding unused{"ui/tr.csv", 9, 1, TFindingKind::kUnused, "Old", ""};
  TCheckStats stats;
  stats.languages = {{"en", 1}, {"ru", 2}};
  stats.sentences = 3;
  stats.unused = 1;
  // The pieces are joined with nothing between them, so any comma between two results has to come
  // from the functions themselves.
  const std::string log = SarifStart() + SarifResult(untranslated, "a b.xml", true) +
                          SarifResult(unused, "tr.csv", false) + SarifEnd(&stats);
  JsonValue root;
  ASSERT_TRUE(CJson::Parse(log, &root)) << log;
  EXPECT_EQ("2.1.0", root["version"].text);
  EXPECT_FALSE(root["$schema"].text.empty());
  ASSERT_EQ(JsonValue::kArray, root["runs"].kind);
  ASSERT_EQ(1u, root["runs"].items.size());
  const JsonValue& run = root["runs"].items[0];
  const JsonValue& driver = run["tool"]["driver"];
  EXPECT_EQ("xmltr-check", driver["name"].text);
  EXPECT_EQ(XMLTR_VERSION, driver["version"].text);
  EXPECT_EQ("unicodeCodePoints", run["columnKind"].text);

  // One rule per kind, each with an id; every result's ruleId names one.
  std::vector<std::string> rules;
  for (const JsonValue& rule : driver["rules"].items) rules.push_back(rule["id"].text);
  EXPECT_EQ((std::vector<std::string>{"untranslated", "new-sentence", "untranslatable", "table",
                                      "unused", "rewrite"}),
            rules);
  const std::vector<JsonValue>& results = run["results"].items;
  ASSERT_EQ(2u, results.size());
  static const struct {
    const char* ruleId;
    const char* level;
    const char* message;
    const char* uri;
    const char* startLine;
    const char* startColumn;
    const char* endColumn;  // "" when left out.
  } kResults[] = {
      {"untranslated", "error", "untranslated: \"\xD0\x94\xD0\xB0\"", "a%20b.xml", "3", "7", "11"},
      {"unused", "warning", "unused: \"Old\"", "tr.csv", "9", "1", ""},
  };
  for (size_t k = 0; k < results.size(); ++k) {
    SCOPED_TRACE(k);
    const JsonValue& result = results[k];
    EXPECT_EQ(kResults[k].ruleId, result["ruleId"].text);
    EXPECT_EQ(kResults[k].level, result["level"].text);
    EXPECT_EQ(kResults[k].message, result["message"]["text"].text);
    ASSERT_EQ(1u, result["locations"].items.size());
    const JsonValue& location = result["locations"].items[0]["physicalLocation"];
    EXPECT_EQ(kResults[k].uri, location["artifactLocation"]["uri"].text);
    EXPECT_EQ(kResults[k].startLine, location["region"]["startLine"].text);
    EXPECT_EQ(kResults[k].startColumn, location["region"]["startColumn"].text);
    // An end column that was left out reads as the empty text, which is what "" in the table
    // expects.
    EXPECT_EQ(kResults[k].endColumn, location["region"]["endColumn"].text);
  }

  // The figures of --stats as the run's properties.
  EXPECT_EQ("3", run["properties"]["sentences"].text);
  EXPECT_EQ("1", run["properties"]["unused"].text);
  ASSERT_EQ(2u, run["properties"]["languages"].items.size());
  EXPECT_EQ("ru", run["properties"]["languages"].items[1]["language"].text);
  EXPECT_EQ("2", run["properties"]["languages"].items[1]["translated"].text);
}

TEST(CheckSarifTest, EmptyLogWithoutFigures) {
  JsonValue root;
  const std::string log = SarifStart() + SarifEnd(nullptr);
  ASSERT_TRUE(CJson::Parse(log, &root)) << log;
  // The kind is checked as well because a missing member would have no items either: the log must
  // hold an empty array.
  EXPECT_EQ(JsonValue::kArray, root["runs"].items[0]["results"].kind);
  EXPECT_TRUE(root["runs"].items[0]["results"].items.empty());
  // Properties that were written would be kObject; kString is the default kind of the empty value.
  EXPECT_EQ(JsonValue::kString, root["runs"].items[0]["properties"].kind);  // Absent.
}

}  // namespace
