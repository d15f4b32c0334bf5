// Runs the built xmltr in a temporary folder and checks what it prints and
// writes, byte for byte.

#include <filesystem>
#include <string>
#include <vector>

#include "files/testutil.h"
#include "gtest/gtest.h"
#include "testing/cyrillic_words_testutil.h"
#include "testing/main_testutil.h"

namespace {

// Replaces the first match alone. A missing snippet does not return the text unchanged: the result
// is then "<no ...>" around that snippet, which makes the caller's comparison with the file fail
// and names what was sought.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  return at == std::string::npos ? "<no " + from + ">" : text.replace(at, from.size(), to);
}

// Follows collect mode from sources to merged table. The total of 5 is the 3 sentences of kTable
// plus "Open" and "Close"; "Save" is logged as a new message too, although the table has it, so
// that line stands for an occurrence, not for an addition.
TEST_F(MainTest, CollectModeGathersSentencesReportsTextAndWritesMergedTable) {
  WriteTestFile("tr.csv", kTable);
  const std::string a = "<form caption=\"tr('Save')\" title=\"" OSHIBKA
                        "\">\n"
                        "  <button caption=\"tr('Open')\"/>\n"
                        "</form>\n";
  // "Open" comes up a second time here, in double quotes and inside a script. It is logged again
  // but gets one row in the table.
  const std::string b =
      "<form>\n"
      "  <script>alert(tr(\"Open\")); alert(tr('Close'));</script>\n"
      "</form>\n";
  // Written before a.xml, while the log expects a.xml first: files are taken by name, not in the
  // order they were created.
  WriteTestFile("b.xml", b);
  WriteTestFile("a.xml", a);
  // The name does not end in .xml, so "Ignored" must appear neither in the log nor in the table.
  WriteTestFile("notes.txt", "tr('Ignored')");

  const RunResult run = RunXmltr(kCollect);
  EXPECT_EQ(0, run.status);
  // Order matters within a file as well: text outside tr() is reported after the file's tr()
  // sentences, so OSHIBKA follows "Open" although it stands before it in a.xml. The closing error
  // counts such texts over the whole run.
  EXPECT_EQ((LogLines{
                {kLogMessage, "Start"},
                {kLogMessage, "Process a.xml"},
                {kLogMessage, "New message: \"Save\""},
                {kLogMessage, "New message: \"Open\""},
                {kLogError, OSHIBKA_1251},
                {kLogMessage, "Process b.xml"},
                {kLogMessage, "New message: \"Open\""},
                {kLogMessage, "New message: \"Close\""},
                {kLogMessage, "Saved to tr.tr.csv"},
                {kLogError, "has 1 not tr"},
                {kLogMessage, "Total 5 sentences (2 added)"},
            }),
            run.lines);
  // Translated sentences first, then the rest, the new ones in the order found.
  EXPECT_EQ(
      "origin,en,ru\n"
      ",English,Russian\n"
      "\"Save\",\"\",\"" SOHRANIT
      "\"\n"
      "\"Cancel\",\"\",\"" OTMENA
      "\"\n"
      "\"Untouched\",\"\",\"\"\n"
      "\"Open\",\"\",\"\"\n"
      "\"Close\",\"\",\"\"",
      ReadTestFile("tr.tr.csv"));
  // Collecting has tr.tr.csv as its sole output; the table it read and the sources keep their
  // bytes.
  EXPECT_EQ(kTable, ReadTestFile("tr.csv"));
  EXPECT_EQ(a, ReadTestFile("a.xml"));
  EXPECT_EQ(b, ReadTestFile("b.xml"));
}

