#include "tessaryxml/zip/links/subject_observer.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "tessaryxml/base/hash_table.h"

namespace tessaryxml {
namespace {

constexpr int32_t kMaxNotified = 100000;

// The objects of one kind by id, for every thread of the process: each lookup, entry and
// removal under the registry's lock. A link itself joins objects of one thread.
class Registry {
public:
  void* get(int32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return table_.get(static_cast<uint32_t>(id));
  }
  void set(int32_t id, void* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    table_.set(static_cast<uint32_t>(id), object);
  }
  void remove(int32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    table_.remove(static_cast<uint32_t>(id));
  }

private:
  std::mutex mutex_;
  HashTable table_{1000};
};

// Created on first use and kept until the module unloads.
Registry& subjects() {
  static Registry* registry = new Registry;
  return *registry;
}
Registry& observers() {
  static Registry* registry = new Registry;
  return *registry;
}
std::atomic<int32_t> nextSubjectId{1};
std::atomic<int32_t> nextObserverId{1};

} // namespace

Subject* lookupSubject(int32_t id) {
  return static_cast<Subject*>(subjects().get(id));
}

Observer* lookupObserver(int32_t id) {
  return static_cast<Observer*>(observers().get(id));
}

Subject::Subject() : id_(nextSubjectId.fetch_add(1, std::memory_order_relaxed)) {
  subjects().set(id_, this);
}

Subject::~Subject() {
  subjects().remove(id_);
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

Observer::Observer() : id_(nextObserverId.fetch_add(1, std::memory_order_relaxed)) {
  observers().set(id_, this);
}

Observer::~Observer() {
  observers().remove(id_);
  for (int32_t i = 0; i < subjects_.getSize(); ++i) {
    Subject* subject = lookupSubject(subjects_.get(i));
    if (subject) subject->observers_.removeAllEqual(id_);
  }
}

} // namespace tessaryxml
