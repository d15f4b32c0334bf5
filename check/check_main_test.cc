// Runs the built xmltr-check in a temporary folder: what it prints, its exit
// status, that it leaves the folder as it was, and that it agrees with xmltr.

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "files/testutil.h"
#include "gtest/gtest.h"
#include "testing/cyrillic_words_testutil.h"
#include "testing/json_testutil.h"
#include "testing/json_tree_testutil.h"
#include "testing/main_testutil.h"
#include "testing/places_testutil.h"

namespace {

#define ZH "\xD0\xB6"

TProgramRun RunCheck(const std::vector<std::string>& args) {
  return RunProgram(XMLTR_CHECK_BINARY, args);
}

// Every kind at a known place: double and single quotes, characters of two
// bytes before a finding, a literal over two lines, a call with a space before
// its quote (untranslated and new at once).
const char kCheckedTable[] =
    "origin,en,ru\n"
    ",English,Russian\n"
    "\"Save\",\"\",\"" SOHRANIT
    "\"\n"
    "\"Open\",\"\",\"" OTKRYT "\"\n";
const char kA[] = "<form caption=\"tr('Save')\" title=\"" OSHIBKA
                  "\">\n"
                  "  <button caption=\"tr('New')\" hint='" OTKRYT
                  "'/>\n"
                  "</form>\n";
const char kB[] = "<p>" ZH ZH ZH " '" DA
                  "'</p>\n"
                  "<q v=\"tr( '" NET
                  "')\"/>\n"
                  "<r t=\"" DA "\n" NET
                  "\"/>\n"
                  "</p>\n";

// A row whose brackets never balance again, at line 4.
const char kUnbalancedTable[] =
    "origin,en,ru\n"
    ",English,Russian\n"
    "\"Save\",\"\",\"" SOHRANIT
    "\"\n"
    "\"Thanks :)\",\"\",\"x\"\n";

void WriteCheckedFolder() {
  WriteTestFile("tr.csv", kCheckedTable);
  WriteTestFile("a.xml", kA);
  WriteTestFile("b.xml", kB);
}

TEST_F(MainTest, CheckFindsEachKindAtItsPlace) {
  WriteCheckedFolder();
  const TProgramRun run = RunCheck({});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("a.xml:1:34: untranslated: \"" OSHIBKA
            "\"\n"
            "a.xml:2:23: new sentence: \"New\"\n"
            "a.xml:2:36: untranslated: \"" OTKRYT
            "\"\n"
            "b.xml:1:8: untranslated: \"" DA
            "\"\n"
            "b.xml:2:11: untranslated: \"" NET
            "\"\n"
            "b.xml:2:11: new sentence: \"" NET
            "\"\n"
            "b.xml:3:6: untranslated: \"" DA "\\n" NET "\"\n",
            run.output);
  EXPECT_EQ("5 untranslated, 2 new sentences in 2 files\n", run.errors);

  // Given as FOLDER, the places name the files inside it; a folder name in
  // Cyrillic letters reaches the program whatever the code page, and one
  // deeper than the 260 characters of Windows' old limit is listed and read.
  std::string deep;
  for (char c = 'a'; c < 'g'; ++c) deep += (deep.empty() ? "" : "/") + std::string(60, c);
  for (const std::string& folder :
       {std::string("\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0"), deep}) {
    SCOPED_TRACE(folder.size());
    ASSERT_TRUE(std::filesystem::create_directories(std::filesystem::u8path(folder)));
    WriteTestFile(folder + "/tr.csv", kCheckedTable);
    WriteTestFile(folder + "/a.xml", kA);
    const TProgramRun inFolder = RunCheck({folder});
    EXPECT_EQ(1, inFolder.status) << inFolder.errors;
    EXPECT_EQ(folder + "/a.xml:1:34: untranslated: \"" OSHIBKA "\"\n" + folder +
                  "/a.xml:2:23: new sentence: \"New\"\n" + folder +
                  "/a.xml:2:36: untranslated: \"" OTKRYT "\"\n",
              inFolder.output);
  }
}

TEST_F(MainTest, CheckExitStatuses) {
  static const struct {
    const char* table;  // Null: no tr.csv.
    const char* file;
    std::vector<std::string> args;
    int status;
    const char* output;  // The start of standard output.
    const char* errors;  // The start of standard error.
  } kCases[] = {
      // Nothing to report; findings.
      {kCheckedTable, "<a t=\"tr('Save')\"/>\n", {}, 0, "", "0 untranslated, 0 new sentences"},
      {kCheckedTable, kA, {"--format=text"}, 1, "a.xml:1:34: ", "2 untranslated, 1 new"},
      // The reader's warning about a row of tr.csv, at the row's line, before
      // the files' findings; a finding on its own.
      {kUnbalancedTable,
       kA,
       {},
       1,
       "tr.csv:4:1: table: \"brackets out of balance; the row is read on its own\"\n"
       "a.xml:1:34: ",
       "2 untranslated, 1 new sentence, 1 table warning in 2 files"},
      {kUnbalancedTable,
       "<a t=\"tr('Save')\"/>\n",
       {},
       1,
       "tr.csv:4:1: table: \"brackets out of balance; the row is read on its own\"\n",
       "0 untranslated, 0 new sentences, 1 table warning in 1 file\n"},
      // The listing of rewrite mode ends with 0 whatever it lists.
      {kCheckedTable, kA, {"--rewrite"}, 0, "a.xml:2:36: '", "1 place in 1 file would change"},
      // No table, or one that is no table.
      {nullptr, kA, {}, 2, "", "xmltr-check: Can't open tr: tr.csv"},
      {"origin,en\n", kA, {}, 2, "", "xmltr-check: Can't open tr"},
      {kCheckedTable, kA, {"missing"}, 2, "", "xmltr-check: Can't open tr: missing/tr.csv"},
      // The CI formats: the same status.
      {kCheckedTable, kA, {"--format=github"}, 1, "::error file=a.xml,line=1,col=34,", ""},
      {kCheckedTable, kA, {"--format=sarif"}, 1, "{\n", "2 untranslated, 1 new"},
      // A baseline that cannot be read, or is no JSON array.
      {kCheckedTable,
       kA,
       {"--baseline", "missing.json"},
       2,
       "",
       "xmltr-check: can't read the baseline missing.json"},
      {kCheckedTable,
       kA,
       {"--baseline=a.xml"},
       2,
       "",
       "xmltr-check: the baseline a.xml is no --format=json output"},
      // Wrong arguments.
      {kCheckedTable, kA, {"--baseline"}, 2, "", "xmltr-check: --baseline needs a FILE"},
      {kCheckedTable, kA, {"--stats", "--rewrite"}, 2, "", "xmltr-check: --stats does not go"},
      {kCheckedTable, kA, {"--bogus"}, 2, "", "xmltr-check: unknown option '--bogus'"},
      {kCheckedTable, kA, {"--format=xml"}, 2, "", "xmltr-check: unknown format 'xml'"},
      {kCheckedTable, kA, {".", "."}, 2, "", "xmltr-check: more than one folder"},
      // Help and version.
      {kCheckedTable, kA, {"--help"}, 0, "usage: xmltr-check [--rewrite]", ""},
      {kCheckedTable, kA, {"-h"}, 0, "usage: xmltr-check [--rewrite]", ""},
      {kCheckedTable, kA, {"--version"}, 0, "xmltr-check " XMLTR_VERSION "\n", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + (c.table ? c.table : "(no table)"));
    ScopedTempDir runDir;
    runDir.CreateAndEnter("xmltr-check-status");
    if (c.table != nullptr) WriteTestFile("tr.csv", c.table);
    WriteTestFile("a.xml", c.file);
    const TProgramRun run = RunCheck(c.args);
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.output, run.output.substr(0, std::string(c.output).size()));
    EXPECT_EQ(c.errors, run.errors.substr(0, std::string(c.errors).size()));
    if (*c.output == '\0') {
      EXPECT_EQ("", run.output);
    }
  }
}

