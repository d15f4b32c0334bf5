/*
 * Checks the element model by building small trees from a compact text form, changing them and
 * comparing the text, the Index values and the links afterwards. Build and Describe are inverses,
 * so one string serves as both input and expectation, while CheckTree verifies the links that such
 * a string cannot show. The fixture owns the detached trees handed to Keep, and verifies and
 * destroys them after each test. The fixed cases come first; a random run then applies the same
 * operations to a whole forest, predicts each copy's text before making it and checks all trees
 * after each step.
 */
#include "xml/xml_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// A node that is not an element: a piece of text.
class TTextNode : public CXmlNode {
 public:
  explicit TTextNode(std::string nodeText) : text(std::move(nodeText)) {}
  // A text has no name, attributes or children to give to an element, so the target stays as it
  // was.
  void CopyTo(CXmlItem*) override {}
  // With a parent the copy belongs to that parent at once; without one the caller owns it. The
  // filter has no use here, since a text has no children to choose from.
  CXmlNode* CloneInto(CXmlItem* parent, CXmlCopyFilter*) override {
    auto* copy = new TTextNode(text);
    if (parent != nullptr) parent->AddChild(copy);
    return copy;
  }
  CXmlNode* Clone() override { return new TTextNode(text); }

  std::string text;
};

// An item class of its own, as a document or an application would derive.
class TDerivedItem : public CXmlItem {
 public:
  using CXmlItem::CXmlItem;
  // Clone makes its copy through CreateItem, so this override is what keeps the copy in the
  // derived class.
  CXmlItem* CreateItem() override { return new TDerivedItem; }
};

// True when root is the item itself or one of its ancestors. A null item is below nothing, so
// callers may pass an unset ItemRef or a null target.
bool IsBelow(const CXmlItem* item, const CXmlItem* root) {
  for (; item != nullptr; item = item->Parent) {
    if (item == root) return true;
  }
  return false;
}

// Makes its items as TDerivedItem and records what it is told.
class TTestDocument : public CXmlDocument {
 public:
  CXmlItem* NewItem(const std::string& name, AttrMap& attributes, int reserved,
                    CXmlItem* parent) override {
    ++newItemCalls;
    lastReserved = reserved;
    parents.push_back(parent);
    // The constructor takes the entries over and leaves the map empty, so a source element that
    // lent its own Attributes instead of a copy would lose them here.
    return new TDerivedItem(name, attributes);
  }
  void ItemCreated(CXmlItem*& item, int a, int b, int c) override {
    ++createdCalls;
    lastCreated = item;
    lastIntegers = {a, b, c};
    // Only a copy without a parent is replaced; one standing in a tree would leave its place there
    // when deleted. The content is copied before the old item goes, and the reference then hands
    // the new item back to CloneInto.
    if (replaceDetached && item->Parent == nullptr) {
      auto* replacement = new CXmlItem;
      item->CopyTo(replacement);
      item->Delete();
      item = replacement;
    }
  }
  // The model does not clear ItemRef when its item is destroyed in place: the
  // document forgets it before the item or a subtree holding it goes.
  void ForgetWithin(const CXmlItem* doomed) {
    // Covers the doomed item itself as well as its subtree. It must run while the tree is still
    // whole, because the test climbs the Parent links.
    if (IsBelow(ItemRef, doomed)) ItemRef = nullptr;
  }
  // For calls that destroy an item's children but keep the item: an ItemRef to the item itself
  // stays valid and is kept.
  void ForgetBelow(const CXmlItem* item) {
    if (ItemRef != item && IsBelow(ItemRef, item)) ItemRef = nullptr;
  }

  int newItemCalls = 0;
  int createdCalls = 0;
  int lastReserved = -1;
  // The parent passed to each NewItem call, in call order.
  std::vector<CXmlItem*> parents;
  CXmlItem* lastCreated = nullptr;
  std::vector<int> lastIntegers;
  bool replaceDetached = false;
};

// Refuses elements by name; clears the target when told to.
class TTestFilter : public CXmlCopyFilter {
 public:
  bool ClearTarget(CXmlItem*, const CXmlItem*) override { return clear; }
  bool Accept(CXmlNode* node, CXmlItem*) override {
    // Nodes that are not elements are always accepted. The default name "-" matches no element in
    // these tests, so an unchanged filter refuses nothing.
    return !(node->IsItem() && static_cast<CXmlItem*>(node)->Name == refuse);
  }

  bool clear = false;
  std::string refuse = "-";
};

