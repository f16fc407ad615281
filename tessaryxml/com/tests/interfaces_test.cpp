// The binary contract of ITessaryXml and IXmlFactory: every member at its vtable slot, and
// every member reachable by name under its dispatch identifier.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "tessaryxml/com/dispatch_members.h"
#include "tessaryxml/com/interfaces.h"

namespace tessaryxml {
namespace {

// The vtable slot of a virtual member, read from the pointer-to-member's representation
// (the byte offset in the table, plus one).
template <class M> std::ptrdiff_t slotOf(M member) {
  // Mirrors how the Itanium C++ ABI stores a pointer to member function on targets such as x86-64:
  // for a virtual member ptr holds the byte offset in the vtable plus one, and adj holds the
  // adjustment to this, which the slot calculation ignores.
  struct Representation {
    std::ptrdiff_t ptr;
    std::ptrdiff_t adj;
  };
  // Stops the build where a pointer-to-member has another size, because the copy below would then
  // read or fill the wrong bytes.
  static_assert(sizeof(M) == sizeof(Representation));
  Representation r;
  // The bytes are copied because the language has no cast from a pointer-to-member to a plain
  // struct.
  std::memcpy(&r, &member, sizeof r);
  // With 8-byte pointers, the member in slot 7 has ptr 57, and (57 - 1) / 8 gives 7. The divisor
  // is cast so that the division stays signed, as ptr is. The result means something only for
  // virtual members, since a non-virtual one stores its code address in ptr.
  return (r.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// Short names for the Automation invoke flags. The test compares them for equality, not as a bit
// mask, so a table entry that combined two flags would match no row.
constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;
constexpr WORD kMethod = DISPATCH_METHOD;

// One row of the expected contract: slot is measured from the compiled interface, while the other
// fields are literals written by hand. A property that can be read and written takes two rows,
// which share name and dispid and differ in slot and kind.
struct Member {
  std::ptrdiff_t slot;
  std::ptrdiff_t expectedSlot;
  DISPID dispid;
  const char16_t* name;
  WORD kind;
};

// Compares three sources for each member: the slot the compiler gave it, its entry in
// kTessaryXmlMembers, and the identifier that a lookup by name returns. Clients bound to the
// vtable depend on the first and late-bound clients on the other two, so a change that fails here
// breaks existing callers.
TEST(TessaryXmlInterface, EveryMemberSitsAtItsSlotWithItsDispatchId) {
  // The rows follow vtable order without a gap from slot 7 to slot 92. Slots 0 to 6 belong to the
  // three IUnknown and four IDispatch methods. A virtual member inserted in the middle of the
  // interface would shift all the later ones, so their rows would fail together. Dispatch
  // identifiers do have gaps: 0x1 is followed by 0x4, and 0x38 by 0x3c.
  const Member members[] = {
      {slotOf(&ITessaryXml::get_Version), 7, 0x1, u"Version", kGet},
      {slotOf(&ITessaryXml::get_NumAttributes), 8, 0x4, u"NumAttributes", kGet},
      {slotOf(&ITessaryXml::get_Tag), 9, 0x5, u"Tag", kGet},
      {slotOf(&ITessaryXml::put_Tag), 10, 0x5, u"Tag", kPut},
      {slotOf(&ITessaryXml::get_Content), 11, 0x6, u"Content", kGet},
      {slotOf(&ITessaryXml::put_Content), 12, 0x6, u"Content", kPut},
      {slotOf(&ITessaryXml::get_NumChildren), 13, 0x7, u"NumChildren", kGet},
      {slotOf(&ITessaryXml::GetChildContent), 14, 0x8, u"GetChildContent", kMethod},
      {slotOf(&ITessaryXml::get_Cdata), 15, 0x9, u"Cdata", kGet},
      {slotOf(&ITessaryXml::put_Cdata), 16, 0x9, u"Cdata", kPut},
      {slotOf(&ITessaryXml::LoadXml), 17, 0xa, u"LoadXml", kMethod},
      {slotOf(&ITessaryXml::LoadXmlFile), 18, 0xb, u"LoadXmlFile", kMethod},
      {slotOf(&ITessaryXml::SaveXml), 19, 0xc, u"SaveXml", kMethod},
      {slotOf(&ITessaryXml::GetXml), 20, 0xd, u"GetXml", kMethod},
      {slotOf(&ITessaryXml::AppendToContent), 21, 0xe, u"AppendToContent", kMethod},
      {slotOf(&ITessaryXml::AddAttribute), 22, 0xf, u"AddAttribute", kMethod},
      {slotOf(&ITessaryXml::RemoveAttribute), 23, 0x10, u"RemoveAttribute", kMethod},
      {slotOf(&ITessaryXml::RemoveAllAttributes), 24, 0x11, u"RemoveAllAttributes", kMethod},
      {slotOf(&ITessaryXml::GetAttributeName), 25, 0x12, u"GetAttributeName", kMethod},
      {slotOf(&ITessaryXml::GetAttributeValue), 26, 0x13, u"GetAttributeValue", kMethod},
      {slotOf(&ITessaryXml::GetAttrValue), 27, 0x14, u"GetAttrValue", kMethod},
      {slotOf(&ITessaryXml::HasAttrWithValue), 28, 0x15, u"HasAttrWithValue", kMethod},
      {slotOf(&ITessaryXml::SwapNode), 29, 0x16, u"SwapNode", kMethod},
      {slotOf(&ITessaryXml::SwapTree), 30, 0x17, u"SwapTree", kMethod},
      {slotOf(&ITessaryXml::AddChildTree), 31, 0x18, u"AddChildTree", kMethod},
      {slotOf(&ITessaryXml::GetChild), 32, 0x19, u"GetChild", kMethod},
      {slotOf(&ITessaryXml::ExtractChildByIndex), 33, 0x1a, u"ExtractChildByIndex", kMethod},
      {slotOf(&ITessaryXml::ExtractChildByName), 34, 0x1b, u"ExtractChildByName", kMethod},
      {slotOf(&ITessaryXml::NumChildrenHavingTag), 35, 0x1c, u"NumChildrenHavingTag", kMethod},
      {slotOf(&ITessaryXml::GetNthChildWithTag), 36, 0x1d, u"GetNthChildWithTag", kMethod},
      {slotOf(&ITessaryXml::NewChild), 37, 0x1e, u"NewChild", kMethod},
      {slotOf(&ITessaryXml::FindOrAddNewChild), 38, 0x1f, u"FindOrAddNewChild", kMethod},
      {slotOf(&ITessaryXml::SearchForTag), 39, 0x20, u"SearchForTag", kMethod},
      {slotOf(&ITessaryXml::SearchForContent), 40, 0x21, u"SearchForContent", kMethod},
      {slotOf(&ITessaryXml::SearchAllForContent), 41, 0x22, u"SearchAllForContent", kMethod},
      {slotOf(&ITessaryXml::SearchForAttribute), 42, 0x23, u"SearchForAttribute", kMethod},
      {slotOf(&ITessaryXml::GetParent), 43, 0x24, u"GetParent", kMethod},
      {slotOf(&ITessaryXml::GetURL), 44, 0x25, u"GetURL", kMethod},
      {slotOf(&ITessaryXml::Clear), 45, 0x26, u"Clear", kMethod},
      {slotOf(&ITessaryXml::FirstChild), 46, 0x27, u"FirstChild", kMethod},
      {slotOf(&ITessaryXml::LastChild), 47, 0x28, u"LastChild", kMethod},
      {slotOf(&ITessaryXml::NextSibling), 48, 0x29, u"NextSibling", kMethod},
      {slotOf(&ITessaryXml::PreviousSibling), 49, 0x2a, u"PreviousSibling", kMethod},
      {slotOf(&ITessaryXml::get_TreeId), 50, 0x2b, u"TreeId", kGet},
      {slotOf(&ITessaryXml::GetChildWithTag), 51, 0x2c, u"GetChildWithTag", kMethod},
      {slotOf(&ITessaryXml::get_Standalone), 52, 0x2d, u"Standalone", kGet},
      {slotOf(&ITessaryXml::put_Standalone), 53, 0x2d, u"Standalone", kPut},
      {slotOf(&ITessaryXml::get_Encoding), 54, 0x2e, u"Encoding", kGet},
      {slotOf(&ITessaryXml::put_Encoding), 55, 0x2e, u"Encoding", kPut},
      {slotOf(&ITessaryXml::GetRoot), 56, 0x2f, u"GetRoot", kMethod},
      {slotOf(&ITessaryXml::SaveXmlLog), 57, 0x30, u"SaveXmlLog", kMethod},
      {slotOf(&ITessaryXml::FindNextRecord), 58, 0x31, u"FindNextRecord", kMethod},
      {slotOf(&ITessaryXml::HttpPost), 59, 0x32, u"HttpPost", kMethod},
      {slotOf(&ITessaryXml::CompressSubtree), 60, 0x33, u"CompressSubtree", kMethod},
      {slotOf(&ITessaryXml::CompressNode), 61, 0x34, u"CompressNode", kMethod},
      {slotOf(&ITessaryXml::DecompressSubtree), 62, 0x35, u"DecompressSubtree", kMethod},
      {slotOf(&ITessaryXml::DecompressNode), 63, 0x36, u"DecompressNode", kMethod},
      {slotOf(&ITessaryXml::EncryptNode), 64, 0x37, u"EncryptNode", kMethod},
      {slotOf(&ITessaryXml::DecryptNode), 65, 0x38, u"DecryptNode", kMethod},
      {slotOf(&ITessaryXml::get_ErrorLogHtml), 66, 0x3c, u"ErrorLogHtml", kGet},
      {slotOf(&ITessaryXml::get_ErrorLogXml), 67, 0x3d, u"ErrorLogXml", kGet},
      {slotOf(&ITessaryXml::get_ErrorLogText), 68, 0x3e, u"ErrorLogText", kGet},
      {slotOf(&ITessaryXml::ErrorLogClear), 69, 0x3f, u"ErrorLogClear", kMethod},
      {slotOf(&ITessaryXml::GetChild2), 70, 0x40, u"GetChild2", kMethod},
      {slotOf(&ITessaryXml::FindChild2), 71, 0x41, u"FindChild2", kMethod},
      {slotOf(&ITessaryXml::RemoveFromTree), 72, 0x42, u"RemoveFromTree", kMethod},
      {slotOf(&ITessaryXml::GetParent2), 73, 0x43, u"GetParent2", kMethod},
      {slotOf(&ITessaryXml::FirstChild2), 74, 0x44, u"FirstChild2", kMethod},
      {slotOf(&ITessaryXml::LastChild2), 75, 0x45, u"LastChild2", kMethod},
      {slotOf(&ITessaryXml::NextSibling2), 76, 0x46, u"NextSibling2", kMethod},
      {slotOf(&ITessaryXml::PreviousSibling2), 77, 0x47, u"PreviousSibling2", kMethod},
      {slotOf(&ITessaryXml::GetRoot2), 78, 0x48, u"GetRoot2", kMethod},
      {slotOf(&ITessaryXml::QEncodeContent), 79, 0x49, u"QEncodeContent", kMethod},
      {slotOf(&ITessaryXml::BEncodeContent), 80, 0x4a, u"BEncodeContent", kMethod},
      {slotOf(&ITessaryXml::UpdateAttribute), 81, 0x4b, u"UpdateAttribute", kMethod},
      {slotOf(&ITessaryXml::DecodeContent), 82, 0x4c, u"DecodeContent", kMethod},
      {slotOf(&ITessaryXml::SetBinaryContent), 83, 0x4d, u"SetBinaryContent", kMethod},
      {slotOf(&ITessaryXml::GetBinaryContent), 84, 0x4e, u"GetBinaryContent", kMethod},
      {slotOf(&ITessaryXml::FindChild), 85, 0x4f, u"FindChild", kMethod},
      {slotOf(&ITessaryXml::NewChild2), 86, 0x50, u"NewChild2", kMethod},
      {slotOf(&ITessaryXml::SortByTag), 87, 0x51, u"SortByTag", kMethod},
      {slotOf(&ITessaryXml::SortByContent), 88, 0x52, u"SortByContent", kMethod},
      {slotOf(&ITessaryXml::SortByAttribute), 89, 0x53, u"SortByAttribute", kMethod},
      {slotOf(&ITessaryXml::SortRecordsByContent), 90, 0x54, u"SortRecordsByContent", kMethod},
      {slotOf(&ITessaryXml::SortRecordsByAttribute), 91, 0x55, u"SortRecordsByAttribute", kMethod},
      {slotOf(&ITessaryXml::LoadXmlV), 92, 0x56, u"LoadXmlV", kMethod},
  };
  // Slots 7 to 92 make 86 rows. Equal sizes, together with the lookup and the duplicate check
  // below, make the match one to one: 86 distinct rows that each find an entry leave no entry of
  // the table unaccounted for.
  ASSERT_EQ(std::size(members), 86u);
  ASSERT_EQ(std::size(kTessaryXmlMembers), 86u);
  // Holds the name and kind of the rows already checked. The name alone would not do as a key,
  // since Tag, for example, appears once as a get and once as a put.
  std::set<std::pair<std::u16string, WORD>> seen;
  for (const Member& m : members) {
    SCOPED_TRACE(std::string(com::toUtf8(m.name)));
    EXPECT_EQ(m.slot, m.expectedSlot);
    const com::DispatchMember* entry = nullptr;
    // The name is compared as text, not by pointer, and the kind must agree too. Otherwise the row
    // for put_Tag could be satisfied by the entry for get_Tag.
    for (const com::DispatchMember& d : kTessaryXmlMembers) {
      if (std::u16string_view(d.name) == m.name && d.kind == m.kind) entry = &d;
    }
    // Has to be an ASSERT, because the next line dereferences entry.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->dispid, m.dispid);
    // emplace reports false for a pair that is already in the set, so a row pasted twice fails
    // here instead of hiding a member that has none.
    EXPECT_TRUE(seen.emplace(m.name, m.kind).second);

    // The lookup takes an array of non-const string pointers, as IDispatch::GetIDsOfNames does,
    // hence the cast on a literal.
    LPOLESTR names[] = {const_cast<LPOLESTR>(m.name)};
    // No row expects -7, so a lookup that answered S_OK without writing the identifier would fail
    // the comparison below.
    DISPID id = -7;
    // The lookup is given no kind, so both rows of a property must resolve to the same identifier:
    // Tag gives 0x5 whether the row is the get or the put.
    ASSERT_EQ(com::dispatchGetIDsOfNames(kTessaryXmlMembers, std::size(kTessaryXmlMembers),
                                         IID_NULL, names, 1, &id),
              S_OK);
    EXPECT_EQ(id, m.dispid);
  }
  // 0x39-0x3B are not used, and 0x2, 0x3 neither.
  for (DISPID unused : {0x2, 0x3, 0x39, 0x3A, 0x3B}) {
    // The table itself is scanned, because a lookup by name could not show that an identifier is
    // free.
    for (const com::DispatchMember& d : kTessaryXmlMembers)
      EXPECT_NE(d.dispid, unused);
  }
}

// Covers the rest of the public contract: the factory's single member, the progress event's
// identifier and the GUIDs that clients compile in or find in the registry.
TEST(TessaryXmlInterface, FactoryAndEventIdentifiers) {
  // The factory's own member follows the seven slots of IUnknown and IDispatch, as the first one
  // of ITessaryXml does.
  EXPECT_EQ(slotOf(&IXmlFactory::NewXml), 7);
  ASSERT_EQ(std::size(kXmlFactoryMembers), 1u);
  EXPECT_EQ(kXmlFactoryMembers[0].dispid, 1);
  EXPECT_EQ(std::u16string_view(kXmlFactoryMembers[0].name), u"NewXml");
  EXPECT_EQ(DISPID_ParsePercentDone, 1);

  // Pairs a GUID constant with its registry text, so that a wrong digit in any field of the
  // constant shows up as a text difference.
  struct Id {
    GUID guid;
    const char16_t* text;
  };
  const Id ids[] = {
      {LIBID_TESSARYXMLLib, u"{101F9C56-A0F3-455C-ABBB-191168ABCF94}"},
      {CLSID_TessaryXml, u"{CE2E4226-494A-4DB2-9B45-7C8586CC01A3}"},
      {CLSID_XmlFactory, u"{7FAB24D9-F81A-49A3-A0E9-A3198DEDF454}"},
      {CLSID_XmlPool, u"{8B340A5B-0902-4AAC-817F-93E2F59AF5B9}"},
      {IID_ITessaryXml, u"{2A401274-F2E0-462F-8DFC-50F8D8675718}"},
      {DIID__ITessaryXmlEvents, u"{AB8A032C-31A4-4708-A753-8158D5B5C0B9}"},
      {IID_IXmlFactory, u"{624CD0C7-ACD8-4E28-8393-2137F8D76DCE}"},
  };
  for (const Id& id : ids) {
    // A GUID in braces takes 38 characters and the terminator makes 39, which leaves one element
    // spare.
    OLECHAR text[40];
    // StringFromGUID2 returns the number of characters written including the terminator, or 0 when
    // the buffer is too small. The ASSERT keeps the next line from reading an array that was never
    // filled.
    ASSERT_EQ(StringFromGUID2(id.guid, text, 40), 39);
    // The view ends at the terminator, so 38 characters are compared. The comparison is exact, so
    // the expected texts must keep their upper-case hex digits.
    EXPECT_EQ(std::u16string_view(text), id.text);
  }
}

} // namespace
} // namespace tessaryxml