// Names, bytes and modification times of the folder's entries.
std::vector<std::tuple<std::string, std::string, std::filesystem::file_time_type>> Snapshot() {
  std::vector<std::tuple<std::string, std::string, std::filesystem::file_time_type>> entries;
  for (const std::string& name : FolderNames(".")) {
    entries.emplace_back(name, ReadTestFile(name), std::filesystem::last_write_time(name));
  }
  return entries;
}

TEST_F(MainTest, CheckLeavesTheFolderAsItWas) {
  WriteCheckedFolder();
  // Times well in the past, so a write now would show.
  for (const char* name : {"tr.csv", "a.xml", "b.xml"}) {
    std::filesystem::last_write_time(
        name, std::filesystem::last_write_time(name) - std::chrono::hours(24 * 30));
  }
  const auto before = Snapshot();
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"--rewrite"}, {"--format=json"}, {"--rewrite", "--format=json"}, {"."}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const TProgramRun run = RunCheck(args);
    EXPECT_NE(-1, run.status);
    EXPECT_EQ(before, Snapshot());
  }
}

TEST_F(MainTest, CheckRewriteListingAppliedGivesWhatRewriteModeWrites) {
  // Pairs that chain: A becomes B, then B becomes C.
  WriteTestFile("tr.csv",
                "origin,en,ru\n"
                ",English,Russian\n"
                "\"Open\",\"\",\"" OTKRYT
                "\"\n"
                "\"B\",\"\",\"A\"\n"
                "\"C\",\"\",\"B\"\n");
  const std::string a = "<a t='" OTKRYT "' u=\"A\" v='B'>\n" ZH " 'A' tr(\"" OTKRYT "\")\n</a>\n";
  const std::string b = "<b>nothing to do</b>\n";
  WriteTestFile("a.xml", a);
  WriteTestFile("b.xml", b);

  const TProgramRun listing = RunCheck({"--rewrite"});
  EXPECT_EQ(0, listing.status);
  EXPECT_EQ("a.xml:1:6: '" OTKRYT
            "' -> 'Open'\n"
            "a.xml:1:18: \"A\" -> \"C\"\n"
            "a.xml:1:24: 'B' -> 'C'\n"
            "a.xml:2:3: 'A' -> 'C'\n"
            "a.xml:2:10: \"" OTKRYT "\" -> \"Open\"\n",
            listing.output);
  EXPECT_EQ("5 places in 1 file would change\n", listing.errors);
  const TProgramRun json = RunCheck({"--rewrite", "--format=json"});
  std::vector<JsonRecord> places;
  ASSERT_TRUE(CJsonReader::Read(json.output, &places)) << json.output;

  // The places applied to the files as they are.
  std::string applied;
  size_t done = 0;
  for (JsonRecord& place : places) {
    EXPECT_EQ("a.xml", place["file"]);
    EXPECT_EQ("rewrite", place["kind"]);
    const size_t at = OffsetOf(a, std::stoul(place["line"]), std::stoul(place["column"]));
    ASSERT_EQ(place["text"], a.substr(at, place["text"].size()));
    applied += a.substr(done, at - done) + place["replacement"];
    done = at + place["text"].size();
  }
  applied += a.substr(done);

  const RunResult rewrite = RunXmltr(kRewrite);
  EXPECT_EQ(0, rewrite.status);
  EXPECT_EQ(applied, ReadTestFile("a.xml"));
  EXPECT_EQ(b, ReadTestFile("b.xml"));
}