// Builds a tree from "a[x=1;y=2](b,'text',c(d))".
CXmlNode* ParseNode(const char** text) {
  // Reads one node and moves the caller's pointer just past it, so a nested call leaves its caller
  // at the following ',' or ')'. The text must be well formed: quotes and brackets closed, and at
  // least one name=value pair between square brackets.
  const char* p = *text;
  if (*p == '\'') {
    const char* end = std::strchr(p + 1, '\'');
    auto* node = new TTextNode(std::string(p + 1, end));
    *text = end + 1;
    return node;
  }
  auto* item = new CXmlItem;
  while (*p != '\0' && std::strchr("[](),'", *p) == nullptr) item->Name += *p++;
  if (*p == '[') {
    while (*p != ']') {
      // The increment steps over '[' the first time and over ';' after that. For "[x=1;y=2]" the
      // first round stores x=1 and stops at ';', the second stores y=2 and stops at ']', which
      // ends the loop.
      const char* eq = std::strchr(++p, '=');
      const char* end = eq + std::strcspn(eq, ";]");
      item->Attributes[std::string(p, eq)] = std::string(eq + 1, end);
      p = end;
    }
    ++p;
  }
  if (*p == '(') {
    do {
      ++p;
      // Each round skips '(' or ',' and then reads one child. AddChild takes ownership, so
      // deleting the top item frees the whole tree.
      item->AddChild(ParseNode(&p));
    } while (*p == ',');
    ++p;  // ')'
  }
  *text = p;
  return item;
}

// The cast holds only for text that starts with an element, not with a quote. The caller owns the
// result.
CXmlItem* Build(const char* text) { return static_cast<CXmlItem*>(ParseNode(&text)); }

// "a[x=1;y=2]": the name and attributes.
std::string Head(const CXmlItem* item) {
  std::string s = item->Name;
  if (!item->Attributes.empty()) {
    s += "[";
    for (const auto& a : item->Attributes) s += a.first + "=" + a.second + ";";
    // Every pair was written with a ';' behind it, so the last one is overwritten: "[x=1;y=2;"
    // becomes "[x=1;y=2]".
    s.back() = ']';
  }
  return s;
}

// The inverse of Build, leaving out elements named `refuse` below the top.
std::string Describe(const CXmlNode* node, const std::string& refuse = "-") {
  // Text nodes are the only other node kind in these tests, which is what makes this cast valid.
  if (!node->IsItem()) return "'" + static_cast<const TTextNode*>(node)->text + "'";
  auto* item = static_cast<const CXmlItem*>(node);
  std::string s = Head(item);
  std::string children;
  for (const CXmlNode* child : item->Children) {
    // Skips the refused element with its subtree, as the copy filter does. The top element is
    // never compared with the name, because a filter is asked about children only.
    if (child->IsItem() && static_cast<const CXmlItem*>(child)->Name == refuse) continue;
    children += Describe(child, refuse) + ",";
  }
  // Drops the comma after the last child. A nameless child still shows through its comma: x
  // followed by an empty element gives "(x,)".
  if (!children.empty()) s += "(" + children.substr(0, children.size() - 1) + ")";
  return s;
}

// "b:0 c:1": the element children with their Index.
std::string Indexes(const CXmlItem* parent) {
  std::string s;
  for (const CXmlItem* item : parent->Items) {
    s += (s.empty() ? "" : " ") + item->Name + ":" + std::to_string(item->Index);
  }
  return s;
}

// Counts elements only, from 0, so text between them does not shift the position. The index must
// be below the size of Items.
CXmlItem* ItemAt(CXmlItem* parent, int i) { return *std::next(parent->Items.begin(), i); }

// Everything the model promises about an item's subtree; "" when it holds.
std::string CheckTree(const CXmlItem* parent, std::set<const CXmlItem*>* seen) {
  // The set is shared by the whole walk, so an element standing in two places, or inside its own
  // subtree, is reported instead of being followed again.
  if (!seen->insert(parent).second) return "item reached twice: " + parent->Name;
  // This iterator advances only at element children. It must name the same element as the walk
  // through Children each time, which proves that both lists agree in content and order.
  auto item = parent->Items.begin();
  int32_t index = 0;
  for (auto child = parent->Children.begin(); child != parent->Children.end(); ++child) {
    if (!(*child)->IsItem()) continue;
    auto* e = static_cast<const CXmlItem*>(*child);
    std::string where = " of " + e->Name + " under " + parent->Name;
    if (item == parent->Items.end() || *item != e) return "Items out of step" + where;
    if (e->Parent != parent) return "Parent" + where;
    if (e->ChildPos != child) return "ChildPos" + where;
    if (e->ItemPos != item) return "ItemPos" + where;
    if (e->Index != index) return "Index" + where;
    if (e->Document != parent->Document) return "Document" + where;
    std::string below = CheckTree(e, seen);
    if (!below.empty()) return below;
    ++item;
    ++index;
  }
  // Entries left over here have no counterpart in Children.
  if (item != parent->Items.end())
    return "Items holds more than the elements under " + parent->Name;
  return "";
}

std::string CheckRoot(const CXmlItem* root) {
  std::set<const CXmlItem*> seen;
  return root->Parent != nullptr ? "root has a parent" : CheckTree(root, &seen);
}

