#include "xml/xml_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "xml/string_sink_testutil.h"

namespace {

// Text that may sit inline; one that does not keeps the node's Write.
class TTextNode : public CXmlNode {
 public:
  TTextNode(std::string text, bool isInline) : text_(std::move(text)), inline_(isInline) {}
  bool IsInline() const override { return inline_; }
  void CopyTo(CXmlItem*) override {}
  CXmlNode* CloneInto(CXmlItem*, CXmlCopyFilter*) override { return nullptr; }
  CXmlNode* Clone() override { return nullptr; }
  int Write(CXmlOutput& out, unsigned depth, const TXmlSyntax& syntax, int levels,
            unsigned flags) const override {
    if (!inline_) return CXmlNode::Write(out, depth, syntax, levels, flags);
    return out.Put(text_.data(), static_cast<unsigned>(text_.size()));
  }

 private:
  std::string text_;
  bool inline_;
};

CXmlItem* Add(CXmlItem* parent, const char* name, const AttrMap& attributes = {}) {
  auto* item = new CXmlItem;
  item->Name = name;
  item->Attributes = attributes;
  parent->AddChild(item);
  return item;
}

std::string WriteText(const CXmlItem& item, unsigned depth = 0, int levels = -1, unsigned flags = 0,
                      const TXmlSyntax& syntax = XmlPlainSyntax) {
  TStringSink sink;
  int total = item.Write(sink, depth, syntax, levels, flags);
  EXPECT_EQ(static_cast<int>(sink.text.size()), total);
  return sink.text;
}

// a[x="1<2"](b)
struct XmlTextTest : testing::Test {
  XmlTextTest() {
    a.Name = "a";
    a.Attributes["x"] = "1<2";
    Add(&a, "b");
  }
  CXmlItem a;
};

TEST_F(XmlTextTest, WritesTheExampleInPieces) {
  TStringSink sink;
  EXPECT_EQ(25, a.Write(sink, 0, XmlPlainSyntax, -1, 0));
  EXPECT_EQ("<a x=\"1&lt;2\">\n\t<b/>\n</a>", sink.text);
  EXPECT_EQ((std::vector<std::string>{"<", "a", " ", "x", "=\"", "1", "&lt;", "2", "\"", ">", "\n",
                                      "\t", "<", "b", "/>", "\n", "</", "a", ">"}),
            sink.pieces);
  // The result adds what the sink reports, whatever that is.
  TStringSink twos(2);
  EXPECT_EQ(2 * 19, a.Write(twos, 0, XmlPlainSyntax, -1, 0));
}

TEST_F(XmlTextTest, EscapedSyntaxEscapesTokensAndValuesOnce) {
  EXPECT_EQ("&lt;a x=&quot;1&lt;2&quot;&gt;\n\t&lt;b/&gt;\n&lt;/a&gt;",
            WriteText(a, 0, -1, 0, XmlEscapedSyntax));
}

TEST(XmlSyntaxTest, EscapedTokensAreThePlainOnesInEntityForm) {
  const TXmlToken* plain = &XmlPlainSyntax.Reserved;
  const TXmlToken* escaped = &XmlEscapedSyntax.Reserved;
  static const unsigned kPlainLengths[] = {0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2};
  static const unsigned kEscapedLengths[] = {0, 5, 4, 4, 6, 6, 5, 7, 5, 5, 5};
  EXPECT_EQ(0u, plain[0].length);
  EXPECT_EQ(0u, escaped[0].length);
  for (int i = 1; i < 11; ++i) {
    SCOPED_TRACE(i);
    std::string expected;
    for (unsigned k = 0; k < plain[i].length; ++k) {
      const char* entity = EntityFor(static_cast<unsigned char>(plain[i].text[k]));
      expected += entity != nullptr ? entity : std::string(1, plain[i].text[k]);
    }
    EXPECT_EQ(kPlainLengths[i], plain[i].length);
    EXPECT_EQ(kEscapedLengths[i], escaped[i].length);
    EXPECT_EQ(expected, std::string(escaped[i].text, escaped[i].length));
  }
  EXPECT_EQ("=\"", std::string(XmlPlainSyntax.ValueOpen.text, 2));
  EXPECT_EQ("</", std::string(XmlPlainSyntax.EndTagOpen.text, 2));
  EXPECT_EQ("/>", std::string(XmlPlainSyntax.EmptyTagClose.text, 2));
  EXPECT_EQ("?>", std::string(XmlPlainSyntax.DeclClose.text, 2));
  EXPECT_EQ("'", std::string(XmlPlainSyntax.Apos.text, 1));
}

TEST(XmlSyntaxTest, EscapeSetAndEntities) {
  std::string flagged, entities;
  for (int byte = 0; byte < 256; ++byte) {
    if (XmlEscapeSet[byte]) flagged += static_cast<char>(byte);
    const char* entity = EntityFor(static_cast<unsigned char>(byte));
    if (entity != nullptr) entities += std::to_string(byte) + entity + " ";
  }
  EXPECT_EQ("\n\"&<>", flagged);
  EXPECT_EQ("10&#10; 34&quot; 38&amp; 39&apos; 60&lt; 62&gt; ", entities);
}

TEST(XmlSyntaxTest, PutEscaped) {
  static const struct {
    const char* value;
    const char* written;
  } kCases[] = {
      {"", ""},
      {"plain", "plain"},
      {"<\">", "&lt;&quot;&gt;"},
      // The six entities a value already holds are kept.
      {"&lt;&gt;&amp;&quot;&apos;&#10;", "&lt;&gt;&amp;&quot;&apos;&#10;"},
      {"a&amp;b", "a&amp;b"},
      // Any other ampersand is escaped.
      {"&x", "&amp;x"},
      {"&#60;", "&amp;#60;"},
      {"&#x3c;", "&amp;#x3c;"},
      {"&LT;", "&amp;LT;"},
      {"a&", "a&amp;"},
      {"a&lt", "a&amp;lt"},
      {"&quot", "&amp;quot"},
      // Passed unchanged: apostrophe, tab, carriage return, bytes from 128.
      {"'\t\r\xC3\xA9\xFF", "'\t\r\xC3\xA9\xFF"},
      {"a\nb", "a&#10;b"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    TStringSink sink;
    int total = sink.PutEscaped(c.value, static_cast<unsigned>(std::strlen(c.value)), XmlEscapeSet);
    EXPECT_EQ(c.written, sink.text);
    EXPECT_EQ(static_cast<int>(sink.text.size()), total);
  }
  TStringSink sink;
  EXPECT_EQ(0, sink.PutEscaped("", 0, XmlEscapeSet));
  EXPECT_TRUE(sink.pieces.empty());
  sink.PutEscaped("ab<cd>", 6, XmlEscapeSet);
  EXPECT_EQ((std::vector<std::string>{"ab", "&lt;", "cd", "&gt;"}), sink.pieces);
  // The length bounds the value, not a NUL; the entity check too.
  sink.text.clear();
  sink.PutEscaped("&lt;", 3, XmlEscapeSet);
  EXPECT_EQ("&amp;lt", sink.text);
}

TEST(XmlSyntaxTest, PutEscapedWithAnotherSet) {
  bool set[256] = {};
  set[static_cast<unsigned char>('\'')] = true;  // Has an entity.
  set[static_cast<unsigned char>('z')] = true;   // Has none: passes.
  TStringSink sink;
  sink.PutEscaped("z'<", 3, set);
  EXPECT_EQ("z&apos;<", sink.text);
}

TEST(XmlSyntaxTest, DecodeEntity) {
  static const struct {
    const char* text;
    unsigned remaining;
    char result;
    unsigned after;
  } kCases[] = {
      // The count bounds the match, whatever bytes follow.
      {"lt", 2, 0, 2},
      {"lt;", 2, 0, 2},
      {"amp;", 3, 0, 3},
      {"quot;", 4, 0, 4},
      // The six bodies; the count becomes the body's length.
      {"lt;", 3, '<', 3},
      {"lt;x", 4, '<', 3},
      {"gt;xyz", 6, '>', 3},
      {"amp;", 4, '&', 4},
      {"#10;", 4, '\n', 4},
      {"quot;", 5, '"', 5},
      {"apos;", 9, '\'', 5},
      // Anything else: exact and case-sensitive, no other references.
      {"quot", 4, 0, 4},
      {"quotx", 5, 0, 5},
      {"LT;", 3, 0, 3},
      {"#60;", 4, 0, 4},
      {"#x0A;", 5, 0, 5},
      {"nbsp;", 5, 0, 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    unsigned remaining = c.remaining;
    EXPECT_EQ(c.result, DecodeEntity(c.text, &remaining));
    EXPECT_EQ(c.after, remaining);
  }
}

TEST(XmlWriterTest, RawValuesWritesValuesUnchanged) {
  CXmlItem item;
  item.Name = "e";
  item.Attributes["v"] = "<\"&x";
  EXPECT_EQ("<e v=\"<\"&x\"/>", WriteText(item, 0, -1, RawValues));
  EXPECT_EQ("<e v=\"&lt;&quot;&amp;x\"/>", WriteText(item, 0, -1, 0));
}

TEST(XmlWriterTest, AttributeLineBreaks) {
  const std::string v75(75, 'v');  // Weight 1 + 75 + 4 = 80 with a one-byte name.
  const std::string v195(195, '<');
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> attributes;
    unsigned depth;
    unsigned flags;
    std::string written;
  } kCases[] = {
      // The third of three 80s takes the line to 240: a break, depth + 1 tabs.
      {"three 80s",
       {{"a", v75}, {"b", v75}, {"c", v75}},
       1,
       0,
       "<e a=\"" + v75 + "\" b=\"" + v75 + "\"\n\t\t c=\"" + v75 + "\"/>"},
      // The line starts afresh with the attribute that broke it.
      {"five 80s",
       {{"a", v75}, {"b", v75}, {"c", v75}, {"d", v75}, {"e", v75}},
       0,
       0,
       "<e a=\"" + v75 + "\" b=\"" + v75 + "\"\n\t c=\"" + v75 + "\" d=\"" + v75 + "\"\n\t e=\"" +
           v75 + "\"/>"},
      // Weights count the value unescaped: 200 in all, no break.
      {"exactly 200", {{"a", v195}}, 0, 0, "<e a=\"" + std::string(195 * 4, ' ') + "\"/>"},
      // A first attribute over the limit has its break as well.
      {"first over", {{"ab", v195}}, 0, 0, "<e\n\t ab=\"" + std::string(195 * 4, ' ') + "\"/>"},
      {"no line breaks", {{"ab", v195}}, 0, NoLineBreaks, "<e\t ab=\"*\"/>"},
      {"no indent", {{"ab", v195}}, 0, NoIndent, "<e\n ab=\"*\"/>"},
      {"neither", {{"ab", v195}}, 0, NoLineBreaks | NoIndent, "<e ab=\"*\"/>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CXmlItem item;
    item.Name = "e";
    for (const auto& attribute : c.attributes) item.Attributes.insert(attribute);
    std::string written = WriteText(item, c.depth, -1, c.flags);
    std::string expected = c.written;
    // Spaces and "*" stand for the escaped run of "<".
    std::string lts;
    for (int i = 0; i < 195; ++i) lts += "&lt;";
    size_t at = expected.find(std::string(195 * 4, ' '));
    if (at != std::string::npos) expected.replace(at, 195 * 4, lts);
    at = expected.find('*');
    if (at != std::string::npos) expected.replace(at, 1, lts);
    EXPECT_EQ(expected, written);
  }
}

TEST(XmlWriterTest, LayoutFlagsAndDepth) {
  CXmlItem a;
  a.Name = "a";
  Add(Add(&a, "b"), "c");
  Add(&a, "d");
  static const struct {
    unsigned depth;
    unsigned flags;
    const char* written;
  } kCases[] = {
      {0, 0, "<a>\n\t<b>\n\t\t<c/>\n\t</b>\n\t<d/>\n</a>"},
      {2, 0, "<a>\n\t\t\t<b>\n\t\t\t\t<c/>\n\t\t\t</b>\n\t\t\t<d/>\n\t\t</a>"},
      {0, NoLineBreaks, "<a>\t<b>\t\t<c/>\t</b>\t<d/></a>"},
      {0, NoIndent, "<a>\n<b>\n<c/>\n</b>\n<d/>\n</a>"},
      {2, NoLineBreaks | NoIndent, "<a><b><c/></b><d/></a>"},
      {0, 0x7C, "<a>\n\t<b>\n\t\t<c/>\n\t</b>\n\t<d/>\n</a>"},  // Other bits do nothing.
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(c.written, WriteText(a, c.depth, -1, c.flags));
  }
}

TEST(XmlWriterTest, LevelsBoundTheSubtree) {
  CXmlItem a;
  a.Name = "a";
  a.Attributes["k"] = "v";
  Add(Add(&a, "b", {{"x", "1"}}), "c");
  static const struct {
    int levels;
    const char* written;
  } kCases[] = {
      {0, "<a k=\"v\"/>"},
      {1, "<a k=\"v\">\n\t<b x=\"1\"/>\n</a>"},
      {2, "<a k=\"v\">\n\t<b x=\"1\">\n\t\t<c/>\n\t</b>\n</a>"},
      {-1, "<a k=\"v\">\n\t<b x=\"1\">\n\t\t<c/>\n\t</b>\n</a>"},
      {INT_MIN, "<a k=\"v\">\n\t<b x=\"1\">\n\t\t<c/>\n\t</b>\n</a>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.levels);
    EXPECT_EQ(c.written, WriteText(a, 0, c.levels));
  }
  CXmlItem empty;
  empty.Name = "e";
  for (int levels : {-1, 0, 3}) EXPECT_EQ("<e/>", WriteText(empty, 1, levels));
}

TEST(XmlWriterTest, InlineChildrenBreakNoLines) {
  CXmlItem a;
  a.Name = "a";
  a.AddChild(new TTextNode("x", true));
  a.AddChild(new TTextNode("y", true));
  Add(&a, "b");
  // After inline text the element follows on the same line.
  EXPECT_EQ("<a>xy<b/>\n</a>", WriteText(a));
  CXmlItem c;
  c.Name = "c";
  Add(&c, "b");
  c.AddChild(new TTextNode("x", true));
  EXPECT_EQ("<c>\n\t<b/>x</c>", WriteText(c));
  // A node kind that writes nothing still gets its line.
  CXmlItem d;
  d.Name = "d";
  d.AddChild(new TTextNode("t", false));
  EXPECT_EQ("<d>\n\t\n</d>", WriteText(d));
}

}  // namespace
