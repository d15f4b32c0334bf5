#ifndef XMLTR_XML_XML_ITEM_H_
#define XMLTR_XML_XML_ITEM_H_

#include <cstdint>
#include <list>
#include <map>
#include <string>

// The element model. Its Write operations are defined with the text form in
// xml/xml_text.cc, so this file's code links only together with that one (as
// in the library xmltr_xml).

class CXmlCopyFilter;
class CXmlItem;
class CXmlOutput;
struct TXmlSyntax;

// Attribute name to value; each name at most once, in ascending byte order of
// name, which is the order the writer emits them in.
using AttrMap = std::map<std::string, std::string>;

class CObjectBase {};

// A node of an element tree. The one node kind of this system is the element,
// CXmlItem; other kinds derive from here and answer false to IsItem().
//
// Every node is a single heap object owned by the element whose Children hold
// it, and is destroyed through the virtual destructor.
class CXmlNode : public CObjectBase {
 public:
  CXmlNode() = default;
  CXmlNode(const CXmlNode&) = delete;
  CXmlNode& operator=(const CXmlNode&) = delete;

  // The virtual operations stand in this order on purpose: the table's slot
  // order is part of the model. Add new ones to CXmlItem, after ItemFlag.
  virtual ~CXmlNode() = default;
  virtual int GetNodeType() const { return 0; }
  virtual bool IsItem() const { return false; }
  // True: the writer breaks no line around the node.
  virtual bool IsInline() const { return false; }
  virtual bool NodeFlag() const { return false; }
  // Makes target a deep copy of this node; target keeps its place in its tree.
  virtual void CopyTo(CXmlItem* target) = 0;
  // A deep copy appended to parent, or detached when parent is null.
  virtual CXmlNode* CloneInto(CXmlItem* parent, CXmlCopyFilter* filter) = 0;
  // A detached deep copy; the caller owns it.
  virtual CXmlNode* Clone() = 0;
  // Writes the node as XML text (xml/xml_text.h, defined in xml/xml_text.cc);
  // returns the sum of the counts the sink reported.
  virtual int Write(CXmlOutput& out, unsigned depth, const TXmlSyntax& syntax, int levels,
                    unsigned flags) const;
};

// The document an item may belong to. The model only reads and clears ItemRef
// and asks the document to make items when copying (CXmlItem::CloneInto).
//
// ItemRef is cleared when its item leaves the document through Detach() or
// SetDocument(), but not when the item is destroyed while still in it (Delete,
// DeleteChildren, Clear, an ancestor's destruction): a document that keeps
// ItemRef must forget it before such a call.
class CXmlDocument {
 public:
  CXmlItem* ItemRef = nullptr;

  // Makes the item that CloneInto fills; `reserved` is always 0. The document
  // may take over the entries of `attributes`; what is left there is dropped.
  virtual CXmlItem* NewItem(const std::string& name, AttrMap& attributes, int reserved,
                            CXmlItem* parent) = 0;
  // Told when CloneInto has finished a copy (the integers are 0). It may
  // replace `item`; CloneInto returns what `item` holds afterwards, and the
  // document then answers for the item it replaced.
  virtual void ItemCreated(CXmlItem*& item, int, int, int) = 0;
  virtual ~CXmlDocument() = default;
};

// Steers CopyChildren, and so CloneInto, which copies the children through it
// with the filter it was given. CopyTo copies with no filter.
class CXmlCopyFilter {
 public:
  // True: the target's children are deleted before the source's are copied in.
  virtual bool ClearTarget(CXmlItem* target, const CXmlItem* source) = 0;
  // True: `node`, a child of the source, is copied into target; false skips it
  // with its whole subtree.
  virtual bool Accept(CXmlNode* node, CXmlItem* target) = 0;

 protected:
  ~CXmlCopyFilter() = default;
};

