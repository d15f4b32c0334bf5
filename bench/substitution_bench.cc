// Rewrite mode's substitution on one file of about 50 KB, with tables of
// 2,000 to 200,000 pairs: building the matcher (once per run) and applying it
// (once per file), beside the plain algorithm of two ReplaceAll calls per pair.
// Then hostile shapes, each beside the plain algorithm on the same input: the
// matcher must stay within a small constant of it, built for the file
// (BM_HostileMatcher) and built once beforehand (BM_HostileApply).

#include <benchmark/benchmark.h>

#include <list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "rewrite/quoted_matcher.h"
#include "rewrite/substitution.h"
#include "text/string_helpers.h"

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
  size_t quoted = 0;
  for (auto _ : state) {
    CQuotedMatcher matcher(pairs);
    quoted = matcher.QuotedCount();
    benchmark::DoNotOptimize(quoted);
  }
  state.counters["quoted"] = static_cast<double>(quoted);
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

// Inputs built to make the matcher work hard, by index.
struct THostile {
  const char* name;
  Pairs pairs;
  String text;
};

const THostile& Hostile(size_t index) {
  static std::vector<THostile>* cases = nullptr;
  if (cases == nullptr) {
    cases = new std::vector<THostile>;
    String quarter_million;  // 50,000 times 'a', 200 KB.
    for (int i = 0; i < 50000; ++i) quarter_million += "'a' ";
    // A sentence holding a quote put back 50,000 times, and one translation
    // of 50 KB anywhere in the table.
    cases->push_back({"quote in sentence, 50 KB translation",
                      {{"x'y", "a"}, {"S", std::string(50000, 'b')}},
                      quarter_million});
    // A 2 KB translation, 20,000 occurrences of a sentence with a quote.
    String twenty_thousand;
    for (int i = 0; i < 20000; ++i) twenty_thousand += "'a' ";
    cases->push_back({"quote in sentence, 2 KB translation",
                      {{"S", std::string(2000, 'b')}, {"Don't", "a"}},
                      twenty_thousand});
    // A long translation made of what follows each inserted sentence, so
    // that the text goes along it a long way without matching.
    String repeats;
    for (int i = 0; i < 10000; ++i) repeats += "y' 'x";
    cases->push_back(
        {"50 KB translation of quotes", {{"x'y", "a"}, {"S", repeats + "z"}}, quarter_million});
    // Many translations full of quote bytes, and a text made of them.
    Pairs quotes;
    std::mt19937 random(3);
    String quoted_text;
    for (int i = 0; i < 2000; ++i) {
      String translation;
      for (int j = 0; j < 20; ++j) translation += random() % 2 ? "'" : "a\"";
      quotes.emplace_back("s'" + std::to_string(i), translation);
    }
    std::vector<const String*> translations;
    for (const auto& pair : quotes) translations.push_back(&pair.second);
    while (quoted_text.size() < 200000) {
      quoted_text += "'" + *translations[random() % translations.size()] + "' ";
    }
    cases->push_back({"translations full of quotes", quotes, quoted_text});
    // A chain: each pair's sentence is the next one's translation, and every
    // occurrence goes all the way along it.
    Pairs chain;
    for (int i = 0; i < 20; ++i) {
      chain.emplace_back("c'" + std::to_string(i + 1),
                         i == 0 ? String("a") : "c'" + std::to_string(i));
    }
    cases->push_back({"chain of 20 pairs", chain, quarter_million});
    // Translations that are runs of 1 to 200 quotes, over 100 KB of runs of
    // 250 quotes: every quote ends an occurrence of most of them.
    Pairs runs;
    for (int i = 1; i <= 200; ++i) runs.emplace_back("r" + std::to_string(i), std::string(i, '\''));
    String quote_runs;
    while (quote_runs.size() < 100000) quote_runs += std::string(250, '\'') + "a";
    cases->push_back({"200 translations of quote runs", runs, quote_runs});
    // 20,000 sentences sharing one short translation, 1,500 times in the text.
    Pairs same;
    for (int i = 0; i < 20000; ++i) same.emplace_back("s" + std::to_string(i), "\xD0\x94\xD0\xB0");
    String dense_short;
    for (int i = 0; i < 1500; ++i) dense_short += "'\xD0\x94\xD0\xB0' ";
    cases->push_back({"20,000 sentences, one translation", same, dense_short});
    // One pair, its translation 50,000 times in the text.
    String dense_one;
    for (int i = 0; i < 50000; ++i) dense_one += "'\xD0\x94\xD0\xB0' ";
    cases->push_back({"one pair, dense", {{"Yes", "\xD0\x94\xD0\xB0"}}, dense_one});
    // 50 pairs whose sentences hold a quote, all in the text; a 50 KB
    // translation holding a quote, never in the text; and at the end a pair
    // whose translation is the last of those sentences.
    Pairs wide;
    String wide_text;
    for (int i = 0; i < 50; ++i)
      wide.emplace_back("x'" + std::to_string(i), "t" + std::to_string(i));
    while (wide_text.size() < 200000) {
      for (int i = 0; i < 50; ++i) wide_text += "'t" + std::to_string(i) + "' ";
    }
    wide.emplace_back("S", std::string(25000, 'b') + "'" + std::string(25000, 'b'));
    wide.emplace_back("c", "x'49");
    cases->push_back({"50 KB translation with a quote, chain at the end", wide, wide_text});
  }
  return (*cases)[index];
}

constexpr int kHostileCount = 9;

void BM_HostileMatcher(benchmark::State& state) {
  const THostile& hostile = Hostile(state.range(0));
  state.SetLabel(hostile.name);
  for (auto _ : state) {
    const CQuotedMatcher matcher(hostile.pairs);
    String copy = hostile.text;
    matcher.Apply(&copy);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_HostileMatcher)->DenseRange(0, kHostileCount - 1)->Unit(benchmark::kMillisecond);

// The matcher built once, as rewrite mode does for a run's files: applying it
// alone.
void BM_HostileApply(benchmark::State& state) {
  const THostile& hostile = Hostile(state.range(0));
  state.SetLabel(hostile.name);
  const CQuotedMatcher matcher(hostile.pairs);
  for (auto _ : state) {
    String copy = hostile.text;
    matcher.Apply(&copy);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_HostileApply)->DenseRange(0, kHostileCount - 1)->Unit(benchmark::kMillisecond);

void BM_HostilePlain(benchmark::State& state) {
  const THostile& hostile = Hostile(state.range(0));
  state.SetLabel(hostile.name);
  for (auto _ : state) {
    String copy = hostile.text;
    for (const auto& pair : hostile.pairs) {
      ReplaceAll(&copy, "'" + pair.second + "'", "'" + pair.first + "'");
      ReplaceAll(&copy, "\"" + pair.second + "\"", "\"" + pair.first + "\"");
    }
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_HostilePlain)->DenseRange(0, kHostileCount - 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