TEST_F(MainTest, AnyArgumentSelectsRewriteMode) {
  // Covers three outcomes. A quoted text equal to a ru cell becomes its origin, so SOHRANIT turns
  // into Save; the same happens inside tr(), where OTMENA turns into Cancel. The hint is OTMENA
  // plus "!", which matches no cell as a whole, so it stays.
  const std::string before = "<form caption='" SOHRANIT
                             "'>\n"
                             "  <button caption=\"tr('" OTMENA "')\" hint=\"" OTMENA
                             "!\"/>\n"
                             "</form>\n";
  const std::string after =
      "<form caption='Save'>\n"
      "  <button caption=\"tr('Cancel')\" hint=\"" OTMENA
      "!\"/>\n"
      "</form>\n";
  // Argument lists, one run for each. The list holding an empty string still passes one argument,
  // which is enough to leave collect mode.
  const std::vector<std::string> kArguments[] = {
      {"x"},
      {""},
      {"a", "b", "c"},
      // Only a help request standing alone is one: anything near it rewrites.
      {"--helpx"},
      {"--help", "x"},
      {"x", "--version"},
      {"-h", "-h"},
      {"help"},
      {"-H"},
      {"/h"},
      {"--help "}};
  for (const auto& args : kArguments) {
    SCOPED_TRACE(testing::PrintToString(args));
    // A separate folder for each list keeps what one run leaves behind out of the next run's
    // FolderNames check.
    ScopedTempDir runDir;
    runDir.CreateAndEnter("xmltr-rewrite");
    WriteTestFile("tr.csv", kTable);
    WriteTestFile("a.xml", before);
    // A name in Cyrillic letters is read and written under its own name.
    WriteTestFile("\xD1\x84.xml", "<form/>\n");
    // Must be taken before the run. The contents of this file are the same before and after, so a
    // changed identity is the sole sign that it was written.
    const uint64_t untouchedIdentity = FileIdentity("\xD1\x84.xml");

    const RunResult run = RunXmltr(args);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(
        RewriteLines(3, {{kLogMessage, "Process a.xml"}, {kLogMessage, "Process \xD1\x84.xml"}}),
        run.lines);
    EXPECT_EQ(after, ReadTestFile("a.xml"));
    // A file that nothing changed is written back all the same.
    EXPECT_EQ("<form/>\n", ReadTestFile("\xD1\x84.xml"));
    EXPECT_NE(untouchedIdentity, FileIdentity("\xD1\x84.xml"));
    // The exact list also shows that rewriting leaves no temporary file and creates no tr.tr.csv.
    EXPECT_EQ((std::vector<std::string>{"a.xml", "tr.csv", "\xD1\x84.xml"}), FolderNames("."));
  }
}

// A help request prints plain text and leaves a folder that a run would
// rewrite exactly as it was.
TEST_F(MainTest, HelpAndVersionTouchNoFile) {
  WriteTestFile("tr.csv", kTable);
  // SOHRANIT is a text that rewrite mode would turn into Save, so a spelling mistaken for an
  // ordinary argument would show in the contents.
  const std::string a = "<form caption='" SOHRANIT "'/>\n";
  WriteTestFile("a.xml", a);
  // Rewrite mode writes back even unchanged files, so equal contents alone would not prove that
  // the file was left alone.
  const uint64_t identity = FileIdentity("a.xml");
  const std::vector<std::string> names = FolderNames(".");

  // Filled by the first spelling, -h, and compared with the output of the later ones. --version
  // takes the other branch and does not touch it.
  LogLines usage;
  for (const char* arg : {"-h", "--help", "-?", "/?", "--version"}) {
    SCOPED_TRACE(arg);
    const RunResult run = RunXmltr({arg});
    EXPECT_EQ(0, run.status);
    if (std::string(arg) == "--version") {
      EXPECT_EQ((LogLines{{kLogOff, "xmltr " XMLTR_VERSION}}), run.lines);
    } else {
      // An assertion that stops the test, because the next check indexes the first line.
      ASSERT_FALSE(run.lines.empty());
      // 12 is the length of "usage: xmltr"; the rest of the line is left open.
      EXPECT_EQ("usage: xmltr", run.lines[0].second.substr(0, 12));
      // The lines are joined with newlines, so a phrase sought below has to stand within one line
      // of the help text.
      std::string text;
      for (const auto& line : run.lines) {
        EXPECT_EQ(kLogOff, line.first) << line.second;  // No log prefix.
        text += line.second + "\n";
      }
      EXPECT_NE(std::string::npos, text.find("any other argument")) << text;
      EXPECT_NE(std::string::npos, text.find("in place")) << text;
      // Every spelling gives the same text.
      if (usage.empty()) usage = run.lines;
      EXPECT_EQ(usage, run.lines);
    }
    EXPECT_EQ(kTable, ReadTestFile("tr.csv"));
    EXPECT_EQ(a, ReadTestFile("a.xml"));
    EXPECT_EQ(identity, FileIdentity("a.xml"));
    EXPECT_EQ(names, FolderNames("."));
  }
}

