#include "xml/xml_text.h"

#include <climits>
#include <cstddef>
#include <cstring>

const TXmlSyntax XmlPlainSyntax = {
    {nullptr, 0}, {"&", 1},   {"<", 1},  {">", 1},  {"\"", 1}, {"'", 1},
    {"\n", 1},    {"=\"", 2}, {"</", 2}, {"/>", 2}, {"?>", 2},
};

const TXmlSyntax XmlEscapedSyntax = {
    {nullptr, 0}, {"&amp;", 5},   {"&lt;", 4},  {"&gt;", 4},  {"&quot;", 6}, {"&apos;", 6},
    {"&#10;", 5}, {"=&quot;", 7}, {"&lt;/", 5}, {"/&gt;", 5}, {"?&gt;", 5},
};

namespace {

// Layout bytes, the same with either syntax table.
const char kLineFeed = '\n';
const char kTab = '\t';
const char kSpace = ' ';

int PutToken(CXmlOutput& out, const TXmlToken& token) { return out.Put(token.text, token.length); }

// A line feed and `tabs` tabs, each as its own piece, as the flags allow.
int PutLineStart(CXmlOutput& out, unsigned tabs, unsigned flags) {
  int total = 0;
  if ((flags & NoLineBreaks) == 0) total += out.Put(&kLineFeed, 1);
  if ((flags & NoIndent) == 0) {
    for (unsigned i = 0; i < tabs; ++i) total += out.Put(&kTab, 1);
  }
  return total;
}

}  // namespace

// Bytes from 64 up are all clear.
const bool XmlEscapeSet[256] = {
    false, false, false, false, false, false, false, false,  // 0
    false, false, true,  false, false, false, false, false,  // 8: line feed
    false, false, false, false, false, false, false, false,  // 16
    false, false, false, false, false, false, false, false,  // 24
    false, false, true,  false, false, false, true,  false,  // 32: '"' '&'
    false, false, false, false, false, false, false, false,  // 40
    false, false, false, false, false, false, false, false,  // 48
    false, false, false, false, true,  false, true,  false,  // 56: '<' '>'
};

const char* EntityFor(unsigned char byte) {
  switch (byte) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&apos;";
    case '\n':
      return "&#10;";
    default:
      return nullptr;
  }
}

char DecodeEntity(const char* text, unsigned* remaining) {
  unsigned available = *remaining;
  if (available < 3) return 0;
  if (std::memcmp(text, "lt;", 3) == 0) return *remaining = 3, '<';
  if (std::memcmp(text, "gt;", 3) == 0) return *remaining = 3, '>';
  if (available < 4) return 0;
  if (std::memcmp(text, "amp;", 4) == 0) return *remaining = 4, '&';
  if (std::memcmp(text, "#10;", 4) == 0) return *remaining = 4, '\n';
  if (available < 5) return 0;
  if (std::memcmp(text, "quot;", 5) == 0) return *remaining = 5, '"';
  if (std::memcmp(text, "apos;", 5) == 0) return *remaining = 5, '\'';
  return 0;
}

int CXmlOutput::PutEscaped(const char* text, unsigned length, const bool* escapeSet) {
  int total = 0;
  unsigned start = 0;
  for (unsigned i = 0; i < length; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (!escapeSet[byte]) continue;
    const char* entity = EntityFor(byte);
    if (entity == nullptr) continue;
    if (byte == '&') {
      unsigned remaining = length - i - 1;
      if (DecodeEntity(text + i + 1, &remaining) != 0) continue;  // Kept as it is.
    }
    if (start < i) total += Put(text + start, i - start);
    total += Put(entity, static_cast<unsigned>(std::strlen(entity)));
    start = i + 1;
  }
  if (start < length) total += Put(text + start, length - start);
  return total;
}

int CXmlNode::Write(CXmlOutput&, unsigned, const TXmlSyntax&, int, unsigned) const { return 0; }

int CXmlItem::Write(CXmlOutput& out, unsigned depth, const TXmlSyntax& syntax, int levels,
                    unsigned flags) const {
  int total = PutToken(out, syntax.Lt);
  total += out.Put(Name.data(), static_cast<unsigned>(Name.size()));

  size_t line = 0;
  for (const auto& attribute : Attributes) {
    const std::string& name = attribute.first;
    const std::string& value = attribute.second;
    size_t weight = name.size() + value.size() + 4;
    line += weight;
    if (line > kXmlAttributeLineLimit) {
      total += PutLineStart(out, depth + 1, flags);
      line = weight;
    }
    total += out.Put(&kSpace, 1);
    total += out.Put(name.data(), static_cast<unsigned>(name.size()));
    total += PutToken(out, syntax.ValueOpen);
    if ((flags & RawValues) != 0) {
      total += out.Put(value.data(), static_cast<unsigned>(value.size()));
    } else {
      total += out.PutEscaped(value.data(), static_cast<unsigned>(value.size()), XmlEscapeSet);
    }
    total += PutToken(out, syntax.Quot);
  }

  if (Children.empty() || levels == 0) return total + PutToken(out, syntax.EmptyTagClose);

  total += PutToken(out, syntax.Gt);
  // A negative count means the whole subtree; keep it from running off the
  // bottom of int.
  int childLevels = levels == INT_MIN ? levels : levels - 1;
  bool previousInline = false;
  for (const CXmlNode* child : Children) {
    bool isInline = child->IsInline();
    if (!previousInline && !isInline) total += PutLineStart(out, depth + 1, flags);
    total += child->Write(out, depth + 1, syntax, childLevels, flags);
    previousInline = isInline;
  }
  if (!Children.back()->IsInline()) total += PutLineStart(out, depth, flags);

  total += PutToken(out, syntax.EndTagOpen);
  total += out.Put(Name.data(), static_cast<unsigned>(Name.size()));
  total += PutToken(out, syntax.Gt);
  return total;
}
