#include "xmltr/collect_ahead.h"

#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "files/testutil.h"
#include "gtest/gtest.h"
#include "scan/tr_scanner.h"
#include "table/tr_factory.h"
#include "testing/cyrillic_words_testutil.h"

namespace {

// What the pass hands out, and what it leaves in the table.
struct TPass {
  std::vector<std::string> files;  // Path, then its findings, one string per file.
  std::string tableText;
  bool formatted = false;
  int added = 0;
};

TPass Collect(bool ownThread) {
  CTrFactory* table = CTrFactory::Instance();
  table->ClearForTest();
  const String tableText = "origin,en,ru\n,English,Русский\n\"Kept\",\"\",\"Оставлено\"";
  EXPECT_TRUE(table->LoadSentences(tableText));
  addedCount = 0;
  TPass pass;
  {
    // The table work of collect mode: the translations read, the table formatted.
    String source = tableText;
    String formattedText;
    std::vector<TTableWarning> warnings;
    CCollectAhead collected(
        [&] {
          table->ReadTranslations(source);
          pass.formatted = table->Format(&formattedText, &warnings);
        },
        ownThread);
    std::unique_ptr<TCollectedFile> file;
    while (collected.Next(&file)) {
      std::string seen = file->path + (file->loaded ? ":" : ": not loaded");
      for (const auto& sentence : file->sentences) seen += " [" + std::string(sentence) + "]";
      for (const String& line : file->untranslated) seen += " <" + line + ">";
      pass.files.push_back(seen);
    }
    pass.tableText = formattedText;
  }
  pass.added = addedCount;
  return pass;
}

// Files past the few the thread may hold, one past its 16 MB, a folder that
// fails to load, sentences repeated from file to file and from the table.
TEST(CollectAheadTest, ThreadHandsOutWhatTheFilesReadInTurnGive) {
  ScopedTempDir dir;
  dir.CreateAndEnter("xmltr-collect-ahead");
  for (int i = 0; i < 30; ++i) {
    std::string text = "<a t=\"tr('Kept')\" u=\"tr('New " + std::to_string(i % 7) + "')\"/>";
    if (i % 5 == 0) text += "<b v=\"" DA "\"/>";  // Untranslated "Да".
    if (i == 12) text += std::string(17 << 20, ' ') + "tr('After the padding')";
    WriteTestFile("f" + std::to_string(100 + i) + ".xml", text + "\n<end/>\n");
  }
  std::filesystem::create_directory("folder.xml");

  const TPass inTurn = Collect(false);
  const TPass ahead = Collect(true);
  ASSERT_EQ(inTurn.files.size(), 31u);
  EXPECT_EQ(ahead.files, inTurn.files);
  EXPECT_EQ(ahead.tableText, inTurn.tableText);
  EXPECT_TRUE(ahead.formatted);
  EXPECT_EQ(ahead.added, 8);  // New 0..6 and "After the padding".
  EXPECT_EQ(inTurn.added, 8);

  // The findings themselves, for one file of each kind.
  int untranslated = 0;
  for (const std::string& seen : inTurn.files) {
    if (seen.find("<\xC4\xE0>") != std::string::npos) ++untranslated;  // "Да" in code page 1251.
    if (seen.rfind("f112.xml:", 0) == 0) {
      EXPECT_NE(seen.find(" [After the padding]"), std::string::npos);
    }
  }
  EXPECT_EQ(untranslated, 6);
  int notLoaded = 0;
  for (const std::string& seen : inTurn.files) notLoaded += seen == "folder.xml: not loaded";
  EXPECT_EQ(notLoaded, 1);
  EXPECT_NE(inTurn.tableText.find("\"Kept\",\"\",\"Оставлено\""), std::string::npos);
  CTrFactory::Instance()->ClearForTest();
}

// A caller that stops early leaves the thread waiting for room; destroying
// the pass ends it.
TEST(CollectAheadTest, StoppingEarlyEndsTheThread) {
  ScopedTempDir dir;
  dir.CreateAndEnter("xmltr-collect-ahead");
  for (int i = 0; i < 40; ++i) WriteTestFile("f" + std::to_string(i) + ".xml", "tr('x')");
  CTrFactory::Instance()->ClearForTest();
  {
    CCollectAhead collected([] {});
    std::unique_ptr<TCollectedFile> file;
    ASSERT_TRUE(collected.Next(&file));
    EXPECT_TRUE(file->loaded);
  }
  CTrFactory::Instance()->ClearForTest();
}

// Memory too short for a file's record ends the pass after the files before
// it, with or without the thread, and the table is not made.
TEST(CollectAheadTest, NoMemoryForAFilesRecordEndsThePassAfterTheFilesBefore) {
  ScopedTempDir dir;
  dir.CreateAndEnter("xmltr-collect-ahead");
  for (int i = 0; i < 5; ++i) WriteTestFile("f" + std::to_string(i) + ".xml", "tr('x')");
  for (bool ownThread : {false, true}) {
    SCOPED_TRACE(ownThread);
    CTrFactory::Instance()->ClearForTest();
    std::vector<std::string> seen;
    bool ran = false;
    bool threw = false;
    FailRecordsForTesting(2);
    {
      CCollectAhead collected([&] { ran = true; }, ownThread);
      std::unique_ptr<TCollectedFile> file;
      try {
        while (collected.Next(&file)) seen.push_back(file->path);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    FailRecordsForTesting(-1);
    EXPECT_EQ((std::vector<std::string>{"f0.xml", "f1.xml"}), seen);
    EXPECT_TRUE(threw);
    EXPECT_FALSE(ran);
  }
  CTrFactory::Instance()->ClearForTest();
}

}  // namespace