TEST_F(MainTest, MissingOrMalformedTableEndsTheRun) {
  // Tables that must be refused in both modes. In the last case the caption row has two cells
  // against three in the header; a table with a header but no caption row is refused too.
  static const struct {
    // Null differs from an empty string, which would create an empty tr.csv.
    const char* table;  // Null: no tr.csv.
    const char* why;
  } kCases[] = {
      {nullptr, "no table"},
      {"origin,en,ru\n", "header only"},
      {"\n\n\n", "empty lines"},
      {"origin\n\n\"Save\"", "no language column"},
      {"origin,en,ru\n,en\n\"Save\"", "caption row too short"},
  };
  for (const auto& c : kCases) {
    for (const auto& args : {kCollect, kRewrite}) {
      // kCollect is the empty argument list, which is how the two modes are told apart here.
      SCOPED_TRACE(std::string(c.why) + (args.empty() ? ", collect" : ", rewrite"));
      ScopedTempDir runDir;
      runDir.CreateAndEnter("xmltr-no-table");
      if (c.table != nullptr) WriteTestFile("tr.csv", c.table);
      WriteTestFile("a.xml", "tr('" SOHRANIT "')");
      const uint64_t identity = FileIdentity("a.xml");

      const RunResult run = RunXmltr(args);
      // The exit status is 0 even though the run gave up, so a caller has to look at the log to
      // notice.
      EXPECT_EQ(0, run.status);
      // The error is the whole output. "Start" is missing because the table is loaded before
      // collect mode announces itself.
      EXPECT_EQ((LogLines{{kLogError, "Can't open tr"}}), run.lines);
      EXPECT_EQ(identity, FileIdentity("a.xml"));
      // ReadTestFile gives this marker for a file that does not exist, so no merged table may be
      // left by a failed run.
      EXPECT_EQ("<missing>", ReadTestFile("tr.tr.csv"));
    }
  }
}

TEST_F(MainTest, FolderWithoutXmlFiles) {
  WriteTestFile("tr.csv", kTable);
  // Having .xml inside the name is not enough; it has to end with it.
  WriteTestFile("a.xml.bak", "tr('Old')");

  RunResult run = RunXmltr(kCollect);
  EXPECT_EQ(0, run.status);
  // The merged table is saved even with nothing to process. With no text outside tr(), the "not
  // tr" line is left out rather than printed with a zero.
  EXPECT_EQ((LogLines{
                {kLogMessage, "Start"},
                {kLogMessage, "Saved to tr.tr.csv"},
                {kLogMessage, "Total 3 sentences (0 added)"},
            }),
            run.lines);

  // Runs in the same folder, where tr.tr.csv now lies beside tr.csv.
  run = RunXmltr(kRewrite);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(RewriteLines(3, {}), run.lines);
}

TEST_F(MainTest, TableWithoutRuGainsAnEmptyRuColumn) {
  // Both the en caption and the whole ru column are absent. Collecting fills an empty caption with
  // the column's own name, giving "en" and "ru", and adds an empty ru cell to the row.
  const char kNoRu[] =
      "origin,en,de\n"
      ",,Deutsch\n"
      "\"Save\",\"Save it\",\"Speichern\"";
  WriteTestFile("tr.csv", kNoRu);
  // 'Speichern' stands in the de column. It must survive rewriting, which looks up texts from the
  // ru column and has none here.
  const std::string a = "<form caption='Speichern' title=\"tr('Save')\"/>\n";
  WriteTestFile("a.xml", a);

  RunResult run = RunXmltr(kCollect);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(
      "origin,en,de,ru\n"
      ",en,Deutsch,ru\n"
      "\"Save\",\"Save it\",\"Speichern\",\"\"",
      ReadTestFile("tr.tr.csv"));

  // Taken between the two runs, so that the change checked below can come from the rewrite alone.
  const uint64_t identity = FileIdentity("a.xml");
  run = RunXmltr(kRewrite);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(RewriteLines(1, {{kLogMessage, "Process a.xml"}}), run.lines);
  EXPECT_EQ(a, ReadTestFile("a.xml"));
  EXPECT_NE(identity, FileIdentity("a.xml"));  // Written back unchanged.
}

