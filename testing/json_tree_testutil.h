#ifndef XMLTR_TESTING_JSON_TREE_TESTUTIL_H_
#define XMLTR_TESTING_JSON_TREE_TESTUTIL_H_

// A JSON document as a tree, for the tests of the SARIF log: enough to walk
// objects and arrays and read strings (simple escapes) and numbers as their
// text. Strict about control bytes inside strings and about what follows the
// document.

#include <cstring>
#include <map>
#include <string>
#include <vector>

struct JsonValue {
  enum Kind { kString, kNumber, kObject, kArray } kind = kString;
  std::string text;
  std::map<std::string, JsonValue> members;
  std::vector<JsonValue> items;
  const JsonValue& operator[](const std::string& key) const {
    static const JsonValue kNone;
    const auto found = members.find(key);
    return found == members.end() ? kNone : found->second;
  }
};

class CJson {
 public:
  static bool Parse(const std::string& text, JsonValue* value) {
    CJson json(text);
    if (!json.Value(value)) return false;
    json.Space();
    return json.at_ == text.size();
  }

 private:
  explicit CJson(const std::string& text) : text_(text) {}
  void Space() {
    while (at_ < text_.size() && std::strchr(" \n\r\t", text_[at_]) != nullptr) ++at_;
  }
  bool Take(char c) {
    Space();
    if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
    return false;
  }
  bool String(std::string* out) {
    if (!Take('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      if (static_cast<unsigned char>(text_[at_]) < 0x20) return false;
      if (text_[at_] == '\\') ++at_;
      if (at_ < text_.size()) *out += text_[at_++];
    }
    return Take('"');
  }
  bool Value(JsonValue* value) {
    Space();
    if (at_ >= text_.size()) return false;
    if (text_[at_] == '"') {
      value->kind = JsonValue::kString;
      return String(&value->text);
    }
    if (Take('{')) {
      value->kind = JsonValue::kObject;
      if (Take('}')) return true;
      do {
        std::string key;
        if (!String(&key) || !Take(':') || !Value(&value->members[key])) return false;
      } while (Take(','));
      return Take('}');
    }
    if (Take('[')) {
      value->kind = JsonValue::kArray;
      if (Take(']')) return true;
      do {
        value->items.emplace_back();
        if (!Value(&value->items.back())) return false;
      } while (Take(','));
      return Take(']');
    }
    value->kind = JsonValue::kNumber;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
      value->text += text_[at_++];
    return !value->text.empty();
  }
  const std::string& text_;
  size_t at_ = 0;
};

#endif  // XMLTR_TESTING_JSON_TREE_TESTUTIL_H_
