#ifndef XMLTR_XML_XML_TEXT_H_
#define XMLTR_XML_XML_TEXT_H_

#include "xml/xml_item.h"

// Where the writer puts its text, piece by piece.
class CXmlOutput {
 public:
  // Takes `length` bytes and returns the count it wrote. A piece is never
  // retried or split: the writers add up whatever comes back.
  virtual int Put(const void* data, unsigned length) = 0;

  // Puts `text` with each byte flagged in escapeSet (256 flags) replaced by
  // its entity (EntityFor), except an ampersand that already starts one of
  // the six entities. Returns the sum of the counts Put reported.
  int PutEscaped(const char* text, unsigned length, const bool* escapeSet);

 protected:
  ~CXmlOutput() = default;
};

// One markup token: `length` bytes at `text`; no terminating NUL is relied on.
struct TXmlToken {
  const char* text;
  unsigned length;
};

// The markup the writer emits, as a table so the same tree can be written as
// plain XML or with every markup character in its entity form.
struct TXmlSyntax {
  TXmlToken Reserved;
  TXmlToken Amp;
  TXmlToken Lt;
  TXmlToken Gt;
  TXmlToken Quot;
  TXmlToken Apos;
  TXmlToken LineBreak;
  TXmlToken ValueOpen;
  TXmlToken EndTagOpen;
  TXmlToken EmptyTagClose;
  TXmlToken DeclClose;
};

extern const TXmlSyntax XmlPlainSyntax;
// Every token in its entity form: "&lt;" for "<", "=&quot;" for "=\"", ...
extern const TXmlSyntax XmlEscapedSyntax;

// Set for the bytes attribute values escape: line feed, '"', '&', '<', '>'.
extern const bool XmlEscapeSet[256];

// Writer flags, passed down the tree unchanged; other bits do nothing.
constexpr unsigned NoLineBreaks = 0x01;  // No line feeds.
constexpr unsigned NoIndent = 0x02;      // No tabs.
constexpr unsigned RawValues = 0x80;     // Attribute values unescaped.

// A break of the attribute list comes before an attribute that takes the
// line's weight (name + value + 4 per attribute) past this.
constexpr unsigned kXmlAttributeLineLimit = 200;

// "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" or "&#10;" for the bytes they
// stand for; null for every other byte.
const char* EntityFor(unsigned char byte);

// Recognises one of the six entities in the `*remaining` bytes at `text`, which
// follow an ampersand: returns the byte it stands for and sets `*remaining` to
// the length of its body ("lt;" is 3). Returns 0 and leaves `*remaining` alone
// when none is there. Exact and case-sensitive; no other references.
char DecodeEntity(const char* text, unsigned* remaining);

#endif  // XMLTR_XML_XML_TEXT_H_