TEST_F(MainTest, EntryThatCannotBeReadIsSkipped) {
  WriteTestFile("tr.csv", kTable);
  WriteTestFile("a.xml", "tr('One')\n");
  // A folder whose name passes for an XML file: it is listed with the others but cannot be read as
  // one. Creation is asserted because the file written next needs it as its parent.
  ASSERT_TRUE(std::filesystem::create_directory("b.xml"));
  WriteTestFile("b.xml/c.xml", "tr('Inside')\n");
  WriteTestFile("d.xml", "tr('Two')\n");

  RunResult run = RunXmltr(kCollect);
  EXPECT_EQ(0, run.status);
  // For the folder the log has "Loading" in place of "Process", and the run goes on to d.xml.
  // "Inside" is absent, so subfolders are not searched, and the total is 3 + 2 = 5.
  EXPECT_EQ((LogLines{
                {kLogMessage, "Start"},
                {kLogMessage, "Process a.xml"},
                {kLogMessage, "New message: \"One\""},
                {kLogMessage, "Loading b.xml"},
                {kLogMessage, "Process d.xml"},
                {kLogMessage, "New message: \"Two\""},
                {kLogMessage, "Saved to tr.tr.csv"},
                {kLogMessage, "Total 5 sentences (2 added)"},
            }),
            run.lines);

  run = RunXmltr(kRewrite);
  EXPECT_EQ(0, run.status);
  // Still 3 sentences: the two just collected are in tr.tr.csv, while this run reads tr.csv.
  EXPECT_EQ(RewriteLines(3, {{kLogMessage, "Process a.xml"},
                             {kLogMessage, "Loading b.xml"},
                             {kLogMessage, "Process d.xml"}}),
            run.lines);
  EXPECT_EQ((std::vector<std::string>{"c.xml"}), FolderNames("b.xml"));
}

// A name as long as the file system takes: the temporary file beside it gets
// a name cut short to fit.
TEST_F(MainTest, LongestNamesAreRewritten) {
  WriteTestFile("tr.csv", kTable);
  // 251 letters and the 4 of ".xml" make 255 bytes, the usual limit for one file name, which
  // leaves no room for a suffix.
  const std::string longName = std::string(251, 'n') + ".xml";
  WriteTestFile(longName, "<form caption='" SOHRANIT "'/>\n");
  // An ordinary file after the long one shows that the run carries on past it.
  WriteTestFile("z.xml", "<form caption='" SOHRANIT "'/>\n");

  const RunResult run = RunXmltr(kRewrite);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(RewriteLines(3, {{kLogMessage, "Process " + longName}, {kLogMessage, "Process z.xml"}}),
            run.lines);
  EXPECT_EQ("<form caption='Save'/>\n", ReadTestFile(longName));
  EXPECT_EQ("<form caption='Save'/>\n", ReadTestFile("z.xml"));
  EXPECT_EQ((std::vector<std::string>{longName, "tr.csv", "z.xml"}), FolderNames("."));
}

// Names are UTF-8 inside the program on every platform: a name in Cyrillic
// and one with a letter that code page 1251 lacks are read, reported and
// written back under their own names.
TEST_F(MainTest, NamesBeyondAsciiAreReadAndWrittenUnderTheirOwnNames) {
  // A hex escape takes in as many hex digits as follow it, so the dot right after the last one is
  // what ends it.
  const std::string cyrillic = "\xD1\x84\xD0\xBE\xD1\x80\xD0\xBC\xD0\xB0.xml";
  const std::string chinese = "\xE4\xB8\xAD.xml";
  WriteTestFile("tr.csv", kTable);
  WriteTestFile(cyrillic, "<a caption=\"tr('One')\"/>\n");
  WriteTestFile(chinese, "<a caption='" SOHRANIT "' title=\"tr('Two')\"/>\n");

  RunResult run = RunXmltr(kCollect);
  EXPECT_EQ(0, run.status);
  // Names are logged in UTF-8, while the text outside tr() is logged in code page 1251, hence
  // Cp1251 around SOHRANIT alone.
  EXPECT_EQ((LogLines{
                {kLogMessage, "Start"},
                {kLogMessage, "Process " + cyrillic},
                {kLogMessage, "New message: \"One\""},
                {kLogMessage, "Process " + chinese},
                {kLogMessage, "New message: \"Two\""},
                {kLogError, Cp1251(SOHRANIT)},
                {kLogMessage, "Saved to tr.tr.csv"},
                {kLogError, "has 1 not tr"},
                {kLogMessage, "Total 5 sentences (2 added)"},
            }),
            run.lines);

  const uint64_t identity = FileIdentity(chinese);
  run = RunXmltr(kRewrite);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(
      RewriteLines(3, {{kLogMessage, "Process " + cyrillic}, {kLogMessage, "Process " + chinese}}),
      run.lines);
  // tr('Two') stays because tr.csv has no such sentence.
  EXPECT_EQ("<a caption='Save' title=\"tr('Two')\"/>\n", ReadTestFile(chinese));
  EXPECT_NE(identity, FileIdentity(chinese));
  // Names sort by their bytes: ASCII first, then the Cyrillic name starting with D1, then the one
  // starting with E4.
  EXPECT_EQ((std::vector<std::string>{"tr.csv", "tr.tr.csv", cyrillic, chinese}), FolderNames("."));
}

