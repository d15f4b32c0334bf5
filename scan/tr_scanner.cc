#include "scan/tr_scanner.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "log/ko_log.h"
#include "table/tr_factory.h"
#include "text/text_scan.h"

int32_t addedCount = 0;

namespace {

// Up to its first NUL, as "%s" would print it.
void PrintNewMessage(std::string_view sentence) {
  if (sentence.size() <= static_cast<size_t>(std::numeric_limits<int>::max())) {
    LogPrint(trLog, kLogMessage, "New message: \"%.*s\"", static_cast<int>(sentence.size()),
             sentence.data());
    return;
  }
  const std::string line(sentence);  // Too long for a precision.
  LogPrint(trLog, kLogMessage, "New message: \"%s\"", line.c_str());
}

bool IsIdentifierByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr size_t kNone = static_cast<size_t>(-1);
constexpr size_t kUndecided = kNone - 1;

// FindClosing(')', data + start, data + n), looking at the bytes before
// `limit` only: the offset of the closing ")", kNone, or kUndecided when the
// search reaches `limit` first.
size_t FindCallEnd(const char* data, size_t start, size_t limit) {
  CClosingGrammar grammar(')');
  for (size_t i = start; i < limit; ++i) {
    switch (grammar.Step(data[i])) {
      case CClosingGrammar::kGoesOn:
        break;
      case CClosingGrammar::kCloses:
        return i;
      case CClosingGrammar::kBreaks:
        return kNone;
    }
  }
  return kUndecided;
}

// The searches of FindClosing(')', start, end) for many starts, run together
// in one pass over the text, so that a text full of unfinished calls costs no
// more than one whose calls all close at once.
//
// Every search holds the state of a CClosingGrammar: bracket depths, a
// quote state, a count of pending NULs and whether the previous byte
// escapes. That last is the same for every search that has started (no start
// follows a backslash, so a run of backslashes never crosses one), and a byte
// changes the quote state of all searches alike (CClosingGrammar::NextQuote):
// searches in the same quote state form a group that stays together, and the
// three groups (outside quotes, in double, in single quotes) only trade
// places. Brackets, the target and NUL act on the group outside quotes alone;
// there each search keeps its depths as the group's running depth at its
// start, so that a bracket changes one number for all, and the searches that
// a byte ends are found in one bucket.
class CClosingSearches {
 public:
  // Results for searches starting at the given increasing offsets, none of
  // them right after a backslash: the offset of the closing ")", or kNone.
  static std::vector<size_t> Run(const char* data, size_t n, const std::vector<size_t>& starts);

