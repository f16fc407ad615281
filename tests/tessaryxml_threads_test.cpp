// TessaryXml in a client with several apartments: libtessaryxml.so loaded as a client loads
// it, its class factory shared, and threads that each create, use and release objects of
// their own at the same time, through every family of members (loading from text and from
// files, navigation, edits, sorts, searches, compression and encryption of subtrees and
// contents, charset conversions, SaveXml). Each thread's work is first done alone, on one
// thread, and what every member answered is kept; done again with all the threads at once,
// it must answer the same. Objects released on a thread other than their creator's, while
// that thread goes on working or after it has ended, must free what they hold (the leak
// checker of the sanitizer build sees what does not).
//
// The test build runs this under AddressSanitizer; a build of the component and this test
// alone runs it under ThreadSanitizer.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"
#include "tessaryxml/com/interfaces.h"

namespace {

using com::Bstr;
using com::ComPtr;
using com::Variant;
using namespace tessaryxml;

// Drives the component through its class factory from one or several threads and judges it by the
// text its members answer. A Workload turns a thread number and a round number into a document,
// runs the members over it and returns one string of answers, so equal numbers must give equal
// strings wherever and whenever they run. Worker threads do not report to gtest: they collect
// strings, and the test body raises them once the threads are joined. The fixture lends every
// thread the same factory, and each test ends by asking the component whether it could be
// unloaded, which shows objects still alive.
constexpr int kThreads = 4;
constexpr int kRounds = 24;

// The Bstr is a temporary: in bstr(x).get() it lives to the end of the full expression, long
// enough for the call it is passed to, but the pointer must not be kept beyond that.
Bstr bstr(const std::string& utf8) {
  return Bstr(com::toUtf16(utf8));
}

std::string utf8(const Bstr& text) {
  return com::toUtf8(text.view());
}

// The component as a client loads it: the library, and its class factory of XML objects.
class Component {
public:
  Component() {
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
    // instead of a later call. A failed load leaves factory_ null, which SetUp turns into a test
    // failure.
    library_ = dlopen(TESSARYXML_PATH, RTLD_NOW);
    if (!library_) return;
    auto getClassObject =
        reinterpret_cast<DllGetClassObjectFunction>(dlsym(library_, "DllGetClassObject"));
    canUnloadNow_ = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(library_, "DllCanUnloadNow"));
    if (getClassObject) getClassObject(CLSID_TessaryXml, IID_IClassFactory, factory_.putVoid());
  }
  // The library stays loaded, as it does for most clients.
  ~Component() { factory_.reset(); }
  IClassFactory* factory() const { return factory_.get(); }
  // Answers false too when the export was not found, so the EXPECT_TRUE checks cannot pass without
  // asking the component. They are made while factory_ is still held, so they count on a held
  // factory not keeping the component in use.
  bool canUnloadNow() const { return canUnloadNow_ && canUnloadNow_() == S_OK; }

private:
  void* library_ = nullptr;
  DllCanUnloadNowFunction canUnloadNow_ = nullptr;
  ComPtr<IClassFactory> factory_;
};

// One thread's work, round by round: each round loads documents of its own and runs every
// family of members over them, writing down what they answered. A member that fails where
// it must succeed is noted as a failure.
class Workload {
public:
  Workload(IClassFactory* factory, int thread, std::string folder)
      : factory_(factory), thread_(thread), folder_(std::move(folder)) {}

  // What the members answered in the round.
  std::string round(int r) {
    // Answers start afresh each round, while failures_ goes on growing over all rounds of the
    // object.
    answers_.clear();
    round_ = r;
    // make and need throw to give up a round whose later steps have nothing to work on. Caught
    // here, the exception becomes a failure and the answers so far are returned; let out of a
    // thread's function it would end the whole process.
    try {
      documentRound();
    } catch (const std::exception& e) {
      fail(std::string("exception: ") + e.what());
    }
    return answers_;
  }
  const std::vector<std::string>& failures() const { return failures_; }

private:
  using Xml = ComPtr<ITessaryXml>;

