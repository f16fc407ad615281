#pragma once

// Weak links between a watched object (Subject) and its watchers (Observer), kept by numeric
// id: each side holds only the other side's ids and resolves them through a process-wide
// registry, so either side may be destroyed first without leaving the other a dangling
// pointer. Ids are never reused. The registries serve every thread; the two sides of a link
// belong to one thread (an archive and its entries' wrappers).

#include <cstdint>

#include "tessaryxml/base/ext_int_array.h"

namespace tessaryxml {

class Observer;

class Subject {
public:
  Subject();
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;
  // Tells every live observer (unless there are more than 100000 of them).
  virtual ~Subject();

  // Links the observer once; null is ignored.
  void attachObserver(Observer* observer);

  int32_t subjectId() const { return id_; }
  const ExtIntArray& observerIds() const { return observers_; }

  int32_t tag = 0; // passed to the observers when the subject goes

private:
  friend class Observer;
  int32_t id_;
  ExtIntArray observers_{20, 20};
};

class Observer {
public:
  Observer();
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;
  virtual ~Observer();

  // A subject this observer watches is being destroyed.
  virtual void subjectGone(int32_t) {}

  int32_t observerId() const { return id_; }
  const ExtIntArray& subjectIds() const { return subjects_; }

private:
  friend class Subject;
  int32_t id_;
  ExtIntArray subjects_{20, 20};
};

// The live object registered under the id, or null.
Subject* lookupSubject(int32_t id);
Observer* lookupObserver(int32_t id);

} // namespace tessaryxml
