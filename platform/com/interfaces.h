/*
 * Declares the binary contract between objects and their callers: vtable layouts, identifiers and
 * the plain structs passed through them. The interfaces fall into groups that work together:
 * identity and lifetime, late-bound calls, object creation, error reporting, events through
 * connection points, and class information. Reordering, inserting or removing a virtual method
 * shifts the slots after it and breaks callers built against the old layout. The same holds for
 * struct fields and for the identifier values.
 */
#pragma once
// The runtime's standard interfaces as abstract structs, methods in their
// fixed slot order. There is no virtual destructor (it would take a slot);
// the protected one only keeps callers from deleting through an interface.
//
// Each interface names its identifier (iid()) and the interface it extends
// (Base), so helpers can answer QueryInterface for the whole chain.

#include "platform/com/types.h"

// Declared but not defined here: the signatures below use it only through pointers, so this header
// does not need variant.h.
struct VARIANT;
typedef VARIANT VARIANTARG;
struct ITypeInfo; // no binary type information on this platform
struct IEnumConnectionPoints;

// Arguments of one Invoke call. Named arguments occupy the front of rgvarg and are paired by index
// with rgdispidNamedArgs, so cNamedArgs may not exceed cArgs. For f(a, b, c), rgvarg holds c, b,
// a.
struct DISPPARAMS {
  VARIANTARG* rgvarg; // the arguments, last one first
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

// Failure details that accompany DISP_E_EXCEPTION. The caller of Invoke owns the three strings and
// frees them.
struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  // When set, the caller runs this to have the remaining fields filled in; dispatchInvoke zeroes
  // it and fills its fields at once.
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

struct CONNECTDATA;

// Root of the interfaces here and the only one without a Base alias, which is how answersIid
// recognises the end of a chain. Its three methods take the first three slots of every interface
// below.
struct IUnknown {
  static constexpr IID iid() {
    return {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  }
  // Success hands the caller a reference that it must release. Asking for IID_IUnknown must give
  // the same pointer each time, as that pointer is the object's identity.
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

protected:
  ~IUnknown() = default;
};

// Late-bound calls: a name is turned into a DISPID with GetIDsOfNames, then Invoke is called with
// that DISPID.
struct IDispatch : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid() {
    return {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  }
  virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                DISPID* rgDispId) = 0;
  // riid is reserved and must be IID_NULL. puArgErr receives an index into rgvarg, thus counted
  // from the last argument.
  virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                         DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                         UINT* puArgErr) = 0;

protected:
  ~IDispatch() = default;
};

struct IClassFactory : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid() {
    return {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  }
  // A non-null pUnkOuter asks for aggregation, and then riid must be IID_IUnknown, because the
  // outer object needs the inner, non-delegating unknown.
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  // Keeps the server loaded while no object exists; calls with true and false must balance.
  virtual HRESULT LockServer(BOOL fLock) = 0;

protected:
  ~IClassFactory() = default;
};

struct ISupportErrorInfo : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid() {
    return {0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
  }
  // S_OK says that methods of riid leave an error object when they fail, so the caller may trust
  // GetErrorInfo to describe that failure.
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

protected:
  ~ISupportErrorInfo() = default;
};

// Reading side of an error object. The strings returned belong to the caller.
struct IErrorInfo : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid() {
    return {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
  }
  virtual HRESULT GetGUID(GUID* pGUID) = 0;
  virtual HRESULT GetSource(BSTR* pBstrSource) = 0;
  virtual HRESULT GetDescription(BSTR* pBstrDescription) = 0;
  virtual HRESULT GetHelpFile(BSTR* pBstrHelpFile) = 0;
  virtual HRESULT GetHelpContext(DWORD* pdwHelpContext) = 0;

protected:
  ~IErrorInfo() = default;
};