// Sentences with brackets, quotes and commas survive the workflow: collect,
// put tr.tr.csv in place of tr.csv, collect again. A hand-edited row whose
// brackets do not balance costs no other row and is named by its line.
TEST_F(MainTest, TableSurvivesItsOwnRoundTrip) {
  // The "Thanks" row has two closing brackets and no opening one. It is the third line, after
  // header and captions, which gives the "tr.csv:3" in the warning.
  WriteTestFile("tr.csv",
                "origin,en,ru\n"
                ",English,Russian\n"
                "\"Thanks :)\",\"\",\"" SOHRANIT
                " :)\"\n"
                "\"Save\",\"\",\"" SOHRANIT "\"");
  // The entity is not decoded, so 5&quot; floppy and 5" floppy are two different sentences with a
  // row each.
  WriteTestFile("a.xml",
                "<a t=\"tr('1) Choose a file')\" u=\"tr('Sad :-( face')\"/>\n"
                "<b t=\"tr('5&quot; floppy')\">tr('5\" floppy')</b>\n"
                "<c t=\"tr('a, [b] {c}')\"/>\n");
  // Shared by both runs: occurrences are logged alike whether the table already has them or not.
  const LogLines processed = {
      {kLogMessage, "Process a.xml"},
      {kLogMessage, "New message: \"1) Choose a file\""},
      {kLogMessage, "New message: \"Sad :-( face\""},
      {kLogMessage, "New message: \"5&quot; floppy\""},
      {kLogMessage, "New message: \"5\" floppy\""},
      {kLogMessage, "New message: \"a, [b] {c}\""},
      {kLogMessage, "Saved to tr.tr.csv"},
  };
  RunResult run = RunXmltr(kCollect);
  // The warning comes before "Start" because it arises while the table is read.
  LogLines expected = {
      {kLogWarning, "tr.csv:3: brackets out of balance; the row is read on its own"},
      {kLogMessage, "Start"}};
  expected.insert(expected.end(), processed.begin(), processed.end());
  expected.push_back({kLogMessage, "Total 7 sentences (5 added)"});
  EXPECT_EQ(expected, run.lines);
  const std::string merged = ReadTestFile("tr.tr.csv");
  // A row with unbalanced brackets gets an extra cell that evens them out: "((" for the two
  // closing ones in "Thanks", "(" for "1)", ")" for ":-(". Balanced "a, [b] {c}" gets none. The
  // sentence with a lone quote goes last and without language cells, so no row follows its uneven
  // quotes.
  EXPECT_EQ(
      "origin,en,ru\n"
      ",English,Russian\n"
      "\"Thanks :)\",\"\",\"" SOHRANIT
      " :)\",((\n"
      "\"Save\",\"\",\"" SOHRANIT
      "\"\n"
      "\"1) Choose a file\",\"\",\"\",(\n"
      "\"Sad :-( face\",\"\",\"\",)\n"
      "\"5&quot; floppy\",\"\",\"\"\n"
      "\"a, [b] {c}\",\"\",\"\"\n"
      "\"5\" floppy\"",
      merged);

  WriteTestFile("tr.csv", ReadTestFile("tr.tr.csv"));
  run = RunXmltr(kCollect);
  // No warning this time, since the added cells balance the "Thanks" row, and 0 added, since the 2
  // + 5 = 7 sentences were read back.
  expected = {{kLogMessage, "Start"}};
  expected.insert(expected.end(), processed.begin(), processed.end());
  expected.push_back({kLogMessage, "Total 7 sentences (0 added)"});
  EXPECT_EQ(expected, run.lines);
  EXPECT_EQ(merged, ReadTestFile("tr.tr.csv"));
}