// Owns detached test trees.
struct XmlItemTest : testing::Test {
  void TearDown() override {
    for (CXmlItem* root : roots) {
      // The links are checked before the tree is destroyed, so each test that keeps a tree also
      // checks its structure without asking for it.
      EXPECT_EQ("", CheckRoot(root));
      root->Delete();
    }
  }
  // The root must be detached and must stay so until the test ends: attached later, it would fail
  // the check and be deleted twice, once here and once by its parent.
  CXmlItem* Keep(CXmlItem* root) {
    roots.push_back(root);
    return root;
  }
  CXmlItem* Tree(const char* text) { return Keep(Build(text)); }

  std::vector<CXmlItem*> roots;
  TTestDocument doc;
};

TEST_F(XmlItemTest, StaticItemsAreEmpty) {
  for (const CXmlItem& item : XmlStaticItems) {
    EXPECT_EQ("", item.Name);
    EXPECT_TRUE(item.Attributes.empty() && item.Children.empty() && item.Items.empty());
    EXPECT_EQ(nullptr, item.Parent);
    EXPECT_EQ(nullptr, item.Document);
    EXPECT_EQ(0, item.Index);
  }
}

TEST_F(XmlItemTest, NodeKinds) {
  CXmlItem item;
  TTextNode text("t");
  EXPECT_EQ(1, item.GetNodeType());
  EXPECT_TRUE(item.IsItem());
  EXPECT_FALSE(item.IsInline() || item.NodeFlag() || item.ItemFlag());
  EXPECT_EQ(0, text.GetNodeType());
  EXPECT_FALSE(text.IsItem() || text.IsInline() || text.NodeFlag());
}

TEST_F(XmlItemTest, ConstructorTakesOverAttributes) {
  AttrMap attributes = {{"b", "2"}, {"a", "1"}};
  CXmlItem item("e", attributes);
  EXPECT_TRUE(attributes.empty());
  // The attributes were given as b, a but come out as a, b, since the map sorts them by name.
  EXPECT_EQ("e[a=1;b=2]", Describe(&item));
  EXPECT_EQ(0, item.Index);
}

TEST_F(XmlItemTest, AddChildOfOwnChildKeepsItsPlace) {
  CXmlItem* a = Tree("a(b,c,d)");
  // Were b appended again, the order would become c, d, b, or b would stand in the lists twice.
  a->AddChild(ItemAt(a, 0));
  EXPECT_EQ("a(b,c,d)", Describe(a));
  EXPECT_EQ("b:0 c:1 d:2", Indexes(a));
}

TEST_F(XmlItemTest, AddChildTakesTheItemFromItsOtherParent) {
  CXmlItem* a = Tree("a(b,c,d)");
  CXmlItem* e = Tree("e(f)");
  e->AddChild(ItemAt(a, 1));
  EXPECT_EQ("a(b,d)", Describe(a));
  // Taking c out closes the gap: d falls from 2 to 1. In its new parent c comes after f and gets
  // 1.
  EXPECT_EQ("b:0 d:1", Indexes(a));
  EXPECT_EQ("e(f,c)", Describe(e));
  EXPECT_EQ("f:0 c:1", Indexes(e));
}

TEST_F(XmlItemTest, AddChildOfTextLengthensChildrenOnly) {
  CXmlItem* a = Tree("a(b,c)");
  a->AddChild(new TTextNode("t"));
  EXPECT_EQ("a(b,c,'t')", Describe(a));
  EXPECT_EQ(2u, a->Items.size());
  EXPECT_EQ("b:0 c:1", Indexes(a));
}

TEST_F(XmlItemTest, AddChildGivesTheParentsDocumentToTheSubtree) {
  CXmlItem* a = Tree("a");
  a->SetDocument(&doc, 0);
  CXmlItem* b = Build("b(c(d))");
  a->AddChild(b);
  // d lies two levels below the added element, so this shows that the document reaches the whole
  // subtree and not just its top.
  EXPECT_EQ(&doc, ItemAt(ItemAt(b, 0), 0)->Document);
}