 private:
  using Depths = std::array<int64_t, 3>;  // (), {}, []
  using Quote = CClosingGrammar::TQuote;
  using Token = CClosingGrammar::TToken;
  struct DepthsHash {
    size_t operator()(const Depths& d) const {
      const uint64_t h = static_cast<uint64_t>(d[0]) * 1000003u ^
                         static_cast<uint64_t>(d[1]) * 10007u ^ static_cast<uint64_t>(d[2]);
      return std::hash<uint64_t>()(h);
    }
  };
  struct TGroup {
    Depths depths = {0, 0, 0};  // Running depths; a search's own is the difference.
    std::unordered_map<int64_t, std::vector<uint32_t>> atZero[3];  // By start depth.
    std::unordered_map<Depths, std::vector<uint32_t>, DepthsHash> atLevel;
    size_t live = 0;
  };
};

std::vector<size_t> CClosingSearches::Run(const char* data, size_t n,
                                          const std::vector<size_t>& starts) {
  std::vector<size_t> result(starts.size(), kNone);
  std::vector<Depths> startDepths(starts.size());
  std::vector<bool> done(starts.size(), false);
  TGroup groups[3];
  TGroup* byQuote[3] = {&groups[0], &groups[1], &groups[2]};  // By CClosingGrammar::TQuote.
  TGroup* plain = byQuote[CClosingGrammar::kOutside];
  // Ends every live search of a bucket; `at` is the closing offset or kNone.
  // With `whenLevel`, only a search whose other depths are 0 gets `at`.
  auto finish = [&](std::vector<uint32_t>& bucket, size_t at, bool whenLevel) {
    for (uint32_t id : bucket) {
      if (done[id]) continue;
      done[id] = true;
      --plain->live;
      const bool level =
          plain->depths[1] == startDepths[id][1] && plain->depths[2] == startDepths[id][2];
      result[id] = whenLevel && level ? at : kNone;
    }
  };
  // Takes the bucket of searches whose depth k is 0 out of the group, ending them.
  auto endAtZero = [&](int k, size_t at, bool whenLevel) {
    auto it = plain->atZero[k].find(plain->depths[k]);
    if (it == plain->atZero[k].end()) return;
    std::vector<uint32_t> bucket = std::move(it->second);
    plain->atZero[k].erase(it);
    finish(bucket, at, whenLevel);
  };

  size_t next = 0;
  bool escaped = false;  // The previous byte is a backslash that escapes.
  // Before the first start every group is empty.
  for (size_t i = starts.empty() ? n : starts[0]; i < n; ++i) {
    while (next < starts.size() && starts[next] == i) {
      const uint32_t id = static_cast<uint32_t>(next++);
      startDepths[id] = plain->depths;
      for (int k = 0; k < 3; ++k) plain->atZero[k][plain->depths[k]].push_back(id);
      plain->atLevel[plain->depths].push_back(id);
      ++plain->live;
    }
    if (next == starts.size() && groups[0].live + groups[1].live + groups[2].live == 0) break;
    const Token token = CClosingGrammar::Lex(data[i], &escaped);
    if (token == Token::kDoubleQuote || token == Token::kSingleQuote) {
      // The quote moves every search alike: the groups trade places.
      TGroup* moved[3];
      for (int q = 0; q < 3; ++q) {
        moved[CClosingGrammar::NextQuote(static_cast<Quote>(q), token)] = byQuote[q];
      }
      std::copy(moved, moved + 3, byQuote);
      plain = byQuote[CClosingGrammar::kOutside];
      continue;
    }
    if (plain->live == 0) continue;
    switch (token) {
      case Token::kOpenParenthesis:
        ++plain->depths[0];
        break;
      case Token::kOpenBrace:
        ++plain->depths[1];
        break;
      case Token::kOpenBracket:
        ++plain->depths[2];
        break;
      case Token::kCloseParenthesis:
        // At depth 0 it closes the searches that are level, and drives the
        // others below 0.
        endAtZero(0, i, true);
        --plain->depths[0];
        break;
      case Token::kCloseBrace:
        endAtZero(1, kNone, false);
        --plain->depths[1];
        break;
      case Token::kCloseBracket:
        endAtZero(2, kNone, false);
        --plain->depths[2];
        break;
      case Token::kNul: {
        // A pending NUL turns the search's next level ")" into a fall below 0:
        // the search can only end without a result.
        auto it = plain->atLevel.find(plain->depths);
        if (it == plain->atLevel.end()) break;
        std::vector<uint32_t> bucket = std::move(it->second);
        plain->atLevel.erase(it);
        finish(bucket, kNone, false);
        break;
      }
      default:
        break;
    }
  }
  return result;
}

// A call's sentence, as it stands in the text up to a NUL, with its hash and
// the offset of its opening quote.
struct TSentence {
  std::string_view text;
  uint64_t hash;
  size_t quote;
};

// The calls of the text, in order, into *sentences. False when
// `stopRequested` (when given) said so before one of them was hashed.
bool FindTrCalls(const String& text, std::vector<TSentence>* sentences,
                 const std::function<bool()>& stopRequested = {}) {
  const char* data = text.data();
  const size_t n = text.size();
  // The opening quotes of the candidate calls. Where the scan goes on does not
  // depend on whether a candidate closes, so they are all known up front.
  std::vector<size_t> quotes;
  // A call needs six bytes from its start: tr('')
  for (size_t i = 0; i + 5 < n;) {
    // No call starts before the next "(" but two bytes.
    const void* bracket = std::memchr(data + i + 2, '(', n - (i + 2));
    if (bracket == nullptr) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(bracket) - data) - 2;
    if (at + 5 >= n) break;
    if (data[at] != 't' || data[at + 1] != 'r' ||
        (at > 0 && IsIdentifierByte(static_cast<unsigned char>(data[at - 1])))) {
      i = at + 1;
      continue;
    }
    size_t j = at + 3;
    while (j < n && static_cast<unsigned char>(data[j]) <= 0x20) ++j;
    if (j < n && (data[j] == '"' || data[j] == '\'')) quotes.push_back(j);
    // Calls inside the literal are found as well.
    i = j + 1;
  }
  if (quotes.empty()) return true;