  void fail(const std::string& what) {
    failures_.push_back("thread " + std::to_string(thread_) + " round " + std::to_string(round_) +
                        ": " + what);
  }
  // Only S_OK passes: another success code, such as S_FALSE, counts as a failure as well.
  void ok(HRESULT hr, const char* member) {
    if (hr != S_OK) fail(std::string(member) + " answered " + std::to_string(hr));
  }
  void note(const std::string& text) {
    answers_ += text;
    answers_ += '\n';
  }
  Xml make() {
    Xml xml;
    ok(factory_->CreateInstance(nullptr, IID_ITessaryXml, xml.putVoid()), "CreateInstance");
    if (!xml) throw std::runtime_error("no object");
    return xml;
  }
  // A member answering a node as a new object; null when it found none.
  Xml node(const char* member, const std::function<HRESULT(ITessaryXml**)>& call) {
    // The result is noted by its tag, as in "GetChild -> rec". Finding nothing is an answer and
    // not a failure here; a caller that can't go on without the node wraps the call in need.
    Xml out;
    ok(call(out.put()), member);
    note(std::string(member) + (out ? " -> " + tagOf(out) : " -> none"));
    return out;
  }
  Xml need(Xml xml, const char* what) {
    if (!xml) throw std::runtime_error(std::string("missing ") + what);
    return xml;
  }
  std::string tagOf(const Xml& xml) {
    Bstr tag;
    ok(xml->get_Tag(tag.out()), "get_Tag");
    return utf8(tag);
  }
  std::string contentOf(const Xml& xml) {
    Bstr content;
    ok(xml->get_Content(content.out()), "get_Content");
    return utf8(content);
  }
  std::string xmlOf(const Xml& xml) {
    Bstr text;
    ok(xml->GetXml(text.out()), "GetXml");
    return utf8(text);
  }
  void load(const Xml& xml, const std::string& text) {
    // Both the HRESULT and the success flag are checked, as the call can succeed while the text
    // was not loaded. Neither failure throws, so the round carries on.
    LONG success = 0;
    ok(xml->LoadXml(bstr(text).get(), &success), "LoadXml");
    if (success != 1) fail("LoadXml did not load");
  }
  void loadFile(const Xml& xml, const std::string& path) {
    LONG success = 0;
    ok(xml->LoadXmlFile(bstr(path).get(), &success), "LoadXmlFile");
    if (success != 1) fail("LoadXmlFile did not load " + path);
  }
  std::string file(const char* name) const {
    // The thread number keeps threads off each other's files: thread 2 writes t2-catalog.xml.
    // Rounds of one thread reuse the name and write over the file of the round before.
    return folder_ + "/t" + std::to_string(thread_) + "-" + name;
  }
  LONG moved(HRESULT hr, LONG found, const char* member) {
    ok(hr, member);
    note(std::string(member) + " " + std::to_string(found));
    return found;
  }

  // Records of varied sizes, with texts that need more than ASCII.
  std::string document() const {
    // Depends on nothing but thread and round, which makes the runs comparable. Thread 1 in round
    // 0 has seed 7919, so 24 + 7919 % 29 = 26 records; the range is 24 to 52.
    const int seed = thread_ * 7919 + round_ * 104729;
    const int records = 24 + seed % 29;
    static const char* const kinds[] = {"a", "b", "c"};
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<catalog owner=\"t" +
                       std::to_string(thread_) + "\">";
    for (int i = 0; i < records; ++i) {
      // 101 is prime and 37 is no multiple of it, so up to 101 records get different keys. With at
      // most 52 there are no equal ids or names, and sorting by them has just one right order. For
      // seed 7919 the first key is 41 and its price 533.
      const int key = (i * 37 + seed) % 101;
      text += "<rec id=\"" + std::to_string(key) + "\" kind=\"" + kinds[(i + seed) % 3] +
              "\"><name>N" + std::to_string(thread_) + "-" + std::to_string(key) +
              "</name><price cur=\"\xE2\x82\xAC\">" + std::to_string(key * 13 % 997) +
              "</price><note>gr\xC3\xBCn " + std::to_string(i) + "</note></rec>";
    }
    return text + "<tail/></catalog>";
  }

  void documentRound() {
    // The steps share this one tree and their order counts: navigate and search read it as loaded,
    // sort and edit change it, and the later steps work on what those left. At least 24 records
    // keep the fixed child indexes valid after edit has taken children out.
    Xml root = make();
    load(root, document());
    note(xmlOf(root));
    navigate(root);
    search(root);
    sort(root);
    edit(root);
    compress(root);
    convert(root);
    saveAndLoad(root);
    build();
  }