// An element: a name, attributes and an ordered list of child nodes.
//
// An attached item (Parent set) stands once in its parent's Children, at
// ChildPos, and once in its parent's Items, at ItemPos; Index counts the
// elements before it in the parent's Items; its Document is its parent's. Items
// holds the element children of Children, in the same order, and owns nothing.
// The editing and copy operations keep all of this true. A detached item's
// ChildPos and ItemPos mean nothing. Nodes that are not elements stand only in
// Children and carry no links.
//
// What callers must see to, unchecked:
// - a node is the child of at most one item, and stands in its Children once;
// - an element is never added or moved to itself or into its own subtree;
// - an attached item is removed with Delete(), or detached first, and never
//   destroyed directly (delete, or the end of a local's scope).
// Copying into or out of an item's own branch is allowed: the source is read as
// it was before the copy began. The one exception: CopyChildren() told to clear
// an item that is its own source leaves it with no children.
class CXmlItem : public CXmlNode {
 public:
  using NodeList = std::list<CXmlNode*>;
  using ItemList = std::list<CXmlItem*>;

  CXmlItem() = default;
  // Takes over the entries of `attributes`, which is left empty.
  CXmlItem(const std::string& name, AttrMap& attributes);
  ~CXmlItem() override;

  int GetNodeType() const override { return 1; }
  bool IsItem() const override { return true; }
  bool IsInline() const override { return false; }
  bool NodeFlag() const override { return false; }
  void CopyTo(CXmlItem* target) override;
  // The copy is made by the document's NewItem() (the parent's document, or
  // this item's own when parent is null), else as a plain CXmlItem whatever
  // the class of this item.
  CXmlNode* CloneInto(CXmlItem* parent, CXmlCopyFilter* filter) override;
  // Made with CreateItem(), so a derived class copies into its own class.
  CXmlNode* Clone() override;
  int Write(CXmlOutput& out, unsigned depth, const TXmlSyntax& syntax, int levels,
            unsigned flags) const override;  // In xml/xml_text.cc.

  // Deletes the children and empties Name and Attributes; Parent, Document
  // and Index stay.
  virtual void Clear();
  virtual void DeleteChildren();
  virtual void ClearAttributes();
  // Takes the item out of its parent and destroys it with its subtree.
  // Returns the element that followed it in the parent's Items, or null.
  virtual CXmlItem* Delete();
  // A new empty item of this item's class; the caller owns it.
  virtual CXmlItem* CreateItem();
  // Appends copies of the source's children (through CloneInto).
  virtual void CopyChildren(CXmlItem* source, CXmlCopyFilter* filter);
  virtual void ItemHook() {}
  // Moves the item to the end (where >= 0) or the front (where < 0) of
  // newParent's children, or detaches it when newParent is null. False: nothing
  // was done (already there, or newParent is the item itself).
  virtual bool MoveTo(CXmlItem* newParent, int where);
  virtual bool ItemFlag() const { return false; }

  // Appends a node and takes ownership of it. An element is first taken out of
  // its other parent; one that already is a child here keeps its place.
  void AddChild(CXmlNode* node);
  // Takes the item out of its parent and its subtree out of its document.
  // The caller owns the detached item. Returns this.
  CXmlItem* Detach();
  // Puts the item and its subtree into doc (null: none) and sets Index.
  void SetDocument(CXmlDocument* doc, int32_t index);

  CXmlDocument* Document = nullptr;  // Not owned.
  CXmlItem* Parent = nullptr;        // Not owned.
  std::string Name;
  AttrMap Attributes;
  NodeList Children;  // Owning.
  ItemList Items;
  NodeList::iterator ChildPos;
  ItemList::iterator ItemPos;
  int32_t Index = 0;

 private:
  // Removes the item's entries from its parent and lowers the Index of the
  // elements after it. Parent stays set.
  void Unlink();
};

// The two empty items made at start-up and destroyed at exit, in reverse order.
extern CXmlItem XmlStaticItems[2];

#endif  // XMLTR_XML_XML_ITEM_H_
