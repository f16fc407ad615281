/*
 * Keeps the sinks connected to an event source, calls them when an event fires, and lists sinks
 * and connection points to clients. Advise stores a sink under a cookie, fire calls each stored
 * sink through IDispatch, and Unadvise or disconnectAll drops them. Enumerators work on their own
 * copy of a list, so later changes do not disturb them. The sink list has no lock here, so callers
 * on several threads must take turns.
 */
#include "platform/com/connection_point.h"

#include <algorithm>

#include "platform/com/object.h"

namespace com {
namespace {

using Connection = std::pair<DWORD, ComPtr<IUnknown>>;

CONNECTDATA connectData(const Connection& c) {
  // The temporary ComPtr adds a reference and detach leaves it to the caller, who must release it.
  return {ComPtr<IUnknown>(c.second).detach(), c.first};
}
IConnectionPoint* pointOf(const ComPtr<IConnectionPoint>& p) {
  return ComPtr<IConnectionPoint>(p).detach();
}

// A snapshot of the items at the time it was asked for; Next hands each one
// out with a reference of the caller's own.
template <class IEnum, class Out, class Item, Out (*handOut)(const Item&)>
class SnapshotEnumerator final : public Object<IEnum> {
public:
  SnapshotEnumerator(IUnknown* outer, std::vector<Item> items, size_t position = 0)
      : Object<IEnum>(outer), items_(std::move(items)), position_(position) {}

  // fetched may be null only when at most one item is asked for. With 3 items and position 2,
  // Next(2) hands out one, sets fetched to 1 and returns S_FALSE.
  HRESULT Next(ULONG count, Out* out, ULONG* fetched) override {
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    for (; n < count && position_ < items_.size(); ++n, ++position_)
      out[n] = handOut(items_[position_]);
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const size_t left = items_.size() - position_;
    // Moves by no more than what is left, so position_ never passes the end: with 3 items at
    // position 1, Skip(5) stops at 3 and returns S_FALSE.
    position_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  // The clone goes on from where this one stands.
  HRESULT Clone(IEnum** out) override {
    if (!out) return E_POINTER;
    return createInstance<SnapshotEnumerator>(nullptr, IEnum::iid(), reinterpret_cast<void**>(out),
                                              items_, position_);
  }

private:
  std::vector<Item> items_;
  size_t position_;
};

using ConnectionEnumerator =
    SnapshotEnumerator<IEnumConnections, CONNECTDATA, Connection, &connectData>;
using PointEnumerator = SnapshotEnumerator<IEnumConnectionPoints, IConnectionPoint*,
                                           ComPtr<IConnectionPoint>, &pointOf>;

} // namespace

ConnectionPoint::~ConnectionPoint() = default;

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* pIID) {
  if (!pIID) return E_POINTER;
  *pIID = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
  if (!ppCPC) return E_POINTER;
  *ppCPC = container_;
  container_->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
  if (!pUnkSink || !pdwCookie) return E_POINTER;
  *pdwCookie = 0;
  ComPtr<IUnknown> sink;
  // The pointer kept is the one the sink gives for iid_, not the one passed in. fire relies on
  // this when it casts it to IDispatch.
  if (FAILED(pUnkSink->QueryInterface(iid_, sink.putVoid())) || !sink) {
    return CONNECT_E_CANNOTCONNECT;
  }
  *pdwCookie = nextCookie_++;
  // Cookies come from a rising counter, so one freed by Unadvise is not handed out again until the
  // counter wraps.
  sinks_.emplace_back(*pdwCookie, std::move(sink));
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD dwCookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->first == dwCookie) {
      // Releasing a sink may run its destructor, which may call back here; by then the entry is
      // gone and the loop's iterator is no longer used.
      ComPtr<IUnknown> leaving = std::move(it->second); // released after the list is whole
      sinks_.erase(it);
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
  if (!ppEnum) return E_POINTER;
  return createInstance<ConnectionEnumerator>(nullptr, IID_IEnumConnections,
                                              reinterpret_cast<void**>(ppEnum), sinks_);
}

// The copy holds references too, so a sink that disconnects during the event stays alive until the
// loop ends and may still be called. A sink added meanwhile waits for the next event. The
// arguments stay the caller's to clear.
void ConnectionPoint::fire(DISPID dispid, VARIANT* argsLastFirst, UINT argCount) {
  // A sink may disconnect while it is called: work on a copy of the list.
  const auto sinks = sinks_;
  DISPPARAMS params{argsLastFirst, nullptr, argCount, 0};
  for (const auto& [cookie, sink] : sinks) {
    // The sink was queried for a dispatch interface, so it is an IDispatch.
    IDispatch* dispatch = reinterpret_cast<IDispatch*>(sink.get());
    VARIANT result;
    VariantInit(&result);
    // The returned HRESULT is ignored, so one failing sink does not keep the event from the
    // others.
    dispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                     nullptr, nullptr);
    // A sink may return a value that owns memory, such as a string, so the result is cleared after
    // each call.
    VariantClear(&result);
  }
}

void ConnectionPoint::disconnectAll() {
  // The sinks are released when gone leaves scope, after sinks_ is empty, so a callback from a
  // sink's release sees no connections. The clear is needed because a moved-from vector has no
  // promised contents.
  auto gone = std::move(sinks_);
  sinks_.clear();
}

// The first point whose interface matches is returned with a reference for the caller; without a
// match *ppCP is null.
HRESULT findConnectionPoint(std::initializer_list<ConnectionPoint*> points, REFIID riid,
                            IConnectionPoint** ppCP) {
  if (!ppCP) return E_POINTER;
  *ppCP = nullptr;
  for (ConnectionPoint* point : points) {
    if (point->iid() == riid) {
      *ppCP = point;
      point->AddRef();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT enumConnectionPoints(std::initializer_list<ConnectionPoint*> points,
                             IEnumConnectionPoints** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = nullptr;
  // Each item takes its own reference, so the points outlive the call for as long as the
  // enumerator holds them.
  std::vector<ComPtr<IConnectionPoint>> items;
  for (ConnectionPoint* point : points)
    items.emplace_back(point);
  return createInstance<PointEnumerator>(nullptr, IEnumConnectionPoints::iid(),
                                         reinterpret_cast<void**>(ppEnum), std::move(items));
}

} // namespace com