  // A document grown node by node, and small documents loaded one after the other.
  void build() {
    Xml grown = make();
    LONG found = 0;
    for (int i = 0; i < 120; ++i) {
      // Runs through 23 tags, so names repeat: thread 1 gets g1, g6, g11 and so on.
      const std::string tag = "g" + std::to_string((i * 5 + thread_) % 23);
      ok(grown->NewChild2(bstr(tag).get(), bstr(std::to_string(i)).get()), "NewChild2");
      // At i = 7, 15 and so on to 119, fifteen times, the object steps down to its last child, so
      // later nodes hang deeper and the tree grows in depth as well as in width.
      if (i % 8 == 7) moved(grown->LastChild2(&found), found, "LastChild2");
    }
    // The object stands deep in the tree by now, so it goes back to the root before the text is
    // taken.
    ok(grown->GetRoot2(), "GetRoot2");
    note(xmlOf(grown));
    for (int i = 0; i < 20; ++i)
      load(grown, "<s" + std::to_string(i % 5) + " n=\"" + std::to_string(i) + "\"><u" +
                      std::to_string(thread_) + "/></s" + std::to_string(i % 5) + ">");
    // Only the last of the twenty loads into the same object is noted, for thread 1 the element s4
    // with n="19" and a child u1. The trees before it must have been given up on the way.
    note(xmlOf(grown));
  }

  void navigate(const Xml& root) {
    Xml first = need(node("FirstChild", [&](auto** o) { return root->FirstChild(o); }), "first");
    int siblings = 0;
    // Ends when NextSibling leaves next null, at the end or on a failure. The first child is
    // counted too, so the sum is the number of records plus one for the tail.
    for (Xml at = first; at;) {
      Xml next;
      ok(at->NextSibling(next.put()), "NextSibling");
      at = next;
      ++siblings;
    }
    note("siblings " + std::to_string(siblings));
    Xml last = need(node("LastChild", [&](auto** o) { return root->LastChild(o); }), "last");
    node("PreviousSibling", [&](auto** o) { return last->PreviousSibling(o); });
    // Indexes count from 0, so this is the fourth record. With thread 0 and round 0 the seed is 0
    // and its key is 3 * 37 % 101 = 10, which makes its name N0-10 and its kind a.
    Xml third = need(node("GetChild", [&](auto** o) { return root->GetChild(3, o); }), "third");
    node("GetParent", [&](auto** o) { return third->GetParent(o); });
    node("GetRoot", [&](auto** o) { return third->GetRoot(o); });
    node("GetChildWithTag",
         [&](auto** o) { return third->GetChildWithTag(bstr("price").get(), o); });
    node("GetNthChildWithTag",
         [&](auto** o) { return root->GetNthChildWithTag(bstr("rec").get(), 5, o); });
    node("FindChild", [&](auto** o) { return root->FindChild(bstr("tail").get(), o); });
    LONG count = 0;
    ok(root->NumChildrenHavingTag(bstr("rec").get(), &count), "NumChildrenHavingTag");
    note("rec count " + std::to_string(count));
    Bstr name;
    ok(third->GetChildContent(bstr("name").get(), name.out()), "GetChildContent");
    note(utf8(name));
    LONG attributes = 0;
    ok(third->get_NumAttributes(&attributes), "get_NumAttributes");
    Bstr attrName, attrValue, kind;
    ok(third->GetAttributeName(0, attrName.out()), "GetAttributeName");
    ok(third->GetAttributeValue(1, attrValue.out()), "GetAttributeValue");
    ok(third->GetAttrValue(bstr("kind").get(), kind.out()), "GetAttrValue");
    LONG has = 0;
    ok(third->HasAttrWithValue(bstr("kind").get(), bstr("b").get(), &has), "HasAttrWithValue");
    // For the record of thread 0, round 0 this line reads "2 id a a 0": two attributes, the first
    // one's name, the second one's value, the kind looked up by name, and no match with b.
    note(std::to_string(attributes) + " " + utf8(attrName) + " " + utf8(attrValue) + " " +
         utf8(kind) + " " + std::to_string(has));

    // A cursor moved by the members with the suffix 2.
    Xml cursor = need(node("GetChild", [&](auto** o) { return root->GetChild(0, o); }), "cursor");
    LONG found = 0;
    for (int i = 0; i < 4; ++i)
      moved(cursor->NextSibling2(&found), found, "NextSibling2");
    moved(cursor->FirstChild2(&found), found, "FirstChild2");
    moved(cursor->NextSibling2(&found), found, "NextSibling2");
    moved(cursor->PreviousSibling2(&found), found, "PreviousSibling2");
    moved(cursor->GetParent2(&found), found, "GetParent2");
    moved(cursor->LastChild2(&found), found, "LastChild2");
    // FindChild2 and GetChild2 look among the children of the node the cursor stands on, so each
    // is given the root again first.
    ok(cursor->GetRoot2(), "GetRoot2");
    moved(cursor->FindChild2(bstr("rec").get(), &found), found, "FindChild2");
    ok(cursor->GetRoot2(), "GetRoot2");
    moved(cursor->GetChild2(2, &found), found, "GetChild2");
    note(xmlOf(cursor));
  }