  // Most calls close soon after they open: each search runs alone up to the
  // next call's quote, or a little further. Those still open there, which a
  // text can make many of, run together in one pass.
  constexpr size_t kReach = 64;
  std::vector<size_t> closing(quotes.size());
  std::vector<size_t> open;
  for (size_t k = 0; k < quotes.size(); ++k) {
    const size_t next = k + 1 < quotes.size() ? quotes[k + 1] : n;
    const size_t limit = std::min(n, std::max(next, quotes[k] + kReach));
    closing[k] = FindCallEnd(data, quotes[k], limit);
    if (closing[k] != kUndecided) continue;
    if (limit == n) {
      closing[k] = kNone;  // The text ended first.
    } else {
      open.push_back(k);
    }
  }
  if (!open.empty()) {
    std::vector<size_t> starts(open.size());
    for (size_t m = 0; m < open.size(); ++m) starts[m] = quotes[open[m]];
    const std::vector<size_t> found = CClosingSearches::Run(data, n, starts);
    for (size_t m = 0; m < open.size(); ++m) closing[open[m]] = found[m];
  }

  sentences->reserve(quotes.size());
  for (size_t k = 0; k < quotes.size(); ++k) {
    // Hashing a sentence reads it whole.
    if (stopRequested && stopRequested()) return false;
    const size_t j = quotes[k];
    const size_t r = closing[k];
    // The literal must be the only argument, its closing quote right before
    // the bracket that ends the call.
    if (r == kNone || r - 1 <= j || data[r - 1] != data[j]) continue;
    const char* start = data + j + 1;
    const void* nul = std::memchr(start, '\0', r - 1 - (j + 1));
    const std::string_view literal(
        start, nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - start)
                              : r - 1 - (j + 1));
    sentences->push_back({literal, CTrFactory::SentenceHash(literal), j});
  }
  return true;
}

}  // namespace

bool AddTrCalls(const String& text, std::vector<std::string_view>* found,
                const std::function<bool()>& stopRequested) {
  std::vector<TSentence> sentences;
  found->clear();
  if (!FindTrCalls(text, &sentences, stopRequested)) return false;

  // Lookups that follow one another can wait for memory together.
  constexpr size_t kAhead = 8;
  CTrFactory* factory = CTrFactory::Instance();
  found->reserve(sentences.size());
  for (size_t k = 0; k < sentences.size(); ++k) {
    if (stopRequested && stopRequested()) return false;
    if (k + kAhead < sentences.size()) factory->PrefetchSentence(sentences[k + kAhead].hash);
    if (k + kAhead / 2 < sentences.size()) {
      factory->PrefetchSentenceKey(sentences[k + kAhead / 2].hash);
    }
    if (factory->AddSentence(sentences[k].text, sentences[k].hash).second) ++addedCount;
    found->push_back(sentences[k].text);
  }
  return true;
}

void PrintNewMessages(const std::vector<std::string_view>& sentences,
                      const std::function<bool()>& stopRequested) {
  for (const std::string_view sentence : sentences) {
    if (stopRequested && stopRequested()) return;
    PrintNewMessage(sentence);
  }
}

void ScanTrCalls(const String& text) {
  // Each sentence added to the table, counted and logged in turn, in two
  // rounds: the table first, then the log; the table and the lines come out
  // the same.
  std::vector<std::string_view> sentences;
  AddTrCalls(text, &sentences);
  PrintNewMessages(sentences);
}

void ForEachTrCall(const String& text,
                   const std::function<void(size_t quote, const String& sentence)>& visit,
                   const std::function<bool()>& stopRequested) {
  std::vector<TSentence> sentences;
  FindTrCalls(text, &sentences);
  String sentence;
  for (const TSentence& found : sentences) {
    if (stopRequested && stopRequested()) return;
    sentence.assign(found.text.data(), found.text.size());
    visit(found.quote, sentence);
  }
}
