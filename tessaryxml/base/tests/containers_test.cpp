/*
 * Exercises growth, ownership and out-of-range behaviour of the containers, the reference count
 * and the shared string table. Ownership is observed through Tracked, which adds to a counter in
 * the test when it is destroyed, so a count of 0 or more tells whether the container or the test
 * deletes the elements. Growth is observed through the capacity and step after appends. The
 * CommonStrings tests work on one table shared by the process, so they release what they intern
 * and leave its counts at zero.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/base/common_strings.h"
#include "tessaryxml/base/ext_int_array.h"
#include "tessaryxml/base/ext_ptr_array.h"
#include "tessaryxml/base/hash_map.h"
#include "tessaryxml/base/hash_table.h"
#include "tessaryxml/base/node_queue.h"
#include "tessaryxml/base/ref_counted.h"
#include "tessaryxml/base/ts_list.h"

namespace tessaryxml {
namespace {

// Counts its own destructions, to show who deletes what.
struct Tracked : TessaryObject {
  explicit Tracked(int* counter, int ident = 0) : deaths(counter), id(ident) {}
  ~Tracked() override { ++*deaths; }
  // Points at a counter owned by the test, which has to outlive the object because the destructor
  // writes to it.
  int* deaths;
  int id;
};

TEST(TessaryObject, SerialNumbersRise) {
  TessaryObject a;
  TessaryObject b;
  EXPECT_GE(a.serialNumber(), 100);
  // The counter is module-wide, so the difference of exactly 1 holds only while no other thread
  // creates objects between the two declarations.
  EXPECT_EQ(b.serialNumber(), a.serialNumber() + 1);
}

TEST(ExtPtrArray, DefaultArrayDoublesFromFive) {
  ExtPtrArray<Tracked> a;
  EXPECT_EQ(a.capacity(), 0);
  int deaths = 0;
  std::vector<int32_t> capacities;
  // Capacity changes when an append meets a full array: the 6th element takes 5 to 10, the 11th 10
  // to 20, the 21st 20 to 40 and the 41st 40 to 80. That is why 41 elements are used and why the
  // checks look at indexes 5, 10, 20 and 40.
  for (int i = 0; i < 41; ++i) {
    a.append(new Tracked(&deaths, i));
    capacities.push_back(a.capacity());
  }
  EXPECT_EQ(capacities[0], 5);
  EXPECT_EQ(capacities[5], 10);
  EXPECT_EQ(capacities[10], 20);
  EXPECT_EQ(capacities[20], 40);
  EXPECT_EQ(capacities[40], 80);
  // Deletes the elements and empties the array, whereas clear, tested further down, just forgets
  // them.
  a.deleteAll();
  EXPECT_EQ(deaths, 41);
  EXPECT_EQ(a.getSize(), 0);
}

// Null is a valid element and counts. The step follows the capacity: after 5 with step 5, the
// sixth append gives capacity 10 and step 10.
TEST(ExtPtrArray, SixAppendsGiveCapacityTenStepTen) {
  ExtPtrArray<Tracked> a;
  for (int i = 0; i < 6; ++i)
    a.append(nullptr);
  EXPECT_EQ(a.capacity(), 10);
  EXPECT_EQ(a.growthStep(), 10);
  EXPECT_EQ(a.elementAt(5), nullptr);
  EXPECT_EQ(a.elementAt(9), nullptr); // outside the count reads as null
}

TEST(ExtPtrArray, ConstructedArrayTakesFiveForNonPositive) {
  ExtPtrArray<Tracked> a(0, -3);
  EXPECT_EQ(a.capacity(), 5);
  EXPECT_EQ(a.growthStep(), 5);
}

TEST(ExtPtrArray, RemoveAtPopLastAndBounds) {
  int deaths = 0;
  // Stack objects: a container that deleted one of them would break the test, and the counter
  // would show it.
  Tracked t0(&deaths, 0), t1(&deaths, 1), t2(&deaths, 2);
  ExtPtrArray<Tracked> a;
  EXPECT_EQ(a.pop(), nullptr);
  EXPECT_EQ(a.last(), nullptr);
  EXPECT_EQ(a.removeAt(0), nullptr);
  a.append(&t0);
  a.append(&t1);
  // append returns the new count, not the index of the element.
  EXPECT_EQ(a.append(&t2), 3);
  EXPECT_EQ(a.removeAt(-1), nullptr);
  EXPECT_EQ(a.removeAt(3), nullptr);
  EXPECT_EQ(a.getSize(), 3);
  // The removed pointer goes back to the caller and later elements move down one slot, so t2 is
  // now at index 1.
  EXPECT_EQ(a.removeAt(1), &t1);
  EXPECT_EQ(a[1], &t2);
  EXPECT_EQ(a.last(), &t2);
  EXPECT_EQ(a.pop(), &t2);
  EXPECT_EQ(a.getSize(), 1);
  a.clear();
  EXPECT_EQ(a.getSize(), 0);
  EXPECT_EQ(deaths, 0); // clear never deletes
}

TEST(ExtPtrArray, SortsWithComparator) {
  int deaths = 0;
  ExtPtrArray<Tracked> a;
  for (int id : {5, 1, 4, 2, 3})
    a.append(new Tracked(&deaths, id));
  // The comparator receives the element pointers themselves, not pointers to slots as with qsort,
  // and its sign gives the order.
  a.sort([](const Tracked* x, const Tracked* y) { return x->id - y->id; });
  for (int32_t i = 0; i < a.getSize(); ++i)
    EXPECT_EQ(a[i]->id, i + 1);
  a.deleteAll();
  ExtPtrArray<Tracked> empty;
  empty.sort([](const Tracked*, const Tracked*) { return 0; });
}

TEST(ExtPtrArray, LargeArraysGrowGeometrically) {
  ExtPtrArray<Tracked> a;
  int growths = 0;
  int32_t capacity = a.capacity();
  for (int i = 0; i < 3000000; ++i) {
    a.append(nullptr);
    // A growth shows as a changed capacity after an append. Null elements keep three million
    // appends cheap and leave nothing to delete.
    if (a.capacity() != capacity) {
      capacity = a.capacity();
      ++growths;
    }
  }
  EXPECT_EQ(a.growthStep(), 100000);
  EXPECT_LT(growths, 30); // a fixed 100000-slot step would take over 30
}

TEST(ExtIntArray, OperationsAndGrowth) {
  // Capacity 6 and step 15: the seventh append finds the array full, so the capacity becomes 6 +
  // 15 = 21 and the step follows it to 21.
  ExtIntArray a(6, 15);
  EXPECT_EQ(a.get(0), 0);
  for (int v : {3, 1, 3, 2, 3, 4, 3})
    a.append(v);
  EXPECT_EQ(a.capacity(), 21);
  EXPECT_EQ(a.growthStep(), 21);
  EXPECT_EQ(a.indexOf(2), 3);
  EXPECT_EQ(a.indexOf(9), -1);
  // The array 3,1,3,2,3,4,3 closes up to 1,2,4: the order of the survivors is kept.
  a.removeAllEqual(3);
  std::vector<int32_t> out(a.getSize());
  // copyTo is given no length, so the vector must already have room for getSize numbers.
  a.copyTo(out.data());
  EXPECT_EQ(out, (std::vector<int32_t>{1, 2, 4}));
  // Indexes outside the count are ignored, so only the removal at 0 takes effect and 2,4 remain.
  a.removeAt(5);
  a.removeAt(-1);
  a.removeAt(0);
  EXPECT_EQ(a.getSize(), 2);
  EXPECT_EQ(a.get(0), 2);
  // Index 2 is now past the count and reads as 0, which a caller cannot tell from a stored 0.
  EXPECT_EQ(a.get(2), 0);
  ExtIntArray d;
  EXPECT_EQ(d.capacity(), 80);
  EXPECT_EQ(d.growthStep(), 200);
}

TEST(Queue, FirstInFirstOut) {
  Queue q;
  EXPECT_TRUE(q.isEmpty());
  EXPECT_EQ(q.pop(), nullptr);
  // Made-up addresses: they work because the queue stores node pointers without ever reading the
  // nodes, in its destructor too.
  auto* n1 = reinterpret_cast<TreeNode*>(0x10);
  auto* n2 = reinterpret_cast<TreeNode*>(0x20);
  q.push(n1);
  q.push(n2);
  EXPECT_EQ(q.pop(), n1);
  // Pushing again while n2 still waits checks that order survives a mix of pushes and pops.
  q.push(n1);
  EXPECT_EQ(q.pop(), n2);
  EXPECT_EQ(q.pop(), n1);
  EXPECT_TRUE(q.isEmpty());
  q.push(n2); // left for the destructor
}

TEST(TS_List, PushFrontAndRemovePayload) {
  int a = 0, b = 0, c = 0;
  TS_List list;
  list.pushFront(&a);
  list.pushFront(&b);
  list.pushFront(&c);
  EXPECT_EQ(list.getSize(), 3);
  EXPECT_EQ(list.head()->payload(), &c);
  EXPECT_EQ(list.tail()->payload(), &a);
  // The temporary is a different item with the same payload, so the comparison is by payload
  // pointer, not by item.
  EXPECT_TRUE(list.head()->samePayload(TS_ListItem(&c)));
  // The list is c, b, a. Taking out the middle item must mend both directions, hence the look
  // forward from the head and backward from the tail.
  list.removePayload(&b);
  EXPECT_EQ(list.head()->next()->payload(), &a);
  EXPECT_EQ(list.tail()->previous()->payload(), &c);
  list.removePayload(&b); // absent
  list.removePayload(&a);
  EXPECT_EQ(list.tail()->payload(), &c);
  EXPECT_EQ(list.getSize(), 1);
  list.clear();
  EXPECT_EQ(list.head(), nullptr);
  EXPECT_EQ(list.tail(), nullptr);
}

TEST(HashMap, HashFollowsTheComponentsFormula) {
  HashMap map(400);
  // h("ab") = (97 * 257 + 98) % 65521 = 25027; 25027 % 400 = 227.
  EXPECT_EQ(map.hashKey("ab"), 227u);
  // With no bytes the hash stays 0. In the next case, -1 read as unsigned is 4294967295, which
  // gives bucket 95 of 400.
  EXPECT_EQ(map.hashKey(""), 0u);
  // A negative first byte gives a negative remainder read as unsigned.
  EXPECT_EQ(map.hashKey("\xFF"), static_cast<uint32_t>(-1) % 400u);
  // Worked through: -257 + 65 is 4294967104 as unsigned, which leaves 33 after division by 65521,
  // so the key lands in bucket 33.
  const uint32_t h = ((static_cast<uint32_t>(-1) * 257u) + 0x41u) % 65521u;
  // The literal is split because "\xFFA" would be read as one hexadecimal escape.
  EXPECT_EQ(map.hashKey("\xFF"
                        "A"),
            h % 400u);
}

TEST(HashMap, OwnsAndReplacesValues) {
  int deaths = 0;
  {
    // Three buckets for 21 keys force several keys into one bucket, so lookup and removal have to
    // walk past other entries.
    HashMap map(3);
    auto* first = new Tracked(&deaths, 1);
    map.put("key", first);
    EXPECT_EQ(map.get("key"), first);
    EXPECT_EQ(map.get("KEY"), nullptr);
    map.put("key", first); // the same object is kept
    EXPECT_EQ(deaths, 0);
    // A different object under an existing key makes the map delete the old one at once.
    map.put("key", new Tracked(&deaths, 2));
    EXPECT_EQ(deaths, 1);
    TessaryObject* value = nullptr;
    StringBuffer* key = map.getWithKey("key", &value);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->equals("key"));
    EXPECT_EQ(static_cast<Tracked*>(value)->id, 2);
    TessaryObject* untouched = first;
    EXPECT_EQ(map.getWithKey("none", &untouched), nullptr);
    EXPECT_EQ(untouched, first);
    // intToText reuses its buffer on the next call, so these keys can be found later only if the
    // map copies the text.
    for (int i = 0; i < 20; ++i)
      map.put(intToText(i), new Tracked(&deaths, i));
    map.remove("7");
    map.remove("absent");
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(map.get("7"), nullptr);
    EXPECT_EQ(static_cast<Tracked*>(map.get("8"))->id, 8);
  }
  // One replaced value, one removed value, and the 20 left ("key" and 19 numbers) deleted with the
  // map: 22.
  EXPECT_EQ(deaths, 22);
}

TEST(HashTable, SetsGetsAndRemovesWithoutOwning) {
  int values[3] = {};
  HashTable table(1000);
  table.set(5, &values[0]);
  // 1005 % 1000 is 5, so both keys share a chain; removing one must leave the other reachable.
  table.set(1005, &values[1]); // same bucket
  EXPECT_EQ(table.get(5), &values[0]);
  EXPECT_EQ(table.get(1005), &values[1]);
  table.set(5, &values[2]);
  EXPECT_EQ(table.get(5), &values[2]);
  table.remove(5);
  table.remove(77);
  EXPECT_EQ(table.get(5), nullptr);
  EXPECT_EQ(table.get(1005), &values[1]);
}

TEST(RefCountedObject, ReleaseDeletesAtLastReference) {
  struct Counted : RefCountedObject {
    explicit Counted(int* counter) : deaths(counter) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
  };
  int deaths = 0;
  auto* c = new Counted(&deaths);
  // The count starts at 0, so a creator must call addRef before anything releases the object.
  EXPECT_EQ(c->refCount(), 0);
  c->addRef();
  c->addRef();
  EXPECT_EQ(c->release(), 1);
  EXPECT_EQ(deaths, 0);
  // The last release deletes the object and still returns 0; the pointer must not be used after
  // this.
  EXPECT_EQ(c->release(), 0);
  EXPECT_EQ(deaths, 1);
}

TEST(CommonStrings, SharesOneBufferPerText) {
  CommonStrings& table = commonStrings();
  EXPECT_EQ(&table, &commonStrings());
  StringBuffer* a = table.intern("Settings");
  StringBuffer* b = table.intern("Settings");
  EXPECT_EQ(a, b);
  EXPECT_TRUE(a->equals("Settings"));
  EXPECT_EQ(table.userCount("Settings"), 2);
  table.release("Settings");
  EXPECT_EQ(table.userCount("Settings"), 1);
  // The count goes 2, 1 and back to 2 here. One remaining user was enough to keep the same buffer
  // alive.
  EXPECT_EQ(table.intern("Settings"), a);
  table.release("Settings");
  table.release("Settings");
  EXPECT_EQ(table.userCount("Settings"), 0);
  table.release("Settings"); // absent: nothing
  table.release(nullptr);
}

TEST(CommonStrings, ServesThreadsAtOnce) {
  // Threads interning and releasing the same texts and texts of their own: every count
  // comes out right and each text keeps one buffer.
  CommonStrings& table = commonStrings();
  // This use is held until the threads have ended, so the count of "shared" cannot reach zero and
  // the pointer stays valid for comparison.
  StringBuffer* shared = table.intern("shared");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&table, shared, t] {
      const std::string own = "own" + std::to_string(t);
      for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(table.intern("shared"), shared);
        table.intern(own.c_str());
        // Fifty texts come and go in all four threads, so entries are created and dropped while
        // other threads look them up.
        table.intern(("t" + std::to_string(i % 50)).c_str());
        table.release(("t" + std::to_string(i % 50)).c_str());
        // Released on odd passes only: 5000 interns less 2500 releases leave 2500. No other thread
        // uses this text, so the count is exact while they still run.
        if (i % 2) table.release(own.c_str());
        table.release("shared");
      }
      EXPECT_EQ(table.userCount(own.c_str()), 2500);
    });
  }
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(table.userCount("shared"), 1);
  EXPECT_EQ(table.userCount("t7"), 0);
  table.release("shared");
  for (int t = 0; t < 4; ++t) {
    const std::string own = "own" + std::to_string(t);
    // Drains the 2500 uses each thread left behind, so the shared table holds none of these texts
    // afterwards.
    while (table.userCount(own.c_str()) > 0)
      table.release(own.c_str());
  }
}

} // namespace
} // namespace tessaryxml