  void search(const Xml& root) {
    // A null first argument searches from the start; the next call passes the node found here, to
    // go on after it.
    Xml price = node("SearchForTag",
                     [&](auto** o) { return root->SearchForTag(nullptr, bstr("price").get(), o); });
    node("SearchForTag after",
         [&](auto** o) { return root->SearchForTag(price.get(), bstr("price").get(), o); });
    // Matches names whose key begins with 1. A document need not have one, so a null result is
    // only noted; the same holds for the other searches whose result is tested before use.
    Xml name = node("SearchForContent", [&](auto** o) {
      return root->SearchForContent(nullptr, bstr("name").get(), bstr("N*-1*").get(), o);
    });
    if (name) note(contentOf(name));
    // Matches the note of the record with i = 5 and not that of 15, whose text ends in "n 15".
    // There are at least 24 records, so this one exists.
    Xml note5 = node("SearchAllForContent", [&](auto** o) {
      return root->SearchAllForContent(nullptr, bstr("*n 5").get(), o);
    });
    if (note5) note(contentOf(note5));
    Xml kindC = node("SearchForAttribute", [&](auto** o) {
      return root->SearchForAttribute(nullptr, bstr("rec").get(), bstr("kind").get(),
                                      bstr("c").get(), o);
    });
    if (kindC) note(xmlOf(kindC));
    Xml first = need(node("FirstChild", [&](auto** o) { return root->FirstChild(o); }), "first");
    Xml record = node("FindNextRecord", [&](auto** o) {
      return first->FindNextRecord(bstr("name").get(), bstr("*7").get(), o);
    });
    if (record) note(xmlOf(record));
  }

  void sort(const Xml& root) {
    ok(root->SortByAttribute(bstr("id").get(), 1), "SortByAttribute");
    note(xmlOf(root));
    ok(root->SortRecordsByContent(bstr("name").get(), 0), "SortRecordsByContent");
    note(xmlOf(root));
    // All prices have the same cur, so every record ties. Where the ties end up shows in the text
    // noted after SortByTag.
    ok(root->SortRecordsByAttribute(bstr("price").get(), bstr("cur").get(), 1),
       "SortRecordsByAttribute");
    ok(root->SortByTag(0), "SortByTag");
    note(xmlOf(root));
    // The lone tail can only be sorted to one end, so index 1 is a record whichever way the tags
    // were ordered.
    Xml rec = need(node("GetChild", [&](auto** o) { return root->GetChild(1, o); }), "record");
    ok(rec->SortByContent(1), "SortByContent");
    ok(rec->SortByTag(1), "SortByTag");
    note(xmlOf(rec));
  }

  void edit(const Xml& root) {
    Xml added = node("NewChild", [&](auto** o) {
      return root->NewChild(bstr("added").get(), bstr("x").get(), o);
    });
    need(added, "added");
    ok(added->AddAttribute(bstr("a").get(), bstr("1").get()), "AddAttribute");
    ok(added->AddAttribute(bstr("b").get(), bstr("2").get()), "AddAttribute");
    ok(added->UpdateAttribute(bstr("a").get(), bstr("3").get()), "UpdateAttribute");
    ok(added->RemoveAttribute(bstr("b").get()), "RemoveAttribute");
    // By the end of these edits the node is called renamed, has a="3" alone, and holds "c&d+é" as
    // CDATA. The ampersand and the accented letter make writing it out more than a plain copy.
    ok(added->put_Tag(bstr("renamed").get()), "put_Tag");
    ok(added->put_Content(bstr("c&d").get()), "put_Content");
    ok(added->AppendToContent(bstr("+\xC3\xA9").get()), "AppendToContent");
    ok(added->put_Cdata(1), "put_Cdata");
    ok(added->NewChild2(bstr("sub").get(), bstr("s").get()), "NewChild2");
    node("FindOrAddNewChild",
         [&](auto** o) { return added->FindOrAddNewChild(bstr("sub2").get(), o); });
    note(xmlOf(added));

    Xml a = need(node("GetChild", [&](auto** o) { return root->GetChild(0, o); }), "a");
    Xml b = need(node("GetChild", [&](auto** o) { return root->GetChild(1, o); }), "b");
    ok(a->SwapNode(b.get()), "SwapNode");
    Xml c = need(node("GetChild", [&](auto** o) { return root->GetChild(2, o); }), "c");
    ok(a->SwapTree(c.get()), "SwapTree");
    note(xmlOf(root));

    // A subtree taken out of this tree and hung into another document.
    Xml taken =
        node("ExtractChildByIndex", [&](auto** o) { return root->ExtractChildByIndex(4, o); });
    Xml other = make();
    load(other, "<other><kept>k</kept></other>");
    if (taken) ok(other->AddChildTree(taken.get()), "AddChildTree");
    note(xmlOf(other));
    Xml byName = node("ExtractChildByName", [&](auto** o) {
      return root->ExtractChildByName(bstr("rec").get(), bstr("kind").get(), bstr("a").get(), o);
    });
    if (byName) note(xmlOf(byName));
    // gone is read again after it has left the tree: an object must stay usable on a node that no
    // longer has a parent.
    Xml gone = need(node("GetChild", [&](auto** o) { return root->GetChild(5, o); }), "gone");
    ok(gone->RemoveFromTree(), "RemoveFromTree");
    note(xmlOf(gone));
    // taken still stands on a node hung into other while other is cleared, so clearing must cope
    // with objects that refer to nodes inside.
    ok(other->Clear(), "Clear");
    note(xmlOf(other));
    // Noted last, to show root without the children that were taken out.
    note(xmlOf(root));
  }

