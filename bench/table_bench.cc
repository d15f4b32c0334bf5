// Load and Save of generated translation tables of growing size, and the peak
// memory they take compared with the table file's size.
//
// Reading the figures: Time is one Load+Save after the table was emptied in
// the same process; fresh_ms is one Load+Save in a new process, as in a run
// of the tool. Linear work gives LoadSave/200000 about ten times
// LoadSave/20000 (us_per_row about equal). peak_x_file is the rise of the
// resident set during Read+Load+Save in the new process, in file sizes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>

#include "files/testutil.h"
#include "files/whole_file.h"
#include "table/tr_factory.h"

namespace {

const char* const kEnglish[] = {
    "open",    "save",    "delete", "archive",  "order",   "customer", "invoice", "report",
    "filter",  "export",  "import", "balance",  "session", "revision", "field",   "folder",
    "price",   "item",    "line",   "shipment", "account", "the",      "a",       "annual",
    "monthly", "posted",  "draft",  "external", "active",  "default",  "new",     "old",
    "show",    "hide",    "cancel", "apply",    "refresh", "settings", "user",    "group",
    "(%1)",    "[hours]", "...",    "&amp;",    "is",      "was",      "not",     "found"};
const char* const kRussian[] = {
    "Открыть", "сохранить", "удалить", "архив",    "заказ",   "клиента",   "счёт",    "отчёт",
    "фильтр",  "экспорт",   "импорт",  "баланс",   "сеанс",   "версию",    "поле",    "папку",
    "цену",    "элемент",   "строку",  "отгрузку", "учётную", "запись",    "годовой", "черновик",
    "не",      "найден",    "(часов)", "и",        "затем",   "проверьте", "журнал",  "ёлку"};
const char* const kGerman[] = {
    "Auftrag", "öffnen",  "Kunde",   "archivieren", "Rabatt",    "nicht", "gefunden", "Lager",
    "Adresse", "filtern", "Journal", "(Entwurf)",   "Datenbank", "über",  "Größe",    "ändern"};

template <size_t N>
std::string Phrase(std::mt19937* random, const char* const (&words)[N], int minWords,
                   int maxWords) {
  int count = minWords + static_cast<int>((*random)() % (maxWords - minWords + 1));
  std::string phrase;
  for (int i = 0; i < count; ++i) {
    if (i > 0) phrase += ' ';
    phrase += words[(*random)() % N];
  }
  return phrase;
}

// A tr.csv of `rows` distinct sentences with en, ru and de columns, shaped
// like the tables of big products (about 120 bytes a row). *saved: what Save
// writes after loading it.
std::string GenerateTable(int rows, std::string* saved) {
  std::mt19937 random(12345);
  std::string text = "origin,en,ru,de\n,English,Русский,Deutsch";
  std::string bare;       // Rows without cells, which the writer puts last...
  std::string bareSaved;  // ...with empty cells.
  std::unordered_set<std::string> used;
  while (static_cast<int>(used.size()) < rows) {
    std::string sentence = Phrase(&random, kEnglish, 3, 8);
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    if (!used.insert(sentence).second) continue;
    if (random() % 100 < 2) {
      bare += "\n\"" + sentence + "\"";
      bareSaved += "\n\"" + sentence + "\",\"\",\"\",\"\"";
      continue;
    }
    text += "\n\"" + sentence + "\"";
    text += ",\"\",\"";
    if (random() % 100 < 93) text += Phrase(&random, kRussian, 2, 7);
    text += "\",\"";
    if (random() % 100 < 85) text += Phrase(&random, kGerman, 2, 5);
    text += "\"";
  }
  *saved = text + bareSaved;
  return text + bare;
}

long StatusKb(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kb = -1;
  size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, field, length) == 0) kb = std::atol(line + length);
  }
  std::fclose(status);
  return kb;
}

struct TFreshRun {
  long peakRise = -1;  // Bytes; -1 when it could not be measured.
  double loadSaveMs = -1;
};

// One Read+Load+Save in a child process, as the tool does it once per run, so
// earlier iterations leave nothing behind: the rise of the peak resident set
// during the three steps, and the time of Load+Save.
TFreshRun RunFresh(const std::string& folder) {
  TFreshRun run;
  int channel[2];
  if (pipe(channel) != 0) return run;
  pid_t child = fork();
  if (child == 0) {
    CTrFactory::Instance()->ClearForTest();
    malloc_trim(0);
    int reset = open("/proc/self/clear_refs", O_WRONLY);
    if (reset >= 0 && write(reset, "5", 1) == 1) {  // Peak := current.
      long before = StatusKb("VmRSS:");
      String text;
      if (ReadWholeFile((folder + "/tr.csv").c_str(), &text)) {
        auto start = std::chrono::steady_clock::now();
        if (CTrFactory::Instance()->Load(text) &&
            CTrFactory::Instance()->Save(String(folder + "/tr.tr.csv"))) {
          run.loadSaveMs =
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
          run.peakRise = (StatusKb("VmHWM:") - before) * 1024;
        }
      }
    }
    if (write(channel[1], &run, sizeof run) != sizeof run) _exit(1);
    _exit(0);
  }
  close(channel[1]);
  if (child < 0 || read(channel[0], &run, sizeof run) != sizeof run) run = TFreshRun();
  close(channel[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return run;
}

void BM_LoadSave(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  ScopedTempDir dir;
  dir.CreateAndEnter("xmltr-table-bench");
  size_t fileSize;
  std::string expected;
  {
    std::string generated = GenerateTable(rows, &expected);
    WriteTestFile("tr.csv", generated);
    fileSize = generated.size();
  }
  String text;
  if (!ReadWholeFile("tr.csv", &text)) {
    state.SkipWithError("cannot read the generated table");
    return;
  }
  CTrFactory* table = CTrFactory::Instance();
  for (auto _ : state) {
    state.PauseTiming();
    table->ClearForTest();
    state.ResumeTiming();
    if (!table->Load(text) || !table->Save("tr.tr.csv")) {
      state.SkipWithError("Load or Save failed");
      break;
    }
    benchmark::DoNotOptimize(table->sentences.size());
  }
  table->ClearForTest();
  text.clear();
  text.shrink_to_fit();
  if (ReadTestFile("tr.tr.csv") != expected) {
    state.SkipWithError("the saved table differs from the loaded one");
  }
  TFreshRun fresh = RunFresh(dir.path());
  const long rise = fresh.peakRise;
  state.counters["rows"] = rows;
  state.counters["file_MB"] = fileSize / 1e6;
  state.counters["peak_MB"] = rise / 1e6;
  state.counters["peak_x_file"] = rise < 0 ? -1.0 : static_cast<double>(rise) / fileSize;
  state.counters["fresh_ms"] = fresh.loadSaveMs;
  state.counters["us_per_row"] =
      benchmark::Counter(static_cast<double>(rows) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadSave)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