TEST_F(XmlItemTest, MoveTo) {
  // `mover` is an element of p('s',x,'t',y,z); the target is p, q('u',w), none
  // ("") or the mover itself ("self"). Both parents start with text.
  static const struct {
    const char* mover;
    const char* target;
    int where;
    bool result;
    const char* p;
    const char* pIndexes;
    const char* q;
  } kCases[] = {
      // Already where it is asked to go: nothing happens. The first element
      // is at the front even behind text.
      {"z", "p", 0, false, "p('s',x,'t',y,z)", "x:0 y:1 z:2", "q('u',w)"},
      {"z", "p", 1, false, "p('s',x,'t',y,z)", "x:0 y:1 z:2", "q('u',w)"},
      {"x", "p", -1, false, "p('s',x,'t',y,z)", "x:0 y:1 z:2", "q('u',w)"},
      {"x", "self", 1, false, "p('s',x,'t',y,z)", "x:0 y:1 z:2", "q('u',w)"},
      // Within the parent: the front is before every node, text included.
      {"z", "p", -1, true, "p(z,'s',x,'t',y)", "z:0 x:1 y:2", "q('u',w)"},
      {"x", "p", 5, true, "p('s','t',y,z,x)", "y:0 z:1 x:2", "q('u',w)"},
      // To another parent: where 0 appends; the front is before its text.
      {"y", "q", 0, true, "p('s',x,'t',z)", "x:0 z:1", "q('u',w,y)"},
      {"y", "q", -3, true, "p('s',x,'t',z)", "x:0 z:1", "q(y,'u',w)"},
      // To none: detached.
      {"y", "", 0, true, "p('s',x,'t',z)", "x:0 z:1", "q('u',w)"},
  };
  // Each case starts from fresh trees, because a move changes both parents.
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.mover) + " to " + c.target + " " + std::to_string(c.where));
    CXmlItem* p = Build("p('s',x,'t',y,z)");
    CXmlItem* q = Build("q('u',w)");
    p->SetDocument(&doc, 0);
    CXmlItem* mover = nullptr;
    for (CXmlItem* item : p->Items) {
      if (item->Name == c.mover) mover = item;
    }
    std::string target = c.target;
    CXmlItem* to = target == "p" ? p : target == "q" ? q : target == "self" ? mover : nullptr;
    EXPECT_EQ(c.result, mover->MoveTo(to, c.where));
    EXPECT_EQ(c.p, Describe(p));
    EXPECT_EQ(c.pIndexes, Indexes(p));
    EXPECT_EQ(c.q, Describe(q));
    // Only p is in a document. The item therefore keeps doc when it stays in p, also when told to
    // move to itself, and has none after moving to q or being detached.
    EXPECT_EQ(to == q ? nullptr : to == nullptr ? nullptr : &doc, mover->Document);
    EXPECT_EQ("", CheckRoot(p));
    EXPECT_EQ("", CheckRoot(q));
    // A detached item is owned by neither p nor q and has to be destroyed by itself.
    if (mover->Parent == nullptr) mover->Delete();
    p->Delete();
    q->Delete();
  }
}

TEST_F(XmlItemTest, MoveToNoneOfADetachedItemIsFalse) {
  CXmlItem* a = Tree("a");
  // A detached item already is where a null target would put it, so nothing is done and the answer
  // is false.
  EXPECT_FALSE(a->MoveTo(nullptr, 1));
  EXPECT_FALSE(a->MoveTo(a, 1));
}

TEST_F(XmlItemTest, DeleteReturnsTheFollowingElement) {
  CXmlItem* a = Tree("a(b,c,'t',d)");
  // d is the last element, so nothing follows it. The pointers to c and b are fetched before b is
  // destroyed, to compare the result with c.
  EXPECT_EQ(nullptr, ItemAt(a, 2)->Delete());
  CXmlItem* c = ItemAt(a, 1);
  CXmlItem* b = ItemAt(a, 0);
  EXPECT_EQ(c, b->Delete());
  EXPECT_EQ(0, c->Index);
  EXPECT_EQ("a(c,'t')", Describe(a));
  // Delete on a detached root destroys the whole tree and returns null, so this one is not given
  // to Keep.
  EXPECT_EQ(nullptr, Build("e(f)")->Delete());
}

TEST_F(XmlItemTest, DetachTakesTheSubtreeOutOfItsDocument) {
  CXmlItem* a = Tree("a(x,b(c(d)))");
  a->SetDocument(&doc, 0);
  CXmlItem* b = ItemAt(a, 1);
  CXmlItem* d = ItemAt(ItemAt(b, 0), 0);
  // ItemRef points two levels below the detached item, so clearing it takes a walk through the
  // subtree. The second half of the test covers the detached item itself.
  doc.ItemRef = d;
  EXPECT_EQ(b, b->Detach());
  Keep(b);
  EXPECT_EQ(nullptr, doc.ItemRef);
  EXPECT_EQ(nullptr, b->Parent);
  EXPECT_EQ(0, b->Index);
  EXPECT_EQ(nullptr, b->Document);
  EXPECT_EQ(nullptr, d->Document);
  EXPECT_EQ("a(x)", Describe(a));
  doc.ItemRef = ItemAt(a, 0);
  Keep(ItemAt(a, 0)->Detach());
  EXPECT_EQ(nullptr, doc.ItemRef);
}

TEST_F(XmlItemTest, DetachWithoutDocumentKeepsIndex) {
  CXmlItem* a = Tree("a(x,b)");
  CXmlItem* b = Keep(ItemAt(a, 1)->Detach());
  // Without a document to leave, Index keeps its last value, here 1; in the test above it went
  // from 1 to 0.
  EXPECT_EQ(1, b->Index);
}