// Writing side of an error object; SetErrorInfo takes an IErrorInfo, so the creator queries for
// that once the fields are set.
struct ICreateErrorInfo : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid() {
    return {0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
  }
  virtual HRESULT SetGUID(REFGUID rguid) = 0;
  virtual HRESULT SetSource(LPOLESTR szSource) = 0;
  virtual HRESULT SetDescription(LPOLESTR szDescription) = 0;
  virtual HRESULT SetHelpFile(LPOLESTR szHelpFile) = 0;
  virtual HRESULT SetHelpContext(DWORD dwHelpContext) = 0;

protected:
  ~ICreateErrorInfo() = default;
};

struct IConnectionPoint;

// Entry point for a client that wants events: it finds the point for an outgoing interface here,
// then calls Advise on it.
struct IConnectionPointContainer : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid() {
    return {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  }
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;

protected:
  ~IConnectionPointContainer() = default;
};

struct IEnumConnections;

struct IEnumConnectionPoints : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid() {
    return {0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  }
  // Returns S_FALSE when fewer than cConnections items were left; pcFetched tells how many were
  // stored, and the caller releases those.
  virtual HRESULT Next(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) = 0;
  virtual HRESULT Skip(ULONG cConnections) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** ppEnum) = 0;

protected:
  ~IEnumConnectionPoints() = default;
};

struct IConnectionPoint : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid() {
    return {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  }
  virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  // The cookie written here is the only handle Unadvise accepts, so the client must keep it as
  // long as it is connected.
  virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  virtual HRESULT Unadvise(DWORD dwCookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** ppEnum) = 0;

protected:
  ~IConnectionPoint() = default;
};

// One live connection as the enumerator reports it; the receiver releases pUnk.
struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid() {
    return {0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  }
  virtual HRESULT Next(ULONG cConnections, CONNECTDATA* rgcd, ULONG* pcFetched) = 0;
  virtual HRESULT Skip(ULONG cConnections) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** ppEnum) = 0;

protected:
  ~IEnumConnections() = default;
};

struct IProvideClassInfo : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid() {
    return {0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  }
  virtual HRESULT GetClassInfo(ITypeInfo** ppTI) = 0;

protected:
  ~IProvideClassInfo() = default;
};

// Base names IProvideClassInfo instead of IUnknown, so an object deriving from this one also
// answers the shorter interface: answersIid tries this iid, then that of Base.
struct IProvideClassInfo2 : IProvideClassInfo {
  using Base = IProvideClassInfo;
  static constexpr IID iid() {
    return {0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
  }
  virtual HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) = 0;

protected:
  ~IProvideClassInfo2() = default;
};

struct IPropertyNotifySink : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid() {
    return {0x9BFBBC02, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  }
  virtual HRESULT OnChanged(DISPID dispID) = 0;
  // Asked before a change; S_FALSE from the sink refuses it, while OnChanged comes after the fact.
  virtual HRESULT OnRequestEdit(DISPID dispID) = 0;

protected:
  ~IPropertyNotifySink() = default;
};

// Built from iid() at compile time, so the constants cannot drift from the interfaces and can be
// used in constant tables.
constexpr IID IID_IUnknown = IUnknown::iid();
constexpr IID IID_IDispatch = IDispatch::iid();
constexpr IID IID_IClassFactory = IClassFactory::iid();
constexpr IID IID_ISupportErrorInfo = ISupportErrorInfo::iid();
constexpr IID IID_IErrorInfo = IErrorInfo::iid();
constexpr IID IID_ICreateErrorInfo = ICreateErrorInfo::iid();
constexpr IID IID_IConnectionPointContainer = IConnectionPointContainer::iid();
constexpr IID IID_IConnectionPoint = IConnectionPoint::iid();
constexpr IID IID_IEnumConnections = IEnumConnections::iid();
constexpr IID IID_IProvideClassInfo = IProvideClassInfo::iid();
constexpr IID IID_IProvideClassInfo2 = IProvideClassInfo2::iid();
constexpr IID IID_IPropertyNotifySink = IPropertyNotifySink::iid();
