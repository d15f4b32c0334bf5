#include "check/check_sarif.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/cyrillic_words_testutil.h"
#include "testing/json_tree_testutil.h"

namespace {

TEST(CheckSarifTest, LogHoldsWhatSarif210Requires) {
  const TFinding untranslated{"ui/a b.xml", 3, 7, TFindingKind::kUntranslated, DA, ""};
  const TFinding unused{"ui/tr.csv", 9, 1, TFindingKind::kUnused, "Old", ""};
  TCheckStats stats;
  stats.languages = {{"en", 1}, {"ru", 2}};
  stats.sentences = 3;
  stats.unused = 1;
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
      {"untranslated", "error", "untranslated: \"" DA "\"", "a%20b.xml", "3", "7", "11"},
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
  EXPECT_EQ(JsonValue::kArray, root["runs"].items[0]["results"].kind);
  EXPECT_TRUE(root["runs"].items[0]["results"].items.empty());
  EXPECT_EQ(JsonValue::kString, root["runs"].items[0]["properties"].kind);  // Absent.
}

}  // namespace