TEST_F(XmlItemTest, SetDocumentClearsItemRefEvenForTheSameDocument) {
  CXmlItem* a = Tree("a(b,c)");
  a->SetDocument(&doc, 7);
  doc.ItemRef = ItemAt(a, 1);
  // The item behind ItemRef stays in the same document, yet the reference is dropped. The given
  // index goes to the top item only; the children keep 0 and 1.
  a->SetDocument(&doc, 3);
  EXPECT_EQ(nullptr, doc.ItemRef);
  EXPECT_EQ(3, a->Index);
  EXPECT_EQ("b:0 c:1", Indexes(a));
}

TEST_F(XmlItemTest, CloneMakesAnEqualDetachedTreeOfTheSameClass) {
  CXmlItem* a = Tree("a(b[k=v](c,'t'),d)");
  a->SetDocument(&doc, 0);
  auto* source = new TDerivedItem;
  // The derived item stands inside a plain tree, so the test shows that the class is kept for
  // nested elements and not only for the top of the copy.
  ItemAt(a, 0)->AddChild(source);
  source->Name = "s";
  CXmlItem* b = ItemAt(a, 0);
  auto* copy = static_cast<CXmlItem*>(b->Clone());
  Keep(copy);
  EXPECT_EQ("b[k=v](c,'t',s)", Describe(copy));
  EXPECT_EQ("b[k=v](c,'t',s)", Describe(b));
  EXPECT_EQ(nullptr, copy->Parent);
  EXPECT_EQ(nullptr, copy->Document);
  // Position 1 is s, because the text 't' is not counted. The reference lets typeid report the
  // class of the actual object.
  const CXmlItem& copied = *ItemAt(copy, 1);
  EXPECT_EQ(typeid(TDerivedItem), typeid(copied));
}

TEST_F(XmlItemTest, CopyToReplacesTheTargetInPlace) {
  CXmlItem* a = Tree("a(x,t[old=1](u))");
  a->SetDocument(&doc, 0);
  CXmlItem* source = Tree("s[k=v](b[m=n](c))");
  CXmlItem* target = ItemAt(a, 1);
  source->CopyTo(target);
  EXPECT_EQ("a(x,s[k=v](b[m=n](c)))", Describe(a));
  EXPECT_EQ("s[k=v](b[m=n](c))", Describe(source));
  // Name, attributes and children come from the source, while the target's parent, document and
  // Index 1 stay.
  EXPECT_EQ(a, target->Parent);
  EXPECT_EQ(&doc, target->Document);
  EXPECT_EQ(1, target->Index);
  // Copying an item to itself must not empty it first.
  source->CopyTo(source);
  EXPECT_EQ("s[k=v](b[m=n](c))", Describe(source));
}

TEST_F(XmlItemTest, CopyChildrenAppendsOrClearsAndFilters) {
  CXmlItem* source = Tree("s(a[k=v](x),r(y),'t',b(r,c))");
  CXmlItem* target = Tree("t(old)");
  target->CopyChildren(source, nullptr);
  EXPECT_EQ("t(old,a[k=v](x),r(y),'t',b(r,c))", Describe(target));
  TTestFilter filter;
  filter.clear = true;
  filter.refuse = "r";
  target->CopyChildren(source, &filter);
  // Clearing removes old and the nodes of the first copy. The filter also reaches nested levels:
  // the r inside b is gone, and y went with the r that held it.
  EXPECT_EQ("t(a[k=v](x),'t',b(c))", Describe(target));
  EXPECT_EQ("s(a[k=v](x),r(y),'t',b(r,c))", Describe(source));
}

TEST_F(XmlItemTest, ClearKeepsPlaceAndDocument) {
  CXmlItem* a = Tree("a(x,b[k=v](c))");
  a->SetDocument(&doc, 0);
  CXmlItem* b = ItemAt(a, 1);
  b->Clear();
  // The empty name leaves nothing between the comma and the bracket, but the element is still
  // there.
  EXPECT_EQ("a(x,)", Describe(a));
  EXPECT_EQ(a, b->Parent);
  EXPECT_EQ(&doc, b->Document);
  EXPECT_EQ(1, b->Index);
  a->ClearAttributes();
  // Clear emptied the name too, so it is set again; the last comparison then shows that
  // ClearAttributes leaves the name alone.
  b->Name = "b";
  b->Attributes["k"] = "v";
  b->ClearAttributes();
  EXPECT_EQ("a(x,b)", Describe(a));
}

