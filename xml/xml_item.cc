// The element model's editing and copying. Write, of CXmlNode and CXmlItem, is
// in xml/xml_text.cc.
#include "xml/xml_item.h"

#include <iterator>
#include <memory>
#include <utility>

CXmlItem XmlStaticItems[2];

namespace {

// True when item is root or lies below it.
bool IsWithin(const CXmlItem* item, const CXmlItem* root) {
  for (; item != nullptr; item = item->Parent) {
    if (item == root) return true;
  }
  return false;
}

}  // namespace

CXmlItem::CXmlItem(const std::string& name, AttrMap& attributes) : Name(name) {
  Attributes.swap(attributes);
  attributes.clear();
}

CXmlItem::~CXmlItem() { CXmlItem::DeleteChildren(); }

void CXmlItem::Unlink() {
  for (auto it = std::next(ItemPos); it != Parent->Items.end(); ++it) --(*it)->Index;
  Parent->Children.erase(ChildPos);
  Parent->Items.erase(ItemPos);
}

void CXmlItem::AddChild(CXmlNode* node) {
  if (!node->IsItem()) {
    Children.push_back(node);
    return;
  }
  auto* item = static_cast<CXmlItem*>(node);
  if (item->Parent == this) return;
  if (item->Parent != nullptr) item->Detach();
  Children.push_back(item);
  item->SetDocument(Document, static_cast<int32_t>(Items.size()));
  item->Parent = this;
  item->ChildPos = std::prev(Children.end());
  Items.push_back(item);
  item->ItemPos = std::prev(Items.end());
}

CXmlItem* CXmlItem::Detach() {
  if (Parent != nullptr) {
    Unlink();
    Parent = nullptr;
  }
  if (Document != nullptr) {
    Index = 0;
    if (Document->ItemRef == this) Document->ItemRef = nullptr;
    Document = nullptr;
    int32_t i = 0;
    for (CXmlItem* item : Items) item->SetDocument(nullptr, i++);
  }
  return this;
}

void CXmlItem::SetDocument(CXmlDocument* doc, int32_t index) {
  Index = index;
  if (Document != nullptr && Document->ItemRef == this) Document->ItemRef = nullptr;
  Document = doc;
  int32_t i = 0;
  for (CXmlItem* item : Items) item->SetDocument(doc, i++);
}

bool CXmlItem::MoveTo(CXmlItem* newParent, int where) {
  if (newParent == this) return false;
  if (newParent == Parent) {
    if (newParent == nullptr || where == 0) return false;
    if (where > 0 && *Parent->Items.rbegin() == this) return false;
    if (where < 0 && *Parent->Items.begin() == this) return false;
  }
  Detach();
  if (newParent == nullptr) return true;
  Parent = newParent;
  if (where >= 0) {
    SetDocument(newParent->Document, static_cast<int32_t>(newParent->Items.size()));
    ChildPos = newParent->Children.insert(newParent->Children.end(), this);
    ItemPos = newParent->Items.insert(newParent->Items.end(), this);
  } else {
    SetDocument(newParent->Document, 0);
    ChildPos = newParent->Children.insert(newParent->Children.begin(), this);
    ItemPos = newParent->Items.insert(newParent->Items.begin(), this);
    for (auto it = std::next(ItemPos); it != newParent->Items.end(); ++it) ++(*it)->Index;
  }
  return true;
}

CXmlItem* CXmlItem::Delete() {
  CXmlItem* next = nullptr;
  if (Parent != nullptr) {
    auto after = std::next(ItemPos);
    if (after != Parent->Items.end()) next = *after;
    Unlink();
  }
  delete this;
  return next;
}

void CXmlItem::DeleteChildren() {
  for (CXmlNode* node : Children) delete node;
  Children.clear();
  Items.clear();
}

void CXmlItem::ClearAttributes() { Attributes.clear(); }

void CXmlItem::Clear() {
  DeleteChildren();
  Name.clear();
  Attributes.clear();
}

CXmlItem* CXmlItem::CreateItem() { return new CXmlItem; }

CXmlNode* CXmlItem::Clone() {
  CXmlItem* copy = CreateItem();
  copy->Name = Name;
  copy->Attributes = Attributes;
  for (CXmlNode* node : Children) copy->AddChild(node->Clone());
  return copy;
}

CXmlNode* CXmlItem::CloneInto(CXmlItem* parent, CXmlCopyFilter* filter) {
  // A copy made inside its own source would be read while it grows: copy from
  // a private snapshot instead.
  if (parent != nullptr && IsWithin(parent, this)) {
    std::unique_ptr<CXmlNode> snapshot(Clone());
    return snapshot->CloneInto(parent, filter);
  }
  CXmlDocument* doc = parent != nullptr ? parent->Document : Document;
  AttrMap attributes = Attributes;
  CXmlItem* copy =
      doc != nullptr ? doc->NewItem(Name, attributes, 0, parent) : new CXmlItem(Name, attributes);
  if (parent != nullptr) {
    parent->AddChild(copy);
  } else if (doc != nullptr) {
    copy->SetDocument(doc, copy->Index);
  }
  copy->CopyChildren(this, filter);
  if (doc != nullptr) doc->ItemCreated(copy, 0, 0, 0);
  return copy;
}

void CXmlItem::CopyChildren(CXmlItem* source, CXmlCopyFilter* filter) {
  bool clear = filter != nullptr && filter->ClearTarget(this, source);
  if (clear && source == this) {
    // Cleared first, the item has no children left to copy.
    DeleteChildren();
    return;
  }
  // Copying into the source's own subtree would read copies as they are made,
  // and clearing a target that holds the source would destroy it: in both
  // cases read from a snapshot of the source taken first.
  std::unique_ptr<CXmlNode> snapshot;
  if (IsWithin(this, source) || (clear && IsWithin(source, this))) {
    snapshot.reset(source->Clone());
    source = static_cast<CXmlItem*>(snapshot.get());
  }
  if (clear) DeleteChildren();
  for (CXmlNode* node : source->Children) {
    if (filter == nullptr || filter->Accept(node, this)) node->CloneInto(this, filter);
  }
}

void CXmlItem::CopyTo(CXmlItem* target) {
  if (target == this) return;
  // Clearing an ancestor would destroy this item, and filling a descendant
  // would read the copy as it grows: copy from a snapshot then.
  if (IsWithin(target, this) || IsWithin(this, target)) {
    std::unique_ptr<CXmlNode> snapshot(Clone());
    snapshot->CopyTo(target);
    return;
  }
  target->Clear();
  target->Name = Name;
  target->Attributes = Attributes;
  target->CopyChildren(this, nullptr);
}