TEST_F(MainTest, CheckJsonParsesAndHoldsTheFindings) {
  WriteCheckedFolder();
  const TProgramRun text = RunCheck({});
  const TProgramRun json = RunCheck({"--format=json"});
  EXPECT_EQ(1, json.status);
  EXPECT_EQ(text.errors, json.errors);
  std::vector<JsonRecord> findings;
  ASSERT_TRUE(CJsonReader::Read(json.output, &findings)) << json.output;
  ASSERT_EQ(7u, findings.size());
  EXPECT_EQ((JsonRecord{{"file", "b.xml"},
                        {"line", "3"},
                        {"column", "6"},
                        {"kind", "untranslated"},
                        {"text", DA "\n" NET}}),
            findings[6]);
  // The same findings as the lines, one for one.
  std::string lines;
  for (JsonRecord& f : findings) {
    lines += f["file"] + ":" + f["line"] + ":" + f["column"] + ": " + f["kind"] + "\n";
  }
  std::string expected;
  for (size_t start = 0; start < text.output.size();) {
    const size_t end = text.output.find('\n', start);
    const std::string line = text.output.substr(start, end - start);
    expected += line.substr(0, line.find(": \"")) + "\n";
    start = end + 1;
  }
  EXPECT_EQ(expected, lines);

  // An empty folder gives an empty array.
  std::filesystem::create_directory("empty");
  WriteTestFile("empty/tr.csv", kCheckedTable);
  const TProgramRun none = RunCheck({"--format=json", "empty"});
  EXPECT_EQ(0, none.status);
  ASSERT_TRUE(CJsonReader::Read(none.output, &findings)) << none.output;
  EXPECT_TRUE(findings.empty());
}