  void compress(const Xml& root) {
    Xml rec = need(node("GetChild", [&](auto** o) { return root->GetChild(6, o); }), "record");
    // Kept so that the round trip is checked against the original itself, and not just against the
    // other run, which could be wrong in the same way.
    const std::string before = xmlOf(rec);
    ok(rec->CompressSubtree(), "CompressSubtree");
    // The compressed form is part of the answers, so compressing the same input must give the same
    // text on every run.
    note(xmlOf(rec));
    ok(rec->DecompressSubtree(), "DecompressSubtree");
    if (xmlOf(rec) != before) fail("DecompressSubtree changed the subtree");

    Xml noteNode = need(
        node("FindChild", [&](auto** o) { return rec->FindChild(bstr("note").get(), o); }), "note");
    // The content must come back through both pairs, compress and decompress, then encrypt and
    // decrypt. The encrypted form is not noted, unlike the compressed one, so just its round trip
    // is checked.
    const std::string text = contentOf(noteNode);
    ok(noteNode->CompressNode(), "CompressNode");
    note(contentOf(noteNode));
    ok(noteNode->DecompressNode(), "DecompressNode");
    ok(noteNode->EncryptNode(bstr("pass word").get()), "EncryptNode");
    ok(noteNode->DecryptNode(bstr("pass word").get()), "DecryptNode");
    if (contentOf(noteNode) != text) fail("compressed and encrypted content came back changed");

    // Binary content, zipped and encrypted, and read back.
    std::string bytes;
    // From 3000 to 3391 bytes with values 0 to 250, zeros included, so code that treats the
    // content as a zero-ended string would cut it short. The step differs by thread: thread 0 goes
    // 0, 3, 6 and so on.
    for (int i = 0; i < 3000 + round_ * 17; ++i)
      bytes.push_back(static_cast<char>((i * (thread_ + 3)) % 251));
    Variant in;
    in.get().vt = VT_ARRAY | VT_UI1;
    in.get().parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    void* data = nullptr;
    SafeArrayAccessData(in.get().parray, &data);
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(data));
    // Gives back the lock that SafeArrayAccessData took; an array that is still locked cannot be
    // destroyed.
    SafeArrayUnaccessData(in.get().parray);
    Xml blob =
        need(node("NewChild",
                  [&](auto** o) { return rec->NewChild(bstr("blob").get(), bstr("").get(), o); }),
             "blob");
    ok(blob->SetBinaryContent(1, 1, bstr("k3y").get(), in.get()), "SetBinaryContent");
    Variant out;
    // The flags and the password must be those given to SetBinaryContent, or the bytes would not
    // be undone the same way.
    ok(blob->GetBinaryContent(1, 1, bstr("k3y").get(), out.out()), "GetBinaryContent");
    std::string back;
    // If the answer has another type, back stays empty and the comparison below fails, since bytes
    // is never empty.
    if (out.type() == (VT_ARRAY | VT_UI1)) {
      SafeArrayAccessData(out.get().parray, &data);
      back.assign(static_cast<const char*>(data), out.get().parray->rgsabound[0].cElements);
      SafeArrayUnaccessData(out.get().parray);
    }
    if (back != bytes) fail("binary content came back changed");
  }

  void convert(const Xml& root) {
    Xml q = need(node("NewChild",
                      [&](auto** o) { return root->NewChild(bstr("q").get(), bstr("").get(), o); }),
                 "q");
    // Both the encoded and the decoded text go into the answers. They are compared between runs
    // and not with the original here.
    ok(q->QEncodeContent(bstr("iso-8859-1").get(), Variant(u"gr\u00FCn und bl\u00E4u").get()),
       "QEncodeContent");
    note(contentOf(q));
    Variant decoded;
    ok(q->DecodeContent(decoded.out()), "DecodeContent");
    // bstrVal is the valid member of the union for VT_BSTR alone, so the type is checked before it
    // is read.
    if (decoded.type() == VT_BSTR) note(com::toUtf8(decoded.get().bstrVal));
    ok(q->BEncodeContent(bstr("shift_jis").get(), Variant(u"\u65E5\u672C\u8A9E").get()),
       "BEncodeContent");
    note(contentOf(q));
    ok(q->DecodeContent(decoded.out()), "DecodeContent");
    if (decoded.type() == VT_BSTR) note(com::toUtf8(decoded.get().bstrVal));
  }

  void saveAndLoad(const Xml& root) {
    // The document written in another charset and read back from its file.
    ok(root->put_Encoding(bstr("windows-1252").get()), "put_Encoding");
    const std::string path = file("catalog.xml");
    ok(root->SaveXml(bstr(path).get()), "SaveXml");
    Xml back = make();
    loadFile(back, path);
    Bstr encoding;
    ok(back->get_Encoding(encoding.out()), "get_Encoding");
    note(utf8(encoding));
    if (xmlOf(back) != xmlOf(root)) fail("the document read back differs");

    Xml japanese = make();
    // The text reaches LoadXml as UTF-16 through bstr, so the shift_jis in its declaration does
    // not describe the bytes handed in.
    load(japanese, "<?xml version=\"1.0\" encoding=\"shift_jis\"?><t>\xE6\x97\xA5\xE6\x9C\xAC " +
                       std::to_string(round_) + "</t>");
    const std::string jpath = file("japanese.xml");
    ok(japanese->SaveXml(bstr(jpath).get()), "SaveXml");
    Xml again = make();
    loadFile(again, jpath);
    note(xmlOf(again));
  }

  // Borrowed from the fixture's Component, which must outlive the Workload, and shared by all
  // threads at once.
  IClassFactory* factory_;
  int thread_;
  std::string folder_;
  int round_ = 0;
  std::string answers_;
  std::vector<std::string> failures_;
};

