#pragma once
// Connection points: an object that raises events keeps one ConnectionPoint
// per outgoing interface as a member and answers IConnectionPointContainer
// with findConnectionPoint and enumConnectionPoints. Sinks connect with
// Advise and leave with Unadvise; fire() calls each sink's IDispatch::Invoke
// in the order they connected. A connection point lives inside its object, so its AddRef and
// Release go to the object.

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/interfaces.h"
#include "platform/com/variant.h"

namespace com {

class ConnectionPoint final : public IConnectionPoint {
public:
  // owner is any interface of the object that holds this point; container
  // is its IConnectionPointContainer.
  ConnectionPoint(IUnknown* owner, IConnectionPointContainer* container, const IID& iid)
      : owner_(owner), container_(container), iid_(iid) {}
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return owner_->AddRef(); }
  ULONG Release() override { return owner_->Release(); }

  HRESULT GetConnectionInterface(IID* pIID) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
  HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
  HRESULT Unadvise(DWORD dwCookie) override;
  HRESULT EnumConnections(IEnumConnections** ppEnum) override;

  const IID& iid() const { return iid_; }
  // Invokes dispid as a method on every sink with args given last one first
  // (as DISPPARAMS holds them); the sinks' results and failures are ignored.
  void fire(DISPID dispid, VARIANT* argsLastFirst, UINT argCount);
  // Lets every sink go (when the object is released).
  void disconnectAll();

  ~ConnectionPoint();

private:
  IUnknown* owner_;
  IConnectionPointContainer* container_;
  IID iid_;
  DWORD nextCookie_ = 1;
  std::vector<std::pair<DWORD, ComPtr<IUnknown>>> sinks_;
};

// FindConnectionPoint and EnumConnectionPoints over an object's points.
HRESULT findConnectionPoint(std::initializer_list<ConnectionPoint*> points, REFIID riid,
                            IConnectionPoint** ppCP);
HRESULT enumConnectionPoints(std::initializer_list<ConnectionPoint*> points,
                             IEnumConnectionPoints** ppEnum);

} // namespace com