TEST_F(XmlItemTest, CloneIntoWithoutParentOrDocumentMakesAPlainItem) {
  TDerivedItem source;
  source.Name = "d";
  source.Attributes["k"] = "v";
  source.AddChild(Build("c"));
  CXmlNode* copy = source.CloneInto(nullptr, nullptr);
  Keep(static_cast<CXmlItem*>(copy));
  // With neither a parent nor a document, the derived class of the source is lost in the copy,
  // unlike with Clone.
  EXPECT_EQ(typeid(CXmlItem), typeid(*copy));
  EXPECT_EQ("d[k=v](c)", Describe(copy));
  EXPECT_EQ("d[k=v](c)", Describe(&source));
}

TEST_F(XmlItemTest, CloneIntoMakesItemsThroughTheDocument) {
  CXmlItem* parent = Tree("p(x)");
  parent->SetDocument(&doc, 0);
  CXmlItem* source = Tree("s[k=v](a,'t',b[m=n](c))");
  auto* copy = static_cast<CXmlItem*>(source->CloneInto(parent, nullptr));
  EXPECT_EQ("p(x,s[k=v](a,'t',b[m=n](c)))", Describe(parent));
  EXPECT_EQ("s[k=v](a,'t',b[m=n](c))", Describe(source));  // The document took a copy.
  EXPECT_EQ(typeid(TDerivedItem), typeid(*copy));
  // The elements s, a, b and c each go through the document once; the text 't' clones itself
  // without asking it.
  EXPECT_EQ(4, doc.newItemCalls);
  EXPECT_EQ(4, doc.createdCalls);
  EXPECT_EQ(0, doc.lastReserved);
  EXPECT_EQ(parent, doc.parents[0]);  // Each copy is made for its future parent.
  EXPECT_EQ(copy, doc.parents[1]);
  EXPECT_EQ(copy, doc.lastCreated);  // Told last, once its children are in.
  EXPECT_EQ((std::vector<int>{0, 0, 0}), doc.lastIntegers);
  EXPECT_EQ(1, copy->Index);
  EXPECT_EQ(&doc, ItemAt(ItemAt(copy, 1), 0)->Document);
}

TEST_F(XmlItemTest, CloneIntoWithoutParentUsesTheItemsDocument) {
  CXmlItem* source = Tree("s(a)");
  source->SetDocument(&doc, 4);
  auto* copy = Keep(static_cast<CXmlItem*>(source->CloneInto(nullptr, nullptr)));
  EXPECT_EQ(typeid(TDerivedItem), typeid(*copy));
  EXPECT_EQ(nullptr, copy->Parent);
  EXPECT_EQ(&doc, copy->Document);
  EXPECT_EQ(&doc, ItemAt(copy, 0)->Document);

  doc.replaceDetached = true;
  copy = Keep(static_cast<CXmlItem*>(source->CloneInto(nullptr, nullptr)));
  // Each of the two copies has two elements, s and a, which makes four calls in all.
  EXPECT_EQ(4, doc.createdCalls);
  // The document replaced the detached copy by a plain one of its own.
  EXPECT_EQ(typeid(CXmlItem), typeid(*copy));
  EXPECT_EQ("s(a)", Describe(copy));
}

// Copies whose target lies on the source's own branch read the source as it
// was before the copy began.
TEST_F(XmlItemTest, CopiesWithinTheSourcesOwnBranch) {
  CXmlItem* a = Tree("a(b(c),'t')");
  a->CloneInto(a, nullptr);
  EXPECT_EQ("a(b(c),'t',a(b(c),'t'))", Describe(a));

  CXmlItem* e = Tree("e(f(g))");
  // The target g lies two levels below the source. The inserted copy shows e(f(g)) as it was,
  // without the copy itself, which would otherwise grow without end.
  e->CloneInto(ItemAt(ItemAt(e, 0), 0), nullptr);
  EXPECT_EQ("e(f(g(e(f(g)))))", Describe(e));

  CXmlItem* h = Tree("h(i(j),k)");
  // Replacing the content of h destroys its child i, the source, so i must be read in full before
  // that.
  ItemAt(h, 0)->CopyTo(h);  // The target holds the source.
  EXPECT_EQ("i(j)", Describe(h));
  // h is now i(j). Its child j turns into a copy of i(j), giving i(i(j)).
  h->CopyTo(ItemAt(h, 0));  // The source holds the target.
  EXPECT_EQ("i(i(j))", Describe(h));

  CXmlItem* m = Tree("m(n,o(p))");
  m->CopyChildren(m, nullptr);
  EXPECT_EQ("m(n,o(p),n,o(p))", Describe(m));
  TTestFilter clear;
  clear.clear = true;
  m->CopyChildren(ItemAt(m, 1), &clear);  // Clearing m destroys the source.
  EXPECT_EQ("m(p)", Describe(m));
  // m holds only p at this point, so p receives a copy of itself as it was, without children.
  ItemAt(m, 0)->CopyChildren(m, nullptr);
  EXPECT_EQ("m(p(p))", Describe(m));
  // An item cleared as its own source has no children left to copy.
  CXmlItem* s = Tree("s(t(u),'v')");
  s->CopyChildren(s, &clear);
  EXPECT_EQ("s", Describe(s));
}

