#ifndef XMLTR_TESTING_JSON_TESTUTIL_H_
#define XMLTR_TESTING_JSON_TESTUTIL_H_

// A strict reader for the JSON that xmltr-check writes: one array of flat
// objects whose values are strings or integers. It follows the JSON grammar
// for these (white space, escapes with surrogate pairs, no control byte or
// invalid UTF-8 inside a string, nothing after the array).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "text/code_page.h"

using JsonRecord = std::map<std::string, std::string>;  // Integers as their digits.

class CJsonReader {
 public:
  // False when `text` is not such a document.
  static bool Read(const std::string& text, std::vector<JsonRecord>* records) {
    CJsonReader reader(text);
    records->clear();
    if (!reader.Take('[')) return false;
    if (!reader.Take(']')) {
      do {
        JsonRecord record;
        if (!reader.Object(&record)) return false;
        records->push_back(record);
      } while (reader.Take(','));
      if (!reader.Take(']')) return false;
    }
    reader.Space();
    return reader.at_ == text.size();
  }

 private:
  explicit CJsonReader(const std::string& text) : text_(text) {}

  void Space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  bool Take(char c) {
    Space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Object(JsonRecord* record) {
    if (!Take('{')) return false;
    do {
      std::string key, value;
      if (!String(&key) || !Take(':')) return false;
      Space();
      if (at_ < text_.size() && text_[at_] == '"') {
        if (!String(&value)) return false;
      } else {
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') value += text_[at_++];
        if (value.empty() || (value.size() > 1 && value[0] == '0')) return false;
      }
      if (!record->emplace(key, value).second) return false;
    } while (Take(','));
    return Take('}');
  }
  bool Hex4(uint32_t* unit) {
    if (at_ + 4 > text_.size()) return false;
    *unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      *unit = *unit * 16 + digit;
    }
    return true;
  }
  static void Append(uint32_t c, std::string* out) {
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | c >> 6);
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out += static_cast<char>(0xE0 | c >> 12);
      *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | c >> 18);
      *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  bool String(std::string* out) {
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        // Raw UTF-8, checked whole.
        const unsigned char* start = reinterpret_cast<const unsigned char*>(text_.c_str()) + at_;
        const unsigned char* next = start;
        uint32_t code;
        if (!DecodeUtf8(&next, &code, false)) return false;
        out->append(text_, at_, next - start);
        at_ += next - start;
        continue;
      }
      ++at_;
      if (c != '\\') {
        *out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      static const char kEscapes[] = "\"\"\\\\//b\bf\fn\nr\rt\t";
      bool simple = false;
      for (size_t i = 0; i + 1 < sizeof kEscapes; i += 2) {
        if (kEscapes[i] == e) {
          *out += kEscapes[i + 1];
          simple = true;
          break;
        }
      }
      if (simple) continue;
      uint32_t unit;
      if (e != 'u' || !Hex4(&unit)) return false;
      if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        uint32_t low;
        if (at_ + 2 > text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u') return false;
        at_ += 2;
        if (!Hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      }
      Append(unit, out);
    }
    return false;
  }

  const std::string& text_;
  size_t at_ = 0;
};

#endif  // XMLTR_TESTING_JSON_TESTUTIL_H_
