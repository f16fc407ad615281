/*
 * Checks that a link between a subject and an observer is undone from whichever side is destroyed
 * first. Each test attaches real objects, ends one by resetting its pointer or leaving a scope,
 * then reads the survivor's id list. Ids are saved beforehand, since the object can't be asked
 * once it is gone.
 */
#include "tessaryxml/zip/links/subject_observer.h"

#include <memory>

#include <gtest/gtest.h>

namespace tessaryxml {
namespace {

struct CountingObserver : Observer {
  void subjectGone(int32_t tag) override {
    ++calls;
    lastTag = tag;
  }
  int calls = 0;
  // Starts at -1 because a subject's tag defaults to 0, so an untouched value can't pass for a
  // delivered one.
  int32_t lastTag = -1;
};

TEST(SubjectObserver, SubjectGoingFirstTellsTheObserverOnce) {
  CountingObserver observer;
  auto subject = std::make_unique<Subject>();
  subject->tag = 7;
  const int32_t id = subject->subjectId();
  subject->attachObserver(&observer);
  subject->attachObserver(&observer); // twice: still one link
  EXPECT_EQ(subject->observerIds().getSize(), 1);
  EXPECT_EQ(observer.subjectIds().getSize(), 1);
  EXPECT_EQ(lookupSubject(id), subject.get());
  subject.reset();
  EXPECT_EQ(observer.calls, 1);
  EXPECT_EQ(observer.lastTag, 7);
  EXPECT_EQ(observer.subjectIds().getSize(), 0);
  EXPECT_EQ(lookupSubject(id), nullptr);
}

TEST(SubjectObserver, ObserverGoingFirstIsForgotten) {
  Subject subject;
  auto observer = std::make_unique<CountingObserver>();
  const int32_t id = observer->observerId();
  subject.attachObserver(observer.get());
  observer.reset();
  EXPECT_EQ(subject.observerIds().getSize(), 0);
  EXPECT_EQ(lookupObserver(id), nullptr);
}

TEST(SubjectObserver, OneOfTwoSubjectsGoingLeavesTheOtherLink) {
  CountingObserver observer;
  auto first = std::make_unique<Subject>();
  Subject second;
  first->attachObserver(&observer);
  second.attachObserver(&observer);
  first.reset();
  EXPECT_EQ(observer.calls, 1);
  ASSERT_EQ(observer.subjectIds().getSize(), 1);
  EXPECT_EQ(observer.subjectIds().get(0), second.subjectId());
  EXPECT_EQ(second.observerIds().getSize(), 1);
}

TEST(SubjectObserver, IdsAreNeverReusedAndNullIsIgnored) {
  int32_t previous;
  {
    // The inner scope destroys this subject before the next is built, so a scheme that recycled
    // freed ids would fail the comparison below.
    Subject s;
    previous = s.subjectId();
    s.attachObserver(nullptr);
    EXPECT_EQ(s.observerIds().getSize(), 0);
  }
  Subject next;
  EXPECT_GT(next.subjectId(), previous);
}

} // namespace
} // namespace tessaryxml
