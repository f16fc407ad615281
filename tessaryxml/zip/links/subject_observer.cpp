#include "tessaryxml/zip/links/subject_observer.h"

#include <vector>

#include "tessaryxml/base/hash_table.h"

namespace tessaryxml {
namespace {

constexpr int32_t kMaxNotified = 100000;

// Created on first use and kept until the module unloads.
HashTable& subjects() {
  static HashTable* table = new HashTable(1000);
  return *table;
}
HashTable& observers() {
  static HashTable* table = new HashTable(1000);
  return *table;
}
int32_t nextSubjectId = 1;
int32_t nextObserverId = 1;

} // namespace

Subject* lookupSubject(int32_t id) {
  return static_cast<Subject*>(subjects().get(static_cast<uint32_t>(id)));
}

Observer* lookupObserver(int32_t id) {
  return static_cast<Observer*>(observers().get(static_cast<uint32_t>(id)));
}

Subject::Subject() : id_(nextSubjectId++) {
  subjects().set(static_cast<uint32_t>(id_), this);
}

Subject::~Subject() {
  subjects().remove(static_cast<uint32_t>(id_));
  const int32_t count = observers_.getSize();
  if (count > kMaxNotified) return;
  // A copy: an observer told here may go away and edit the list.
  std::vector<int32_t> ids(static_cast<size_t>(count));
  if (count > 0) observers_.copyTo(ids.data());
  for (int32_t id : ids) {
    Observer* observer = lookupObserver(id);
    if (!observer) continue;
    observer->subjectGone(tag);
    if (lookupObserver(id) == observer) observer->subjects_.removeAllEqual(id_);
  }
}

void Subject::attachObserver(Observer* observer) {
  if (!observer || observers_.indexOf(observer->id_) >= 0) return;
  observers_.append(observer->id_);
  observer->subjects_.append(id_);
}

Observer::Observer() : id_(nextObserverId++) {
  observers().set(static_cast<uint32_t>(id_), this);
}

Observer::~Observer() {
  observers().remove(static_cast<uint32_t>(id_));
  for (int32_t i = 0; i < subjects_.getSize(); ++i) {
    Subject* subject = lookupSubject(subjects_.get(i));
    if (subject) subject->observers_.removeAllEqual(id_);
  }
}

} // namespace tessaryxml
