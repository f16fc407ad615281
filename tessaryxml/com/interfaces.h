/*
 * Declares, without implementing them, the vtables and identifiers through which a client reaches
 * XML nodes. An XML object stands on one node of a tree and its members act relative to that node:
 * one family hands out another node as a new object, another moves this object instead. Results
 * come back through pointer parameters while the HRESULT tells success from failure, and a search
 * that finds nothing is often a success with a null pointer or a 0 flag, so a client has to look
 * at both. Strings and objects handed out belong to the caller, by the usual COM rules.
 */
#pragma once
// TessaryXml's interfaces as its clients see them: the dual interface ITessaryXml of the XML
// object (86 members after IDispatch, in slots 7-92), its event interface, the factory's
// IXmlFactory, and the identifiers of the type library and the classes. Slot order is the
// binary contract; a client may include this header to call the members by vtable.

#include "platform/com/interfaces.h"
#include "platform/com/variant.h"

namespace tessaryxml {

// {101F9C56-A0F3-455C-ABBB-191168ABCF94}: the type library TESSARYXMLLib, version 1.0.
constexpr GUID LIBID_TESSARYXMLLib{
    0x101F9C56, 0xA0F3, 0x455C, {0xAB, 0xBB, 0x19, 0x11, 0x68, 0xAB, 0xCF, 0x94}};
// {CE2E4226-494A-4DB2-9B45-7C8586CC01A3}: coclass TessaryXml.
constexpr CLSID CLSID_TessaryXml{
    0xCE2E4226, 0x494A, 0x4DB2, {0x9B, 0x45, 0x7C, 0x85, 0x86, 0xCC, 0x01, 0xA3}};
// {7FAB24D9-F81A-49A3-A0E9-A3198DEDF454}: coclass XmlFactory.
constexpr CLSID CLSID_XmlFactory{
    0x7FAB24D9, 0xF81A, 0x49A3, {0xA0, 0xE9, 0xA3, 0x19, 0x8D, 0xED, 0xF4, 0x54}};
// {8B340A5B-0902-4AAC-817F-93E2F59AF5B9}: coclass XmlPool, described by a registration script
// that is never run; the module serves no such class.
constexpr CLSID CLSID_XmlPool{
    0x8B340A5B, 0x0902, 0x4AAC, {0x81, 0x7F, 0x93, 0xE2, 0xF5, 0x9A, 0xF5, 0xB9}};
// {AB8A032C-31A4-4708-A753-8158D5B5C0B9}: the dispinterface _ITessaryXmlEvents.
constexpr IID DIID__ITessaryXmlEvents{
    0xAB8A032C, 0x31A4, 0x4708, {0xA7, 0x53, 0x81, 0x58, 0xD5, 0xB5, 0xC0, 0xB9}};
// ParsePercentDone([in] long percentDone), the one event.
constexpr DISPID DISPID_ParsePercentDone = 1;

// IUnknown takes slots 0-2 and the four IDispatch methods slots 3-6, so the first member declared
// here lands in slot 7 and the last in 7 + 86 - 1 = 92. Adding, removing or moving a declaration
// shifts the slots below it, and a compiled client would then call the wrong member.
struct ITessaryXml : IDispatch {
  using Base = IDispatch;
  // {2A401274-F2E0-462F-8DFC-50F8D8675718}
  static constexpr IID iid() {
    // By COM's rules this identifier stands for exactly this slot order and these signatures; an
    // interface that changes either needs a new one.
    return {0x2A401274, 0xF2E0, 0x462F, {0x8D, 0xFC, 0x50, 0xF8, 0xD8, 0x67, 0x57, 0x18}};
  }
  // Slot numbers and dispatch identifiers on the right.
  virtual HRESULT get_Version(BSTR* pVal) = 0;                               // 7   0x1
  // The dispatch identifier cannot be computed from the slot: slot 8 has 0x4, a difference of 4,
  // while slot 17 has 0xa, a difference of 7. The get and put of a property share one identifier
  // but fill two slots, and the numbering also has gaps, such as the one from 0x38 to 0x3c.
  virtual HRESULT get_NumAttributes(LONG* pVal) = 0;                         // 8   0x4
  virtual HRESULT get_Tag(BSTR* pVal) = 0;                                   // 9   0x5
  // Shares 0x5 with get_Tag: IDispatch::Invoke tells the two apart by its property-get and
  // property-put flags, whereas a vtable caller picks the slot.
  virtual HRESULT put_Tag(BSTR newVal) = 0;                                  // 10  0x5
  virtual HRESULT get_Content(BSTR* pVal) = 0;                               // 11  0x6
  virtual HRESULT put_Content(BSTR newVal) = 0;                              // 12  0x6
  virtual HRESULT get_NumChildren(LONG* pVal) = 0;                           // 13  0x7
  // A missing child gives an empty string and a child without content a null one. COM treats a
  // null BSTR as an empty string, so a client that needs the difference must test the pointer and
  // not the length.
  virtual HRESULT GetChildContent(BSTR Tag, BSTR* node) = 0;                 // 14  0x8
  virtual HRESULT get_Cdata(LONG* pVal) = 0;                                 // 15  0x9
  virtual HRESULT put_Cdata(LONG newVal) = 0;                                // 16  0x9
  virtual HRESULT LoadXml(BSTR xmlData, LONG* success) = 0;                  // 17  0xa
  virtual HRESULT LoadXmlFile(BSTR fileName, LONG* success) = 0;             // 18  0xb
  virtual HRESULT SaveXml(BSTR fileName) = 0;                                // 19  0xc
  virtual HRESULT GetXml(BSTR* xmlData) = 0;                                 // 20  0xd
  virtual HRESULT AppendToContent(BSTR str) = 0;                             // 21  0xe
  virtual HRESULT AddAttribute(BSTR name, BSTR value) = 0;                   // 22  0xf
  virtual HRESULT RemoveAttribute(BSTR name) = 0;                            // 23  0x10
  virtual HRESULT RemoveAllAttributes() = 0;                                 // 24  0x11
  virtual HRESULT GetAttributeName(LONG index, BSTR* name) = 0;              // 25  0x12
  virtual HRESULT GetAttributeValue(LONG index, BSTR* value) = 0;            // 26  0x13
  virtual HRESULT GetAttrValue(BSTR name, BSTR* value) = 0;                  // 27  0x14
  virtual HRESULT HasAttrWithValue(BSTR name, BSTR value, LONG* retval) = 0; // 28  0x15
  virtual HRESULT SwapNode(ITessaryXml* node) = 0;                           // 29  0x16
  virtual HRESULT SwapTree(ITessaryXml* tree) = 0;                           // 30  0x17
  virtual HRESULT AddChildTree(ITessaryXml* tree) = 0;                       // 31  0x18
  // An index without a child is a failure here, with COM error information, whereas GetChild2
  // answers S_OK and a found of 0 for the same index.
  virtual HRESULT GetChild(LONG index, ITessaryXml** child) = 0;             // 32  0x19
  virtual HRESULT ExtractChildByIndex(LONG index, ITessaryXml** child) = 0;  // 33  0x1a
  virtual HRESULT ExtractChildByName(BSTR Tag, BSTR attrName, BSTR attrValue,
                                     ITessaryXml** child) = 0;                        // 34  0x1b
  virtual HRESULT NumChildrenHavingTag(BSTR Tag, LONG* retval) = 0;                   // 35  0x1c
  virtual HRESULT GetNthChildWithTag(BSTR Tag, LONG n, ITessaryXml** child) = 0;      // 36 0x1d
  virtual HRESULT NewChild(BSTR Tag, BSTR Content, ITessaryXml** child) = 0;          // 37  0x1e
  virtual HRESULT FindOrAddNewChild(BSTR Tag, ITessaryXml** child) = 0;               // 38  0x1f
  // No match is S_OK with a null node, so a search loop can end without an error. E_FAIL is kept
  // for a null node parameter, an exception, or a match for which no object could be made.
  virtual HRESULT SearchForTag(ITessaryXml* after, BSTR Tag, ITessaryXml** node) = 0; // 39 0x20
  virtual HRESULT SearchForContent(ITessaryXml* after, BSTR Tag, BSTR contentPattern,
                                   ITessaryXml** node) = 0; // 40  0x21
  virtual HRESULT SearchAllForContent(ITessaryXml* after, BSTR contentPattern,
                                      ITessaryXml** node) = 0; // 41  0x22
  virtual HRESULT SearchForAttribute(ITessaryXml* after, BSTR Tag, BSTR attr, BSTR valuePattern,
                                     ITessaryXml** node) = 0; // 42  0x23
  virtual HRESULT GetParent(ITessaryXml** parent) = 0;        // 43  0x24
  virtual HRESULT GetURL(BSTR url, BSTR proxy, BSTR username, BSTR password,
                         VARIANT* anyData) = 0;                                          // 44  0x25
  virtual HRESULT Clear() = 0;                                                           // 45  0x26
  virtual HRESULT FirstChild(ITessaryXml** child) = 0;                                   // 46  0x27
  virtual HRESULT LastChild(ITessaryXml** child) = 0;                                    // 47  0x28
  virtual HRESULT NextSibling(ITessaryXml** sibling) = 0;                                // 48  0x29
  virtual HRESULT PreviousSibling(ITessaryXml** sibling) = 0;                            // 49  0x2a
  virtual HRESULT get_TreeId(LONG* pVal) = 0;                                            // 50  0x2b
  virtual HRESULT GetChildWithTag(BSTR Tag, ITessaryXml** child) = 0;                    // 51  0x2c
  virtual HRESULT get_Standalone(BSTR* pVal) = 0;                                        // 52  0x2d
  virtual HRESULT put_Standalone(BSTR newVal) = 0;                                       // 53  0x2d
  virtual HRESULT get_Encoding(BSTR* pVal) = 0;                                          // 54  0x2e
  virtual HRESULT put_Encoding(BSTR newVal) = 0;                                         // 55  0x2e
  virtual HRESULT GetRoot(ITessaryXml** root) = 0;                                       // 56  0x2f
  virtual HRESULT SaveXmlLog(BSTR fileName) = 0;                                         // 57  0x30
  virtual HRESULT FindNextRecord(BSTR Tag, BSTR contentPattern, ITessaryXml** node) = 0; // 58
  // S_OK alone does not mean that a reply arrived: a failed post or a reply that does not parse
  // also answers S_OK, with a null response and an entry in the error log.
  virtual HRESULT HttpPost(BSTR url, ITessaryXml** response) = 0;                        // 59  0x32
  virtual HRESULT CompressSubtree() = 0;                                                 // 60  0x33
  virtual HRESULT CompressNode() = 0;                                                    // 61  0x34
  // DecompressSubtree, DecompressNode and DecryptNode have to answer S_OK or E_FAIL for whatever
  // the content holds, and E_FAIL must leave the content as it was, so that a client can try
  // again, for instance with another password.
  virtual HRESULT DecompressSubtree() = 0;                                               // 62  0x35
  virtual HRESULT DecompressNode() = 0;                                                  // 63  0x36
  virtual HRESULT EncryptNode(BSTR password) = 0;                                        // 64  0x37
  virtual HRESULT DecryptNode(BSTR password) = 0;                                        // 65  0x38
  virtual HRESULT get_ErrorLogHtml(BSTR* pVal) = 0;                                      // 66  0x3c
  virtual HRESULT get_ErrorLogXml(BSTR* pVal) = 0;                                       // 67  0x3d
  virtual HRESULT get_ErrorLogText(BSTR* pVal) = 0;                                      // 68  0x3e
  virtual HRESULT ErrorLogClear() = 0;                                                   // 69  0x3f
  // The flag is 1 or 0, not the -1 of VARIANT_TRUE, so a client should test it against zero. It
  // may be null when the caller does not need to know; the move still takes place.
  virtual HRESULT GetChild2(LONG index, LONG* found) = 0;                                // 70  0x40
  virtual HRESULT FindChild2(BSTR Tag, LONG* found) = 0;                                 // 71  0x41
  // This object stays on its node, which is cut off from its former parent and siblings; on a root
  // the call changes nothing and still answers S_OK.
  virtual HRESULT RemoveFromTree() = 0;                                                  // 72  0x42
  virtual HRESULT GetParent2(LONG* found) = 0;                                           // 73  0x43
  virtual HRESULT FirstChild2(LONG* found) = 0;                                          // 74  0x44
  virtual HRESULT LastChild2(LONG* found) = 0;                                           // 75  0x45
  virtual HRESULT NextSibling2(LONG* found) = 0;                                         // 76  0x46
  virtual HRESULT PreviousSibling2(LONG* found) = 0;                                     // 77  0x47
  // Has no found flag, so the HRESULT alone tells whether the object moved.
  virtual HRESULT GetRoot2() = 0;                                                        // 78  0x48
  virtual HRESULT QEncodeContent(BSTR charset, VARIANT Content) = 0;                     // 79  0x49
  virtual HRESULT BEncodeContent(BSTR charset, VARIANT Content) = 0;                     // 80  0x4a
  virtual HRESULT UpdateAttribute(BSTR name, BSTR value) = 0;                            // 81  0x4b
  virtual HRESULT DecodeContent(VARIANT* Content) = 0;                                   // 82  0x4c
  virtual HRESULT SetBinaryContent(LONG zipFlag, LONG encryptFlag, BSTR password,
                                   VARIANT Content) = 0; // 83  0x4d
  // Reads without changing the node: its content must be the same afterwards, on success as on
  // failure. The two flags are independent, and a caller that passes a decryptFlag of 0 may leave
  // password null.
  virtual HRESULT GetBinaryContent(LONG unzipFlag, LONG decryptFlag, BSTR password,
                                   VARIANT* Content) = 0;                 // 84  0x4e
  virtual HRESULT FindChild(BSTR Tag, ITessaryXml** child) = 0;           // 85  0x4f
  virtual HRESULT NewChild2(BSTR Tag, BSTR Content) = 0;                  // 86  0x50
  virtual HRESULT SortByTag(LONG ascending) = 0;                          // 87  0x51
  virtual HRESULT SortByContent(LONG ascending) = 0;                      // 88  0x52
  virtual HRESULT SortByAttribute(BSTR attrName, LONG ascending) = 0;     // 89  0x53
  virtual HRESULT SortRecordsByContent(BSTR sortTag, LONG ascending) = 0; // 90  0x54
  virtual HRESULT SortRecordsByAttribute(BSTR sortTag, BSTR attrName, LONG ascending) = 0; // 91
  virtual HRESULT LoadXmlV(VARIANT xmlData, LONG* success) = 0; // 92  0x56

protected:
  // Protected, so that delete on an interface pointer does not compile: lifetime belongs to
  // Release. Not virtual, because a virtual destructor would take vtable space that the slot
  // numbering does not allow for.
  ~ITessaryXml() = default;
};

struct IXmlFactory : IDispatch {
  using Base = IDispatch;
  // {624CD0C7-ACD8-4E28-8393-2137F8D76DCE}
  static constexpr IID iid() {
    return {0x624CD0C7, 0xACD8, 0x4E28, {0x83, 0x93, 0x21, 0x37, 0xF8, 0xD7, 0x6D, 0xCE}};
  }
  virtual HRESULT NewXml(ITessaryXml** root) = 0; // 7  0x1

protected:
  ~IXmlFactory() = default;
};

// Taken from iid(), so the constant and the interface cannot come to differ.
constexpr IID IID_ITessaryXml = ITessaryXml::iid();
constexpr IID IID_IXmlFactory = IXmlFactory::iid();

} // namespace tessaryxml