class ComponentThreads : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tessaryxml-threads-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ASSERT_TRUE(component_.factory());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Runs fn(i) on n threads at once, each in an apartment of its own.
  static void onThreads(int n, const std::function<void(int)>& fn) {
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
      // fn may be captured by reference because the threads are joined before this function
      // returns; i is copied because the loop goes on changing it.
      threads.emplace_back([&fn, i] {
        // The apartment lasts for the whole of fn, so objects local to fn are released before
        // CoUninitialize. Those that fn hands elsewhere live on past their apartment.
        CoInitialize(nullptr);
        fn(i);
        CoUninitialize();
      });
    }
    for (std::thread& t : threads)
      t.join();
  }

  Component component_;
  std::string folder_;
};

TEST_F(ComponentThreads, ThreadsWithObjectsOfTheirOwnAnswerAsEachDoesAlone) {
  // Alone: each thread's rounds, one after the other.
  std::vector<std::vector<std::string>> alone(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    // Same thread number and folder as in the later run, hence the same documents and file names.
    Workload work(component_.factory(), t, folder_);
    for (int r = 0; r < kRounds; ++r)
      alone[t].push_back(work.round(r));
    for (const std::string& f : work.failures())
      ADD_FAILURE() << "alone: " << f;
  }
  // At once.
  std::vector<std::vector<std::string>> together(kThreads);
  // Sized before the threads start, so each thread writes only its own element and needs no lock;
  // the body reads them after the join.
  std::vector<std::vector<std::string>> failures(kThreads);
  onThreads(kThreads, [&](int t) {
    Workload work(component_.factory(), t, folder_);
    for (int r = 0; r < kRounds; ++r)
      together[t].push_back(work.round(r));
    // Copied out because the Workload ends with the lambda.
    failures[t] = work.failures();
  });
  for (int t = 0; t < kThreads; ++t) {
    for (const std::string& f : failures[t])
      ADD_FAILURE() << "at once: " << f;
    for (int r = 0; r < kRounds; ++r) {
      SCOPED_TRACE("thread " + std::to_string(t) + " round " + std::to_string(r));
      // Indexing by r is valid because round returns a string even when it gave up early, so both
      // lists have kRounds entries.
      EXPECT_EQ(together[t][r], alone[t][r]);
    }
  }
  EXPECT_TRUE(component_.canUnloadNow());
}

