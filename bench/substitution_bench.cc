// Rewrite mode's substitution on one file of about 50 KB, with tables of
// 2,000 to 200,000 pairs: building the matcher (once per run) and applying it
// (once per file), beside the plain algorithm of two ReplaceAll calls per pair.

#include <benchmark/benchmark.h>

#include <list>
#include <random>
#include <utility>
#include <vector>

#include "driver/quoted_matcher.h"
#include "driver/substitution.h"
#include "files/string_helpers.h"

namespace {

using Pairs = std::list<std::pair<String, String>>;

// Words of Cyrillic letters (two bytes each) and of Latin ones, so that the
// translations share prefixes the way a real table's do.
String MakeWord(std::mt19937* random, bool cyrillic) {
  String word;
  const int letters = 3 + (*random)() % 8;
  for (int i = 0; i < letters; ++i) {
    if (cyrillic) {
      word.push_back('\xD0');
      word.push_back(static_cast<char>(0xB0 + (*random)() % 16));
    } else {
      word.push_back(static_cast<char>('a' + (*random)() % 26));
    }
  }
  return word;
}

String MakeSentence(std::mt19937* random, bool cyrillic) {
  String sentence = MakeWord(random, cyrillic);
  const int words = (*random)() % 6;
  for (int i = 0; i < words; ++i) sentence += " " + MakeWord(random, cyrillic);
  return sentence;
}

const Pairs& TablePairs(size_t count) {
  static std::list<std::pair<size_t, Pairs>>* tables = new std::list<std::pair<size_t, Pairs>>;
  for (const auto& table : *tables) {
    if (table.first == count) return table.second;
  }
  std::mt19937 random(1);
  Pairs pairs;
  for (size_t i = 0; i < count; ++i) {
    pairs.emplace_back(MakeSentence(&random, false), MakeSentence(&random, true));
  }
  tables->emplace_back(count, std::move(pairs));
  return tables->back().second;
}

// About 50 KB of markup with 300 quoted translations of the table's first
// 20,000 pairs, and other quoted literals between them.
String MakeText(const Pairs& pairs) {
  std::mt19937 random(2);
  std::vector<const String*> used;
  for (const auto& pair : pairs) {
    if (used.size() == 20000) break;
    used.push_back(&pair.second);
  }
  String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<form name=\"f\">\n";
  while (text.size() < 50000) {
    const String& translation = *used[random() % used.size()];
    switch (random() % 3) {
      case 0:
        text += "  <label caption=\"tr('" + translation + "')\" left=\"10\" top=\"20\"/>\n";
        break;
      case 1:
        text += "  <item caption=\"" + translation + "\" shortcut=\"Ctrl+F\" icon=\"a.png\"/>\n";
        break;
      default:
        text += "  <column field=\"code\" width=\"136\" format=\"#,##0.00\" align='left'/>\n";
        break;
    }
  }
  return text + "</form>\n";
}

void BM_BuildMatcher(benchmark::State& state) {
  const Pairs& pairs = TablePairs(state.range(0));
  size_t states = 0;
  for (auto _ : state) {
    CQuotedMatcher matcher(pairs);
    states = matcher.StateCount();
    benchmark::DoNotOptimize(states);
  }
  state.counters["states"] = static_cast<double>(states);
}
BENCHMARK(BM_BuildMatcher)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ApplyMatcher(benchmark::State& state) {
  const Pairs& pairs = TablePairs(state.range(0));
  const CQuotedMatcher matcher(pairs);
  const String text = MakeText(pairs);
  for (auto _ : state) {
    String copy = text;
    matcher.Apply(&copy);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ApplyMatcher)->Arg(20000)->Arg(200000)->Unit(benchmark::kMicrosecond);

// Two ReplaceAll calls per pair: what the matcher saves.
void BM_ApplyPlain(benchmark::State& state) {
  const Pairs& pairs = TablePairs(state.range(0));
  const String text = MakeText(pairs);
  for (auto _ : state) {
    String copy = text;
    for (const auto& pair : pairs) {
      ReplaceAll(&copy, "'" + pair.second + "'", "'" + pair.first + "'");
      ReplaceAll(&copy, "\"" + pair.second + "\"", "\"" + pair.first + "\"");
    }
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ApplyPlain)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
