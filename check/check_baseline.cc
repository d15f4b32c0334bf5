#include "check/check_baseline.h"

#include <cstdint>
#include <map>

#include "check/check_output.h"

namespace {

// A reader for the JSON that --format=json writes, strict about the grammar
// of what it takes: white space, strings with their escapes (surrogate pairs
// too), unsigned integers, flat objects in one array.
class CJsonArrayReader {
 public:
  explicit CJsonArrayReader(const String& text) : text_(text) {}

  // Calls take(object) for each object; false when the text is no such array.
  template <class Take>
  bool Read(Take take) {
    if (!Char('[')) return false;
    if (!Char(']')) {
      do {
        std::map<String, String> object;
        if (!Object(&object)) return false;
        take(object);
      } while (Char(','));
      if (!Char(']')) return false;
    }
    Space();
    return at_ == text_.size();
  }

 private:
  void Space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  bool Char(char c) {
    Space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Object(std::map<String, String>* object) {
    if (!Char('{')) return false;
    if (Char('}')) return true;
    do {
      String key;
      String value;
      if (!Str(&key) || !Char(':')) return false;
      Space();
      if (at_ < text_.size() && text_[at_] == '"') {
        if (!Str(&value)) return false;
      } else {
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') value += text_[at_++];
        if (value.empty()) return false;
      }
      (*object)[key] = value;
    } while (Char(','));
    return Char('}');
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
      *unit = *unit * 16 + static_cast<uint32_t>(digit);
    }
    return true;
  }
  static void Append(uint32_t c, String* out) {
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
  bool Str(String* out) {
    if (!Char('"')) return false;
    while (at_ < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        *out += static_cast<char>(c);
        ++at_;
        continue;
      }
      if (++at_ >= text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          *out += e;
          break;
        case 'b':
          *out += '\b';
          break;
        case 'f':
          *out += '\f';
          break;
        case 'n':
          *out += '\n';
          break;
        case 'r':
          *out += '\r';
          break;
        case 't':
          *out += '\t';
          break;
        case 'u': {
          uint32_t unit = 0;
          if (!Hex4(&unit)) return false;
          if (unit >= 0xD800 && unit < 0xDC00) {
            uint32_t low = 0;
            if (at_ + 2 > text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u') return false;
            at_ += 2;
            if (!Hex4(&low) || low < 0xDC00 || low >= 0xE000) return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          } else if (unit >= 0xDC00 && unit < 0xE000) {
            return false;
          }
          Append(unit, out);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  const String& text_;
  size_t at_ = 0;
};

}  // namespace

String CBaseline::Key(const String& file, const String& kind, const String& text) {
  return JsonString(file) + JsonString(kind) + JsonString(text);
}

bool CBaseline::Read(const String& json) {
  entries_.clear();
  recorded_ = 0;
  CJsonArrayReader reader(json);
  const bool read = reader.Read([this](const std::map<String, String>& object) {
    const auto file = object.find("file");
    const auto kind = object.find("kind");
    const auto text = object.find("text");
    if (file == object.end() || kind == object.end() || text == object.end()) return;
    TEntry& entry = entries_[Key(file->second, kind->second, text->second)];
    if (entry.recorded.count++ == 0) {
      entry.recorded.file = file->second;
      entry.recorded.kind = kind->second;
      entry.recorded.text = text->second;
    }
    ++entry.uncovered;
    ++recorded_;
  });
  if (!read) {
    entries_.clear();
    recorded_ = 0;
  }
  return read;
}

bool CBaseline::Covers(const TFinding& finding) {
  if (entries_.empty()) return false;
  const auto found = entries_.find(Key(finding.file, FindingKindName(finding.kind), finding.text));
  if (found == entries_.end() || found->second.uncovered == 0) return false;
  --found->second.uncovered;
  return true;
}

std::vector<CBaseline::TRecorded> CBaseline::Recorded() const {
  std::vector<TRecorded> recorded;
  recorded.reserve(entries_.size());
  for (const auto& entry : entries_) recorded.push_back(entry.second.recorded);
  return recorded;
}