TEST_F(ComponentThreads, ObjectsReleasedOnAnotherThreadWhileTheirThreadWorksOn) {
  // The owner hands objects standing on nodes of its documents to a thread that releases
  // them, and keeps working on the same documents.
  std::mutex m;
  std::condition_variable cv;
  std::deque<ComPtr<ITessaryXml>> handed;
  bool done = false;
  std::vector<std::string> failures;
  std::thread releaser([&] {
    CoInitialize(nullptr);
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      // The condition is tested under the lock before sleeping, so objects pushed before the wait
      // began are not missed and a spurious wakeup does no harm.
      cv.wait(lock, [&] { return done || !handed.empty(); });
      // Leaves only once the queue is empty, so objects handed over before done was set are still
      // released.
      if (handed.empty() && done) break;
      ComPtr<ITessaryXml> object = std::move(handed.front());
      handed.pop_front();
      // The release runs without the lock, so the owners can work on the same documents at that
      // very moment. Holding it would keep them apart for much of their work and weaken the test.
      lock.unlock();
      object.reset();
      lock.lock();
    }
    CoUninitialize();
  });
  onThreads(2, [&](int t) {
    Workload work(component_.factory(), t, folder_);
    for (int r = 0; r < kRounds; ++r) {
      ComPtr<ITessaryXml> root;
      component_.factory()->CreateInstance(nullptr, IID_ITessaryXml, root.putVoid());
      LONG success = 0;
      root->LoadXml(bstr("<r><a>1</a><b>2</b><c>3</c></r>").get(), &success);
      // The text root should have by the end, without its closing tag, so that each new child can
      // be appended; "</r>" is added for the load below.
      std::string expected = "<r><a>1</a><b>2</b><c>3</c>";
      for (int i = 0; i < 40; ++i) {
        ComPtr<ITessaryXml> child, first;
        const std::string tag = "n" + std::to_string(i);
        root->NewChild(bstr(tag).get(), bstr("v").get(), child.put());
        root->FirstChild(first.put());
        expected += "<" + tag + ">v</" + tag + ">";
        // Held to the end of the pass, so it covers the hand-over of root too. The members that
        // make the nodes are called before it, outside the lock.
        std::lock_guard<std::mutex> lock(m);
        handed.push_back(std::move(child));
        handed.push_back(std::move(first));
        // Every tenth time the document itself goes, with a copy kept by the owner.
        if (i % 10 == 9) {
          // At i = 9, 19, 29 and 39 a second object on the root is made before the first one is
          // given away, so the document is never without an object of the owner.
          ComPtr<ITessaryXml> copy;
          root->GetRoot(copy.put());
          handed.push_back(std::move(root));
          root = std::move(copy);
        }
        cv.notify_one();
      }
      // The document as the same text loaded whole.
      ComPtr<ITessaryXml> same;
      component_.factory()->CreateInstance(nullptr, IID_ITessaryXml, same.putVoid());
      same->LoadXml(bstr(expected + "</r>").get(), &success);
      Bstr text, sameText;
      root->GetXml(text.out());
      same->GetXml(sameText.out());
      // success belongs to the second load, so a malformed expected text is reported as well as a
      // difference.
      if (success != 1 || utf8(text) != utf8(sameText)) {
        std::lock_guard<std::mutex> lock(m);
        failures.push_back("thread " + std::to_string(t) + ": " + utf8(text));
      }
      // Adds a full round of members while the releaser may still be busy with this thread's
      // objects. Its answers are dropped; only its failures count.
      work.round(r);
      for (const std::string& f : work.failures()) {
        std::lock_guard<std::mutex> lock(m);
        failures.push_back(f);
      }
    }
  });
  {
    std::lock_guard<std::mutex> lock(m);
    // Set under the lock, so the change cannot fall between the releaser's test and its sleep and
    // leave it waiting for good. The owners are joined by now, so nothing more is queued.
    done = true;
  }
  cv.notify_one();
  releaser.join();
  for (const std::string& f : failures)
    ADD_FAILURE() << f;
  EXPECT_TRUE(component_.canUnloadNow());
}

