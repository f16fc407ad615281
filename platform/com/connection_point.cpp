#include "platform/com/connection_point.h"

#include "platform/com/object.h"

namespace com {
namespace {

// A snapshot of the connections at the time it was asked for.
class ConnectionEnumerator final : public Object<IEnumConnections> {
public:
  ConnectionEnumerator(IUnknown* outer, std::vector<std::pair<DWORD, ComPtr<IUnknown>>> sinks)
      : Object(outer), sinks_(std::move(sinks)) {}

  HRESULT Next(ULONG count, CONNECTDATA* out, ULONG* fetched) override {
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    for (; n < count && position_ < sinks_.size(); ++n, ++position_) {
      out[n].dwCookie = sinks_[position_].first;
      out[n].pUnk = ComPtr<IUnknown>(sinks_[position_].second).detach();
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const size_t left = sinks_.size() - position_;
    position_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumConnections** out) override {
    if (!out) return E_POINTER;
    return createInstance<ConnectionEnumerator>(nullptr, IID_IEnumConnections,
                                                reinterpret_cast<void**>(out), sinks_);
  }

private:
  std::vector<std::pair<DWORD, ComPtr<IUnknown>>> sinks_;
  size_t position_ = 0;
};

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
  if (FAILED(pUnkSink->QueryInterface(iid_, sink.putVoid())) || !sink) {
    return CONNECT_E_CANNOTCONNECT;
  }
  *pdwCookie = nextCookie_++;
  sinks_.emplace_back(*pdwCookie, std::move(sink));
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD dwCookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->first == dwCookie) {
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

void ConnectionPoint::fire(DISPID dispid, VARIANT* argsLastFirst, UINT argCount) {
  // A sink may disconnect while it is called: work on a copy of the list.
  const auto sinks = sinks_;
  DISPPARAMS params{argsLastFirst, nullptr, argCount, 0};
  for (const auto& [cookie, sink] : sinks) {
    // The sink was queried for a dispatch interface, so it is an IDispatch.
    IDispatch* dispatch = reinterpret_cast<IDispatch*>(sink.get());
    VARIANT result;
    VariantInit(&result);
    dispatch->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                     nullptr, nullptr);
    VariantClear(&result);
  }
}

void ConnectionPoint::disconnectAll() {
  auto gone = std::move(sinks_);
  sinks_.clear();
}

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

} // namespace com