// file:line:column of each finding line.
std::vector<std::string> TextPlaces(const std::string& output) {
  std::vector<std::string> places;
  for (size_t start = 0; start < output.size();) {
    const size_t end = output.find('\n', start);
    const std::string line = output.substr(start, end - start);
    places.push_back(line.substr(0, line.find(": ")));
    start = end + 1;
  }
  return places;
}

TEST_F(MainTest, CheckCiFormatsCarryTheSamePlacesAsTheText) {
  WriteCheckedFolder();
  const TProgramRun text = RunCheck({});
  const TProgramRun github = RunCheck({"--format=github"});
  const TProgramRun sarif = RunCheck({"--format=sarif"});
  EXPECT_EQ(1, github.status);
  EXPECT_EQ(1, sarif.status);
  const std::vector<std::string> places = TextPlaces(text.output);
  ASSERT_EQ(7u, places.size());

  std::vector<std::string> fromGithub;
  for (size_t start = 0; start < github.output.size();) {
    const size_t end = github.output.find('\n', start);
    std::string line = github.output.substr(start, end - start);
    start = end + 1;
    EXPECT_TRUE(line.compare(0, 8, "::error ") == 0) << line;
    const auto property = [&line](const std::string& key) {
      const size_t at = line.find(key + "=");
      return line.substr(at + key.size() + 1, line.find_first_of(",:", at) - at - key.size() - 1);
    };
    fromGithub.push_back(property("file") + ":" + property("line") + ":" + property("col"));
  }
  EXPECT_EQ(places, fromGithub);
  // The literal over two lines has no end column; the others end at their
  // closing quote.
  EXPECT_NE(std::string::npos,
            github.output.find("::error file=a.xml,line=2,col=23,endColumn=27,title=xmltr-check "
                               "new sentence::\"New\"\n"));

  JsonValue log;
  ASSERT_TRUE(CJson::Parse(sarif.output, &log)) << sarif.output;
  std::vector<std::string> fromSarif;
  for (const JsonValue& result : log["runs"].items[0]["results"].items) {
    const JsonValue& location = result["locations"].items[0]["physicalLocation"];
    fromSarif.push_back(location["artifactLocation"]["uri"].text + ":" +
                        location["region"]["startLine"].text + ":" +
                        location["region"]["startColumn"].text);
  }
  EXPECT_EQ(places, fromSarif);

  // Given a folder, SARIF names the files relative to it.
  std::filesystem::create_directory("ui");
  WriteTestFile("ui/tr.csv", kCheckedTable);
  WriteTestFile("ui/a.xml", kA);
  const TProgramRun inFolder = RunCheck({"--format=sarif", "ui"});
  ASSERT_TRUE(CJson::Parse(inFolder.output, &log)) << inFolder.output;
  EXPECT_EQ("a.xml", log["runs"]
                         .items[0]["results"]
                         .items[0]["locations"]
                         .items[0]["physicalLocation"]["artifactLocation"]["uri"]
                         .text);
}

TEST_F(MainTest, CheckBaselineHidesExactlyTheRecordedFindings) {
  WriteCheckedFolder();
  const TProgramRun recorded = RunCheck({"--format=json"});
  ASSERT_EQ(1, recorded.status);
  WriteTestFile("base.json", recorded.output);
  const struct {
    std::string a;  // The new a.xml.
    int status;
    const char* output;
    const char* errors;
  } kCases[] = {
      // As recorded: nothing to report.
      {kA, 0, "", "0 untranslated, 0 new sentences in 0 files; 7 in the baseline\n"},
      // Lines added above: the findings move, and stay known.
      {std::string("\n\n<x/>\n") + kA, 0, "",
       "0 untranslated, 0 new sentences in 0 files; 7 in the baseline\n"},
      // One more of a recorded text, and a new one: only those.
      {"<a t=\"" OSHIBKA "\" u=\"" OSHIBKA "\" v=\"tr('Other')\"/>\n", 1,
       "a.xml:1:17: untranslated: \"" OSHIBKA "\"\n"
       "a.xml:1:32: new sentence: \"Other\"\n",
       "1 untranslated, 1 new sentence in 1 file; 5 in the baseline\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.a);
    WriteTestFile("a.xml", c.a);
    const TProgramRun run = RunCheck({"--baseline", "base.json"});
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.output, run.output);
    EXPECT_EQ(c.errors, run.errors);
  }
}