// A forest of detached trees changed by random allowed operations, with the
// invariants checked after every step.
class RandomForest {
 public:
  explicit RandomForest(uint32_t seed) : rng_(seed) {}
  // The documents are members and outlive this body, so no tree is destroyed after the document it
  // points to.
  ~RandomForest() {
    for (CXmlItem* root : roots_) root->Delete();
  }

  std::vector<CXmlItem*> AllItems() const {
    std::vector<CXmlItem*> all;
    for (CXmlItem* root : roots_) Collect(root, &all);
    return all;
  }

  // One operation; returns what it did, for the failure message.
  std::string Step() {
    std::vector<CXmlItem*> all = AllItems();
    // Happens at the start and again whenever the last tree has been deleted.
    if (all.empty()) {
      roots_.push_back(NewItem());
      return "";
    }
    // Both picks are independent: x and y may be the same item, lie in one branch or belong to
    // different trees.
    CXmlItem* x = all[Pick(all.size())];
    CXmlItem* y = all[Pick(all.size())];
    TTestFilter filter;
    filter.clear = Pick(2) == 0;
    filter.refuse = "n" + std::to_string(Pick(4));
    TTestFilter* maybeFilter = Pick(2) == 0 ? &filter : nullptr;
    bool grow = all.size() < 150;
    unsigned op = Pick(16);
    // From 150 items on, operations 0 to 7 are mapped to 8 to 15, which add no nodes; 3 becomes
    // 11, for example. A single copy begun below the limit may still pass it.
    if (!grow && op < 8) op += 8;
    // Written before the operation, which may change or destroy both items.
    std::string what = std::to_string(op) + " " + Describe(x) + " / " + Describe(y);
    switch (op) {
      case 0:
      case 1:
        x->AddChild(NewItem());
        break;
      case 2:
        x->AddChild(new TTextNode("t"));
        break;
      case 3: {  // CloneInto a parent anywhere, even below the source.
        // Taken before the copy, because x may lie below y and the insertion would then change y.
        // The filter's clearing has no effect here, as each fresh copy is still empty.
        std::string expected = Describe(y, maybeFilter != nullptr ? filter.refuse : "-");
        bool detached = Pick(3) == 0;
        auto* copy = static_cast<CXmlItem*>(y->CloneInto(detached ? nullptr : x, maybeFilter));
        if (detached) roots_.push_back(copy);
        if (Describe(copy) != expected) return what + ": CloneInto gave " + Describe(copy);
        break;
      }
      case 4: {
        std::string expected = Describe(y);
        roots_.push_back(static_cast<CXmlItem*>(y->Clone()));
        if (Describe(roots_.back()) != expected) return what + ": Clone differs";
        break;
      }
      case 5: {  // CopyTo any target, an ancestor or descendant included.
        std::string expected = Describe(y);
        // The old children of x are destroyed, but x itself stays and may remain the ItemRef.
        ForgetBelow(x);
        y->CopyTo(x);
        if (Describe(x) != expected) return what + ": CopyTo gave " + Describe(x);
        break;
      }
      case 6: {
        std::string kept;
        bool clears = maybeFilter != nullptr && filter.clear;
        if (!clears) {
          for (CXmlNode* child : x->Children) kept += Describe(child) + ",";
        }
        // Cleared as its own source, x has nothing left to copy.
        for (CXmlNode* child : (clears && x == y) ? CXmlItem::NodeList() : y->Children) {
          // The direct children are tested here, deeper ones inside Describe. The expected text is
          // thus the kept children of x followed by the accepted ones of y.
          if (!(maybeFilter != nullptr && child->IsItem() &&
                static_cast<CXmlItem*>(child)->Name == filter.refuse)) {
            kept += Describe(child, maybeFilter != nullptr ? filter.refuse : "-") + ",";
          }
        }
        std::string expected = Head(x);
        if (!kept.empty()) expected += "(" + kept.substr(0, kept.size() - 1) + ")";
        if (clears) ForgetBelow(x);
        x->CopyChildren(y, maybeFilter);
        if (Describe(x) != expected) return what + ": CopyChildren gave " + Describe(x);
        break;
      }
      case 7:
        if (Pick(2) == 0)
          x->Attributes["k" + std::to_string(Pick(3))] = "v";
        else
          x->ClearAttributes();
        break;
      case 8:
      case 9:
        // Rules out x being y or lying in its subtree, which AddChild does not check and which
        // would close a cycle.
        if (!IsBelow(x, y)) x->AddChild(y);
        break;
      case 10:
      case 11: {  // MoveTo the front or the end, of another parent or none.
        CXmlItem* to = Pick(4) == 0 ? nullptr : x;
        // Moving into the item's own subtree is forbidden and skipped. Moving to the item itself
        // is let through, because MoveTo must refuse it.
        if (IsBelow(to, y) && to != y) break;
        // Gives -1, 0 or 1, so both the front and the end are asked for.
        bool moved = y->MoveTo(to, static_cast<int>(Pick(3)) - 1);
        // For an item that already was a root MoveTo answers false, so it does not enter the list
        // twice.
        if (moved && to == nullptr) roots_.push_back(y);
        if (to == y && moved) return what + ": MoveTo to itself moved";
        break;
      }
      case 12:
        // A root is already in the list and is not added again, but Detach still takes it out of
        // its document.
        if (y->Parent != nullptr)
          roots_.push_back(y->Detach());
        else
          y->Detach();
        break;
      case 13: {
        CXmlItem* next = nullptr;
        // ItemPos has a meaning only while the item is attached, and the last element is excluded
        // because the position after it holds no element.
        if (y->Parent != nullptr && y != y->Parent->Items.back()) next = *std::next(y->ItemPos);
        // The documents and the root list must let go of y before it is destroyed; for an attached
        // y the erase finds nothing.
        ForgetWithin(y);
        roots_.erase(std::remove(roots_.begin(), roots_.end(), y), roots_.end());
        if (y->Delete() != next) return what + ": Delete returned the wrong element";
        break;
      }
      case 14:
        ForgetBelow(x);
        if (Pick(2) == 0)
          x->Clear();
        else
          x->DeleteChildren();
        if (!x->Children.empty() || !x->Items.empty()) return what + ": children left";
        break;
      case 15:  // Put a whole tree into a document, or point ItemRef at an item.
        if (x->Document != nullptr && Pick(2) == 0) {
          x->Document->ItemRef = x;
        } else {
          // The document is set from the root down, since a subtree given another document than
          // its parent would break the rule that both are equal. The root's own Index may be any
          // number, and CheckTree does not look at it.
          CXmlItem* root = x;
          while (root->Parent != nullptr) root = root->Parent;
          CXmlDocument* docs[] = {&doc_, &other_, nullptr};
          root->SetDocument(docs[Pick(3)], static_cast<int32_t>(Pick(5)));
        }
        break;
    }
    // Roots that were attached since leave the list.
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(),
                                [](CXmlItem* root) { return root->Parent != nullptr; }),
                 roots_.end());
    return Check(what);
  }

 private:
  static void Collect(CXmlItem* item, std::vector<CXmlItem*>* all) {
    all->push_back(item);
    for (CXmlItem* child : item->Items) Collect(child, all);
  }

  std::string Check(const std::string& what) const {
    // One set for all roots, so an item standing in two trees is found as well.
    std::set<const CXmlItem*> seen;
    for (const CXmlItem* root : roots_) {
      std::string fault = root->Parent != nullptr ? "root has a parent" : CheckTree(root, &seen);
      if (!fault.empty()) return what + ": " + fault;
    }
    for (const TTestDocument* d : {&doc_, &other_}) {
      // Membership is tested first: an ItemRef to a destroyed item is then reported by its address
      // alone and not read.
      if (d->ItemRef != nullptr && (seen.count(d->ItemRef) == 0 || d->ItemRef->Document != d)) {
        return what + ": ItemRef designates an item outside its document" +
               (seen.count(d->ItemRef) == 0 ? " (not in the forest)" : " (other document)") +
               (d == &doc_ ? " doc" : " other");
      }
    }
    return "";
  }

  void ForgetBelow(const CXmlItem* item) {
    doc_.ForgetBelow(item);
    other_.ForgetBelow(item);
  }
  void ForgetWithin(const CXmlItem* item) {
    doc_.ForgetWithin(item);
    other_.ForgetWithin(item);
  }

  CXmlItem* NewItem() {
    CXmlItem* item = new CXmlItem;
    // Four names among many items make repeated names common, so the filter's refused name often
    // matches something.
    item->Name = "n" + std::to_string(Pick(4));
    return item;
  }

  // Plain modulo of the engine's output, the same on every platform.
  unsigned Pick(size_t n) { return static_cast<unsigned>(rng_() % n); }

  std::mt19937 rng_;
  std::vector<CXmlItem*> roots_;
  TTestDocument doc_;
  TTestDocument other_;
};

TEST(XmlItemRandomTest, InvariantsHoldAfterEveryStep) {
  for (uint32_t seed : {1u, 2u, 3u, 20260101u}) {
    SCOPED_TRACE(seed);
    RandomForest forest(seed);
    for (int step = 0; step < 3000; ++step) {
      std::string fault = forest.Step();
      // Stops the whole test at the first fault, since later steps would work on a damaged tree.
      // The seed and step in the message are enough to repeat the run.
      ASSERT_EQ("", fault) << "step " << step;
    }
  }
}

}  // namespace