// The bundled example, in both modes, as the README runs it.
TEST_F(MainTest, BundledExample) {
  std::filesystem::copy(XMLTR_EXAMPLE_DIR, ".", std::filesystem::copy_options::recursive);
  // These copies are read before the runs, because the expected results below are built from the
  // original contents.
  const std::string table = ReadTestFile("tr.csv");
  const std::string mainWindow = ReadTestFile("main_window.xml");
  const std::string settings = ReadTestFile("settings_dialog.xml");
  const std::string about = ReadTestFile("about_dialog.xml");

  RunResult run = RunXmltr(kCollect);
  EXPECT_EQ(0, run.status);
  // "Document Editor" occurs in two files and counts once. The 5 added are it, "About", "Version",
  // "Закрыть" and "Ready"; with the 9 in the table that makes 14.
  EXPECT_EQ((LogLines{
                {kLogMessage, "Start"},
                {kLogMessage, "Process about_dialog.xml"},
                {kLogMessage, "New message: \"About\""},
                {kLogMessage, "New message: \"Document Editor\""},
                {kLogMessage, "New message: \"Version\""},
                {kLogMessage, "New message: \"Закрыть\""},
                {kLogError, Cp1251("© 2020 Компания")},
                {kLogMessage, "Process main_window.xml"},
                {kLogMessage, "New message: \"Document Editor\""},
                {kLogMessage, "New message: \"File\""},
                {kLogMessage, "New message: \"Open...\""},
                {kLogMessage, "New message: \"Save\""},
                {kLogMessage, "New message: \"Ready\""},
                {kLogMessage, "New message: \"The file could not be opened\""},
                {kLogError, Cp1251("Экспорт в PDF")},
                {kLogMessage, "Process settings_dialog.xml"},
                {kLogMessage, "New message: \"Language\""},
                {kLogMessage, "New message: \"Save\""},
                {kLogError, Cp1251("Настройки")},
                {kLogError, Cp1251("Отмена")},
                {kLogError, Cp1251("Выберите язык")},
                {kLogMessage, "Saved to tr.tr.csv"},
                {kLogError, "has 5 not tr"},
                {kLogMessage, "Total 14 sentences (5 added)"},
            }),
            run.lines);
  // The expected table is this text with rows appended directly; without the final newline the
  // first new row would run into the last old one.
  ASSERT_EQ('\n', table.back());
  EXPECT_EQ(table +
                "\"About\",\"\",\"\"\n"
                "\"Document Editor\",\"\",\"\"\n"
                "\"Version\",\"\",\"\"\n"
                "\"Закрыть\",\"\",\"\"\n"
                "\"Ready\",\"\",\"\"",
            ReadTestFile("tr.tr.csv"));

  run = RunXmltr(kRewrite);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(RewriteLines(9, {{kLogMessage, "Process about_dialog.xml"},
                             {kLogMessage, "Process main_window.xml"},
                             {kLogMessage, "Process settings_dialog.xml"}}),
            run.lines);
  EXPECT_EQ(Replaced(about, "tr('Закрыть')", "tr('Close')"), ReadTestFile("about_dialog.xml"));
  // "Экспорт в PDF" was reported as not tr in this file, yet rewriting leaves the file as it was.
  EXPECT_EQ(mainWindow, ReadTestFile("main_window.xml"));
  // The calls work from the inside out. If an inner snippet is missing, the outer ones search its
  // marker and fail too, so the message names the outermost snippet rather than the one really
  // absent.
  EXPECT_EQ(Replaced(Replaced(Replaced(settings, "\"Настройки\"", "\"Settings\""), "'Отмена'",
                              "'Cancel'"),
                     "'Выберите язык'", "'Choose a language'"),
            ReadTestFile("settings_dialog.xml"));
}

}  // namespace