TEST_F(MainTest, CheckStatsGivesFiguresAndUnusedRows) {
  WriteTestFile("tr.csv",
                "origin,en,ru\n"
                ",English,Russian\n"
                "\"Save\",\"Save it\",\"" SOHRANIT
                "\"\n"
                "\"Open\",\"\",\"" OTKRYT
                "\"\n"
                "\"Old\",\"\",\"\"\n");
  WriteTestFile("a.xml", "<a t=\"tr('Save')\" u=\"tr('Open')\"/>\n");
  WriteTestFile("b.xml", "<b t=\"tr('Open')\"/>\n");
  const TProgramRun text = RunCheck({"--stats"});
  EXPECT_EQ(1, text.status);
  EXPECT_EQ(
      "tr.csv:5:1: unused: \"Old\"\n"
      "en: 1/3 translated\n"
      "ru: 2/3 translated\n"
      "unused: 1/3\n",
      text.output);
  EXPECT_EQ("0 untranslated, 0 new sentences, 1 unused in 1 file\n", text.errors);

  // Without --stats, nothing of it.
  EXPECT_EQ(0, RunCheck({}).status);

  std::vector<JsonRecord> records;
  const TProgramRun json = RunCheck({"--stats", "--format=json"});
  ASSERT_TRUE(CJsonReader::Read(json.output, &records)) << json.output;
  ASSERT_EQ(4u, records.size());
  EXPECT_EQ("unused", records[0]["kind"]);
  EXPECT_EQ(
      (JsonRecord{{"kind", "stats"}, {"language", "en"}, {"translated", "1"}, {"sentences", "3"}}),
      records[1]);
  EXPECT_EQ((JsonRecord{{"kind", "stats"}, {"unused", "1"}, {"sentences", "3"}}), records[3]);

  JsonValue log;
  const TProgramRun sarif = RunCheck({"--stats", "--format=sarif"});
  ASSERT_TRUE(CJson::Parse(sarif.output, &log)) << sarif.output;
  EXPECT_EQ("1", log["runs"].items[0]["properties"]["unused"].text);
  EXPECT_EQ("2", log["runs"].items[0]["properties"]["languages"].items[1]["translated"].text);
}

TEST_F(MainTest, CheckReportsUntranslatableSentencesAtTheirPlace) {
  WriteTestFile("tr.csv", kCheckedTable);
  WriteTestFile("a.xml", "<a t=\"tr('Save')\"/>\n<b t=\"tr('One\nTwo')\"/>\n");
  const TProgramRun check = RunCheck({});
  EXPECT_EQ(1, check.status);
  EXPECT_EQ("a.xml:2:10: untranslatable: \"One\\nTwo\"\n", check.output);
  EXPECT_EQ("0 untranslated, 0 new sentences, 1 untranslatable in 1 file\n", check.errors);
  // Collect mode says it cannot keep it.
  const RunResult collect = RunXmltr(kCollect);
  bool warned = false;
  for (const auto& line : collect.lines) {
    if (line.second.find("Can't keep \"One") != std::string::npos) warned = true;
  }
  EXPECT_TRUE(warned);
}

// The count that collect mode prints as "has N not tr".
int NotTrCount(const LogLines& lines) {
  for (const auto& line : lines) {
    int count = 0;
    if (std::sscanf(line.second.c_str(), "has %d not tr", &count) == 1) return count;
  }
  return 0;
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(MainTest, CheckCountsTheUntranslatedLiteralsCollectModeCounts) {
  for (const std::string& name : FolderNames(XMLTR_EXAMPLE_DIR)) {
    WriteTestFile(name, ReadTestFile(std::string(XMLTR_EXAMPLE_DIR) + "/" + name));
  }
  const TProgramRun check = RunCheck({});
  EXPECT_EQ(1, check.status);
  const int notTr = NotTrCount(RunXmltr(kCollect).lines);
  EXPECT_GT(notTr, 0);
  EXPECT_EQ(static_cast<size_t>(notTr), Occurrences(check.output, ": untranslated: "));
}

}  // namespace
