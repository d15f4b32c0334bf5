#ifndef XMLTR_TEXT_TEXT_SCAN_H_
#define XMLTR_TEXT_TEXT_SCAN_H_

#include <cstdint>

// Finds the byte `target` that closes the range [start, end): the first one
// outside single- and double-quoted stretches and outside (), {} and []
// brackets. A backslash keeps the quote after it from opening or closing a
// stretch. A null `end` runs to the first NUL. Null when there is none, when
// a closing bracket outside quotes has no opening one, or when start is null.
const char* FindClosing(char target, const char* start, const char* end);

// What a byte is to FindClosing's search, its escape taken into account
// (see CClosingGrammar::Lex): a quote after a backslash that escapes is
// kOther.
enum class TClosingToken : uint8_t {
  kOther,
  kBackslash,
  kDoubleQuote,
  kSingleQuote,
  kNul,
  kOpenParenthesis,
  kOpenBrace,
  kOpenBracket,
  kCloseParenthesis,
  kCloseBrace,
  kCloseBracket,
};

// The token of each byte, escapes aside.
struct TClosingTokens {
  TClosingToken token[256] = {};
  constexpr TClosingTokens() {
    token[static_cast<unsigned char>('\\')] = TClosingToken::kBackslash;
    token[static_cast<unsigned char>('"')] = TClosingToken::kDoubleQuote;
    token[static_cast<unsigned char>('\'')] = TClosingToken::kSingleQuote;
    token[0] = TClosingToken::kNul;
    token[static_cast<unsigned char>('(')] = TClosingToken::kOpenParenthesis;
    token[static_cast<unsigned char>('{')] = TClosingToken::kOpenBrace;
    token[static_cast<unsigned char>('[')] = TClosingToken::kOpenBracket;
    token[static_cast<unsigned char>(')')] = TClosingToken::kCloseParenthesis;
    token[static_cast<unsigned char>('}')] = TClosingToken::kCloseBrace;
    token[static_cast<unsigned char>(']')] = TClosingToken::kCloseBracket;
  }
};
inline constexpr TClosingTokens kClosingTokens;

// FindClosing's search one byte at a time, for code that runs it its own way
// (up to a limit, many searches at once, cell after cell); it is the one
// place that says what a byte does. Step(c) tells whether c closes the
// search, breaks it (a closing bracket outside quotes with no opening one:
// no target will close it) or lets it go on. After either of the first two
// the search is over.
//
// A NUL outside quotes and brackets (FindClosing meets one only with an
// explicit end) is owed a target of its own: the next target there settles
// the debt instead of closing. A closing bracket as the target would still
// close a bracket, below 0, so for one such a NUL breaks the search at once.
//
// Searching "('a)'),x" for ',':
//   byte   (  '  a  )  '  )  ,
//   quote  -  '  '  '  -  -  -
//   ()     1  1  1  1  1  0  0
//   Step   .  .  .  .  .  .  closes
//
// Code that keeps several searches in one pass (see CClosingSearches in
// driver/tr_scanner.cc) uses the byte classes and quote moves alone: Lex()
// and NextQuote(). Tested by text/text_scan_test.cc, and through every user
// by the tests that hold it to FindClosing.
class CClosingGrammar {
 public:
  enum TResult : uint8_t { kGoesOn, kCloses, kBreaks };
  // Where a search stands as to quotes.
  enum TQuote : uint8_t { kOutside, kInDouble, kInSingle };
  using TToken = TClosingToken;

  explicit CClosingGrammar(char target)
      : target_(target),
        plainTarget_(kClosingTokens.token[static_cast<unsigned char>(target)] == TToken::kOther
                         ? static_cast<unsigned char>(target)
                         : -1) {}

  // The token of `c`, and whether it escapes the byte after it: `*escaped`
  // says whether the byte before escapes `c`, and is updated to the same for
  // the byte after. Starts as false.
  static TToken Lex(char c, bool* escaped) {
    TToken token = kClosingTokens.token[static_cast<unsigned char>(c)];
    const bool wasEscaped = *escaped;
    // An even run of backslashes escapes nothing.
    *escaped = token == TToken::kBackslash && !wasEscaped;
    if (wasEscaped && (token == TToken::kDoubleQuote || token == TToken::kSingleQuote)) {
      token = TToken::kOther;
    }
    return token;
  }

  // The quote state after a token: each quote opens its stretch outside
  // quotes and closes it inside; everything else leaves the state alone.
  static TQuote NextQuote(TQuote quote, TToken token) {
    if (token == TToken::kDoubleQuote && quote != kInSingle) {
      return quote == kOutside ? kInDouble : kOutside;
    }
    if (token == TToken::kSingleQuote && quote != kInDouble) {
      return quote == kOutside ? kInSingle : kOutside;
    }
    return quote;
  }

  TResult Step(char c) {
    // Most bytes only clear a pending escape.
    if (kClosingTokens.token[static_cast<unsigned char>(c)] == TToken::kOther &&
        static_cast<unsigned char>(c) != plainTarget_) {
      escaped_ = false;
      return kGoesOn;
    }
    return StepSpecial(c);
  }

  // Outside quotes and brackets, where the target closes the search.
  bool Level() const {
    return quote_ == kOutside && depths_[0] == 0 && depths_[1] == 0 && depths_[2] == 0;
  }

 private:
  // Step for the target and the bytes of the grammar.
  TResult StepSpecial(char c) {
    const TToken token = Lex(c, &escaped_);
    if (c == target_ && Level()) {
      if (owed_ == 0) return kCloses;
      --owed_;
    }
    switch (token) {
      case TToken::kOther:
      case TToken::kBackslash:
        return kGoesOn;
      case TToken::kDoubleQuote:
      case TToken::kSingleQuote:
        quote_ = NextQuote(quote_, token);
        return kGoesOn;
      default:
        break;
    }
    if (quote_ != kOutside) return kGoesOn;
    switch (token) {
      case TToken::kOpenParenthesis:
        ++depths_[0];
        break;
      case TToken::kOpenBrace:
        ++depths_[1];
        break;
      case TToken::kOpenBracket:
        ++depths_[2];
        break;
      case TToken::kCloseParenthesis:
        if (--depths_[0] < 0) return kBreaks;
        break;
      case TToken::kCloseBrace:
        if (--depths_[1] < 0) return kBreaks;
        break;
      case TToken::kCloseBracket:
        if (--depths_[2] < 0) return kBreaks;
        break;
      case TToken::kNul:
        if (!Level()) break;
        // The target that pays for it would close a bracket below 0.
        if (target_ == ')' || target_ == '}' || target_ == ']') return kBreaks;
        ++owed_;
        break;
      default:
        break;
    }
    return kGoesOn;
  }

  char target_;
  int plainTarget_;       // The target when it is otherwise a kOther byte, else -1.
  bool escaped_ = false;  // The byte before is a backslash that escapes.
  TQuote quote_ = kOutside;
  int64_t depths_[3] = {0, 0, 0};  // (), {}, []; wide enough for any text in memory.
  int64_t owed_ = 0;
};

#endif  // XMLTR_TEXT_TEXT_SCAN_H_