TEST_F(ComponentThreads, ObjectsOutliveTheThreadThatMadeThem) {
  // Threads that make objects (documents, children, subtrees taken out, compressed nodes)
  // and end; the objects are released afterwards, on two other threads at once.
  std::vector<ComPtr<ITessaryXml>> kept;
  std::mutex m;
  // Each wave is joined before the next begins, so new objects are made while those of ended
  // threads are still alive.
  for (int wave = 0; wave < 4; ++wave) {
    onThreads(kThreads, [&](int t) {
      std::vector<ComPtr<ITessaryXml>> made;
      for (int i = 0; i < 6; ++i) {
        ComPtr<ITessaryXml> root, child, taken, packed;
        component_.factory()->CreateInstance(nullptr, IID_ITessaryXml, root.putVoid());
        LONG success = 0;
        root->LoadXml(
            bstr("<d t=\"" + std::to_string(t) + "\"><x>1</x><y><z>2</z></y><w/></d>").get(),
            &success);
        // The document now has x, y, w and n. Index 1 then takes out y with its z, and index 0 is
        // x, which gets compressed.
        root->NewChild(bstr("n").get(), bstr("c").get(), child.put());
        root->ExtractChildByIndex(1, taken.put());
        root->GetChild(0, packed.put());
        if (packed) packed->CompressSubtree();
        // Goes over pointers because the elements of an initializer list are const and could not
        // be moved from. The move leaves the locals empty, so nothing is released on the creating
        // thread.
        for (ComPtr<ITessaryXml>* p : {&root, &child, &taken, &packed})
          made.push_back(std::move(*p));
      }
      std::lock_guard<std::mutex> lock(m);
      for (ComPtr<ITessaryXml>& p : made)
        kept.push_back(std::move(p));
    });
  }
  // The objects are alive although their threads have ended, so the component must still count as
  // in use.
  EXPECT_FALSE(component_.canUnloadNow());
  // 4 waves of 4 threads with 6 passes of 4 pointers make 384, so half is 192. That is a multiple
  // of four, which keeps the objects of one document in the same half.
  const size_t half = kept.size() / 2;
  onThreads(2, [&](int t) {
    // The two threads take separate ranges, 0 to 191 and 192 to 383, and reset elements without
    // resizing the vector, so no lock is needed.
    for (size_t i = t == 0 ? 0 : half; i < (t == 0 ? half : kept.size()); ++i)
      kept[i].reset();
  });
  EXPECT_TRUE(component_.canUnloadNow());
}

TEST_F(ComponentThreads, AnObjectOfAnotherThreadsTreeIsNotTakenIn) {
  // A tree of another thread (here one that has ended) is not hung into, swapped with or
  // searched from by this thread's objects: they fail, or search as without it, and
  // nothing changes.
  ComPtr<ITessaryXml> theirs, theirChild;
  // onThreads returns after the join, so the creating thread has ended before the objects are used
  // below.
  onThreads(1, [&](int) {
    component_.factory()->CreateInstance(nullptr, IID_ITessaryXml, theirs.putVoid());
    LONG success = 0;
    theirs->LoadXml(bstr("<theirs><b>x</b></theirs>").get(), &success);
    theirs->FirstChild(theirChild.put());
  });
  ASSERT_TRUE(theirs && theirChild);
  ComPtr<ITessaryXml> mine;
  ASSERT_EQ(component_.factory()->CreateInstance(nullptr, IID_ITessaryXml, mine.putVoid()), S_OK);
  LONG success = 0;
  ASSERT_EQ(mine->LoadXml(bstr("<mine><a>1</a><b>2</b></mine>").get(), &success), S_OK);
  Bstr before;
  ASSERT_EQ(mine->GetXml(before.out()), S_OK);
  ComPtr<ITessaryXml> a;
  ASSERT_EQ(mine->FirstChild(a.put()), S_OK);
  EXPECT_EQ(mine->AddChildTree(theirs.get()), E_FAIL);
  EXPECT_EQ(a->SwapNode(theirChild.get()), E_FAIL);
  EXPECT_EQ(a->SwapTree(theirChild.get()), E_FAIL);
  ComPtr<ITessaryXml> found;
  ASSERT_EQ(mine->SearchForTag(theirChild.get(), bstr("b").get(), found.put()), S_OK);
  ASSERT_TRUE(found);
  Bstr foundText, after;
  found->get_Content(foundText.out());
  // The b of this thread's tree holds 2 and the other tree's b holds x, so the content tells which
  // tree was searched.
  EXPECT_EQ(utf8(foundText), "2");
  ASSERT_EQ(mine->GetXml(after.out()), S_OK);
  EXPECT_EQ(utf8(after), utf8(before));
  // Released by hand because the locals would otherwise live until after the check below and keep
  // the component in use.
  theirChild.reset();
  theirs.reset();
  found.reset();
  a.reset();
  mine.reset();
  EXPECT_TRUE(component_.canUnloadNow());
}

} // namespace
