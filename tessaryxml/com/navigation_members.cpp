// The members that find, create, count and walk nodes. Those without the suffix "2" answer
// the node they find as a new object and leave this one where it is; those with it (and
// GetRoot2) move this object and answer through a long "found" flag. Every member that
// returns an object clears the caller's pointer first, so "nothing found" is always null.

#include "tessaryxml/com/com_strings.h"
#include "tessaryxml/com/tessary_xml.h"

namespace tessaryxml {
namespace {

constexpr const char* kParameterIsNull = "Parameter is NULL";
constexpr const char* kNoChildAtIndex = "No child at this index";
// Reported when a node was found or made but wrapNode gave no object for it, which a client could
// otherwise not tell from "nothing found".
constexpr const char* kCannotCreateObject = "Failed to create TessaryXml COM object";

} // namespace

// Target maps the current node to the one to move to, or to null for "stay". A null result is a
// success: the object keeps its node and found stays 0. The frame is Quiet, so a successful move
// leaves the log of earlier calls untouched.
template <class Target>
HRESULT CTessaryXml::moveMember(const char* name, LONG* found, Target target) {
  MemberFrame f = frame(FrameKind::Quiet, name);
  if (found) *found = 0;
  return f.run([&] {
    TreeNode* node = target(current_);
    if (node) {
      // Moves before the flag is set: if moveTo throws, the caller still reads 0.
      moveTo(node);
      if (found) *found = 1;
    }
    return f.succeed();
  });
}

// Target may answer null, for instance for a node without a next sibling; wrapNode takes that null
// and the caller gets S_OK with a null pointer. An object that could not be made looks the same
// here, unlike in searchMember. The text in unexpected is used only when an exception is caught.
template <class Target>
HRESULT CTessaryXml::neighbourMember(const char* name, ITessaryXml** out, Target target,
                                     const char* unexpected) {
  MemberFrame f = frame(FrameKind::Quiet, name);
  if (!out) return f.fail(kParameterIsNull);
  *out = nullptr;
  return f.run(
      [&] {
        *out = wrapNode(target(current_));
        return f.succeed();
      },
      unexpected);
}

// The search closure also converts the caller's strings, and it is called inside run, so running
// out of memory during a conversion is logged and reported like a failure of the search itself.
// The frame clears the log at entry, even when the search then succeeds.
template <class Search>
HRESULT CTessaryXml::searchMember(const char* name, ITessaryXml** node, Search search) {
  MemberFrame f = frame(FrameKind::Logged, name);
  if (!node) return f.fail(kParameterIsNull);
  *node = nullptr;
  return f.run([&] {
    TreeNode* found = search();
    if (!found) return f.succeed();
    *node = wrapNode(found);
    if (!*node) return f.fail(kCannotCreateObject);
    return f.succeed();
  });
}

HRESULT CTessaryXml::GetChild(LONG index, ITessaryXml** child) {
  MemberFrame f = frame(FrameKind::Quiet, "GetChild");
  if (!child) return f.fail(kParameterIsNull);
  *child = nullptr;
  return f.run([&] {
    TreeNode* node = current_->childAt(index);
    // The index goes into the log as a data item, so the error text can show which position was
    // asked for.
    if (!node) return f.fail(kNoChildAtIndex, {{"index", index}});
    *child = wrapNode(node);
    return f.succeed();
  });
}

HRESULT CTessaryXml::GetChild2(LONG index, LONG* found) {
  return moveMember("GetChild2", found, [index](TreeNode* n) { return n->childAt(index); });
}

HRESULT CTessaryXml::GetRoot(ITessaryXml** root) {
  return neighbourMember(
      "GetRoot", root, [](TreeNode* n) { return n->root(); }, "Unexpected Error.");
}

HRESULT CTessaryXml::GetRoot2() {
  MemberFrame f = frame(FrameKind::Quiet, "GetRoot2");
  return f.run(
      [&] {
        TreeNode* root = current_->root();
        // Without a found flag, S_OK with no move would mislead the caller, so a missing root is a
        // failure here, while GetRoot answers a null object for it.
        if (!root) return f.fail("No root");
        moveTo(root);
        return f.succeed();
      },
      "Unexpected Error.");
}

HRESULT CTessaryXml::GetParent(ITessaryXml** parent) {
  return neighbourMember("GetParent", parent, [](TreeNode* n) { return n->parent(); });
}

HRESULT CTessaryXml::GetParent2(LONG* found) {
  return moveMember("GetParent2", found, [](TreeNode* n) { return n->parent(); });
}

HRESULT CTessaryXml::FirstChild(ITessaryXml** child) {
  return neighbourMember("FirstChild", child, [](TreeNode* n) { return n->firstChild(); });
}

HRESULT CTessaryXml::FirstChild2(LONG* found) {
  return moveMember("FirstChild2", found, [](TreeNode* n) { return n->firstChild(); });
}

HRESULT CTessaryXml::LastChild(ITessaryXml** child) {
  return neighbourMember("LastChild", child, [](TreeNode* n) { return n->lastChild(); });
}

HRESULT CTessaryXml::LastChild2(LONG* found) {
  return moveMember("LastChild2", found, [](TreeNode* n) { return n->lastChild(); });
}

HRESULT CTessaryXml::NextSibling(ITessaryXml** sibling) {
  return neighbourMember("NextSibling", sibling, [](TreeNode* n) { return n->nextSibling(); });
}

HRESULT CTessaryXml::NextSibling2(LONG* found) {
  return moveMember("NextSibling2", found, [](TreeNode* n) { return n->nextSibling(); });
}

HRESULT CTessaryXml::PreviousSibling(ITessaryXml** sibling) {
  return neighbourMember("PreviousSibling", sibling,
                         [](TreeNode* n) { return n->previousSibling(); });
}

HRESULT CTessaryXml::PreviousSibling2(LONG* found) {
  return moveMember("PreviousSibling2", found, [](TreeNode* n) { return n->previousSibling(); });
}

HRESULT CTessaryXml::FindChild(BSTR Tag, ITessaryXml** child) {
  MemberFrame f = frame(FrameKind::Logged, "FindChild");
  // Cleared ahead of the parameter check, so that a null Tag also leaves the caller with a null
  // pointer instead of an old value it might release.
  if (child) *child = nullptr;
  if (!Tag || !child) return f.fail(kParameterIsNull);
  return f.run([&] {
    StringBuffer tag;
    argToTrimmedUtf8(converter(), Tag, tag);
    TreeNode* node = current_->firstChildWithTag(tag.getString());
    if (!node) return f.succeed();
    *child = wrapNode(node);
    // With this check, S_OK and a null child can only mean that no child has the tag.
    if (!*child) return f.fail(kCannotCreateObject);
    return f.succeed();
  });
}

// Only Tag is required: with a null found the object still moves, but the caller cannot learn from
// this call whether it did. No match is S_OK and leaves the object on its node.
HRESULT CTessaryXml::FindChild2(BSTR Tag, LONG* found) {
  MemberFrame f = frame(FrameKind::Logged, "FindChild2");
  if (found) *found = 0;
  if (!Tag) return f.fail(kParameterIsNull);
  return f.run([&] {
    StringBuffer tag;
    argToTrimmedUtf8(converter(), Tag, tag);
    if (TreeNode* node = current_->firstChildWithTag(tag.getString())) {
      moveTo(node);
      if (found) *found = 1;
    }
    return f.succeed();
  });
}

// Finds the same child as FindChild but in a Quiet frame: success leaves the log alone, and an
// object that cannot be made gives S_OK with null instead of a failure.
HRESULT CTessaryXml::GetChildWithTag(BSTR Tag, ITessaryXml** child) {
  MemberFrame f = frame(FrameKind::Quiet, "GetChildWithTag");
  if (child) *child = nullptr;
  if (!child || !Tag) return f.fail(kParameterIsNull);
  return f.run([&] {
    StringBuffer tag;
    argToTrimmedUtf8(converter(), Tag, tag);
    *child = wrapNode(current_->firstChildWithTag(tag.getString()));
    return f.succeed();
  });
}

HRESULT CTessaryXml::GetNthChildWithTag(BSTR Tag, LONG n, ITessaryXml** child) {
  MemberFrame f = frame(FrameKind::Quiet, "GetNthChildByTag");
  if (child) *child = nullptr;
  if (!child || !Tag) return f.fail(kParameterIsNull);
  return f.run([&] {
    StringBuffer tag;
    argToTrimmedUtf8(converter(), Tag, tag);
    TreeNode* node = current_->nthChildWithTag(n, tag.getString());
    // Too few matching children is a failure, unlike the plain tag lookups, which answer S_OK with
    // null. The tag is logged as converted and trimmed, the form in which it was compared.
    if (!node) {
      return f.fail("Not enough children have that tag.",
                    {{"tag", tag.getString()}, {"n_value", n}});
    }
    *child = wrapNode(node);
    return f.succeed();
  });
}

HRESULT CTessaryXml::NumChildrenHavingTag(BSTR Tag, LONG* retval) {
  MemberFrame f = frame(FrameKind::Quiet, "NumChildrenHavingTag");
  // Set before the checks, so a failed call reads as a count of 0 and not as whatever the caller's
  // variable held.
  if (retval) *retval = 0;
  if (!Tag || !retval) return f.fail(kParameterIsNull);
  return f.run([&] {
    StringBuffer tag;
    argToTrimmedUtf8(converter(), Tag, tag);
    *retval = current_->countChildrenWithTag(tag.getString());
    return f.succeed();
  });
}

// Runs without a frame, so it neither clears the log nor sets error information. A null result
// pointer is accepted and nothing is done; if memory runs out, the caller gets E_OUTOFMEMORY and
// the null stored beforehand.
HRESULT CTessaryXml::GetChildContent(BSTR Tag, BSTR* node) {
  if (!node) return S_OK;
  *node = nullptr;
  return guardPlain([&] {
    StringBuffer tag;
    argToTrimmedUtf8(converter(), Tag, tag);
    // A child without any content answers a null string, a missing child an empty one.
    TreeNode* child = current_->firstChildWithTag(tag.getString());
    *node = child ? child->contentToBstr() : utf8ToNewBstr({});
    return S_OK;
  });
}

// Requires only the result pointer, whereas NewChild2 also rejects a null Tag or Content. The tag
// is trimmed and the content is not, so spaces around the content survive.
HRESULT CTessaryXml::NewChild(BSTR Tag, BSTR Content, ITessaryXml** child) {
  MemberFrame f = frame(FrameKind::Quiet, "NewChild");
  if (!child) return f.fail(kParameterIsNull);
  *child = nullptr;
  return f.run([&] {
    StringBuffer tag, content;
    argToTrimmedUtf8(converter(), Tag, tag);
    argToUtf8(converter(), Content, content);
    *child = newChildObject(tag, content);
    return f.succeed();
  });
}

// Hands no object back, so the caller reaches the new node by navigation. The QuietKeep frame adds
// a failure to the entries already logged, so a run of calls that build a document can gather its
// errors in one log.
HRESULT CTessaryXml::NewChild2(BSTR Tag, BSTR Content) {
  MemberFrame f = frame(FrameKind::QuietKeep, "NewChild2");
  if (!Tag || !Content) return f.fail("Null Parameter");
  return f.run([&] {
    StringBuffer tag, content;
    argToTrimmedUtf8(converter(), Tag, tag);
    argToUtf8(converter(), Content, content);
    TreeNode* node = newChildNode(current_, tag.getString());
    // Empty content is not stored at all, so the child is left as newChildNode made it.
    if (!content.isEmpty()) node->setContentBytes(content.getString(), content.getSize());
    return f.succeed();
  });
}

HRESULT CTessaryXml::FindOrAddNewChild(BSTR Tag, ITessaryXml** child) {
  MemberFrame f = frame(FrameKind::Logged, "FindOrAddNewChild");
  if (child) *child = nullptr;
  if (!Tag || !child) return f.fail(kParameterIsNull);
  return f.run([&] {
    StringBuffer tag;
    argToTrimmedUtf8(converter(), Tag, tag);
    if (TreeNode* node = current_->firstChildWithTag(tag.getString())) {
      *child = wrapNode(node);
    } else {
      *child = newChildObject(tag, StringBuffer());
    }
    // Covers both branches. In the second the new child may already be in the tree when its object
    // cannot be made, so a caller that tries again may find it by its tag.
    if (!*child) return f.fail(kCannotCreateObject);
    return f.succeed();
  });
}

HRESULT CTessaryXml::ExtractChildByIndex(LONG index, ITessaryXml** child) {
  MemberFrame f = frame(FrameKind::Quiet, "ExtractChildByIndex");
  if (!child) return f.fail(kParameterIsNull);
  *child = nullptr;
  return f.run([&] {
    TreeNode* node = current_->childAt(index);
    if (!node) return f.fail(kNoChildAtIndex, {{"index", index}});
    // Detached before it is wrapped, so the new object is made for a node that already heads its
    // own tree. From here on the former tree no longer holds the subtree, and something else has
    // to keep it or delete it.
    node->detach();
    *child = wrapNode(node);
    // A subtree that no object took would be lost for good.
    if (!*child && node->treeRefCount() == 0) node->deleteTree();
    return f.succeed();
  });
}

HRESULT CTessaryXml::RemoveFromTree() {
  return guardPlain([&] {
    // A root stays as it is; the old tree goes once no object stands on it.
    current_->detach();
    return S_OK;
  });
}

// The child leaves the tree only after a match; a search without one changes nothing. With an
// attrName the node comes from searchTagWithAttr, otherwise from firstChildWithTag.
HRESULT CTessaryXml::ExtractChildByName(BSTR Tag, BSTR attrName, BSTR attrValue,
                                        ITessaryXml** child) {
  MemberFrame f = frame(FrameKind::Logged, "ExtractChildByName");
  if (child) *child = nullptr;
  if (!Tag || !child) return f.fail(kParameterIsNull);
  return f.run([&] {
    StringBuffer tag, name, pattern;
    argToTrimmedUtf8(converter(), Tag, tag);
    argToTrimmedUtf8(converter(), attrName, name);
    argToUtf8(converter(), attrValue, pattern);
    // Lets a caller ask for an attribute by name alone: attrName "id" with an empty attrValue
    // searches with the pattern "*". If attrName is empty too, the pattern does not affect the
    // choice and only shows up in the log.
    if (pattern.isEmpty()) pattern.setString("*");
    TreeNode* node = name.isEmpty()
                         ? current_->firstChildWithTag(tag.getString())
                         : current_->searchTagWithAttr(nullptr, tag.getString(), name.getString(),
                                                       pattern.getString());
    if (!node) {
      // Finding nothing is logged as information, not as an error, and answers S_OK with a null
      // child. logInfo leaves the context open, so succeed has to follow to close it.
      f.logInfo("No child found with this tag", {{"tag", tag.getString()},
                                                 {"attribute", name.getString()},
                                                 {"attribute_value_pattern", pattern.getString()}});
      return f.succeed();
    }
    node->detach();
    *child = wrapNode(node);
    if (!*child) {
      // The count is above 0 when another object already stands in the subtree; that object then
      // keeps it, and deleting it would leave the object on freed nodes. At 0 nobody could reach
      // the subtree any more.
      if (node->treeRefCount() == 0) node->deleteTree();
      return f.fail(kCannotCreateObject);
    }
    return f.succeed();
  });
}

HRESULT CTessaryXml::SearchForTag(ITessaryXml* after, BSTR Tag, ITessaryXml** node) {
  return searchMember("SearchForTag", node, [&] {
    StringBuffer tag;
    argToTrimmedUtf8(converter(), Tag, tag);
    // The search begins from the node of the caller's after object, but belongs to current_, so
    // this object stays where it is and the position is carried by the objects handed in and out.
    return current_->searchTag(nodeOf(after), tag.getString());
  });
}

HRESULT CTessaryXml::SearchForContent(ITessaryXml* after, BSTR Tag, BSTR contentPattern,
                                      ITessaryXml** node) {
  return searchMember("SearchForContent", node, [&] {
    StringBuffer tag, pattern;
    argToTrimmedUtf8(converter(), Tag, tag);
    // Not trimmed, unlike the tag: leading and trailing spaces are part of the pattern, so " a"
    // and "a" are different searches.
    argToUtf8(converter(), contentPattern, pattern);
    return current_->searchTagWithContent(nodeOf(after), tag.getString(), pattern.getString());
  });
}

HRESULT CTessaryXml::SearchAllForContent(ITessaryXml* after, BSTR contentPattern,
                                         ITessaryXml** node) {
  return searchMember("SearchAllForContent", node, [&] {
    StringBuffer pattern;
    argToUtf8(converter(), contentPattern, pattern);
    return current_->searchContent(nodeOf(after), pattern.getString());
  });
}

HRESULT CTessaryXml::SearchForAttribute(ITessaryXml* after, BSTR Tag, BSTR attr, BSTR valuePattern,
                                        ITessaryXml** node) {
  return searchMember("SearchForAttribute", node, [&] {
    StringBuffer tag, name, pattern;
    argToTrimmedUtf8(converter(), Tag, tag);
    argToTrimmedUtf8(converter(), attr, name);
    argToUtf8(converter(), valuePattern, pattern);
    return current_->searchTagWithAttr(nodeOf(after), tag.getString(), name.getString(),
                                       pattern.getString());
  });
}

// Other objects may still stand on the old tree; only this one changes over. The log is not
// cleared with the content, since a plain member does not touch it.
HRESULT CTessaryXml::Clear() {
  return guardPlain([&] {
    // The new tree first: when it cannot be made the object keeps its old one.
    replaceTree(newRootNode("unnamed"));
    return S_OK;
  });
}

HRESULT CTessaryXml::get_TreeId(LONG* pVal) {
  // Answers E_POINTER without logging, unlike the framed members, where a null result pointer is
  // E_FAIL with error information.
  if (!pVal) return E_POINTER;
  *pVal = current_->treeId();
  return S_OK;
}

} // namespace tessaryxml
