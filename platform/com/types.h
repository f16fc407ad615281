/*
 * Gives the runtime its common vocabulary of fixed-width names, the GUID type with its comparison,
 * and the numeric constants that functions pass and return. A result code is a signed 32-bit
 * number whose sign bit means failure, so success and failure are told apart by sign alone. The
 * failure constants are built through hresult, which turns the usual unsigned hex spelling into
 * that signed form.
 */
#pragma once
// The scalar types, GUIDs and result codes of the component object runtime.
// Widths are those the interfaces were defined with, whatever the platform's
// own: HRESULT and LONG (the interfaces' "long") are 32 bits, VARIANT_BOOL is
// 16. Text is UTF-16 in char16_t.

#include <cstdint>

typedef int32_t HRESULT;
typedef int32_t SCODE;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint8_t BYTE;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int32_t BOOL;
typedef int16_t VARIANT_BOOL;
typedef uint16_t VARTYPE;
typedef int32_t DISPID;
typedef uint32_t LCID;
typedef double DATE;

typedef char16_t OLECHAR;
// The same type as LPOLESTR, so the compiler cannot catch a plain literal passed where a BSTR is
// expected, although a BSTR needs its byte count stored in front of the text.
typedef OLECHAR* BSTR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

// The members add up to 16 bytes with no padding: 4 + 2 + 2 + 8. The first three are numbers in
// the machine's byte order, while Data4 is a plain run of bytes.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
// Compares member by member so that it can run in constant expressions, where memcmp is not
// available.
constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
inline bool IsEqualGUID(const GUID& a, const GUID& b) {
  return a == b;
}

// Aliases and not separate types, so passing a class id where an interface id belongs compiles
// without complaint.
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr IID IID_NULL = GUID_NULL;
constexpr CLSID CLSID_NULL = GUID_NULL;

// S_FALSE is 1 and therefore counts as success; code that needs the full result must compare with
// S_OK.
constexpr bool SUCCEEDED(HRESULT hr) {
  return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
  return hr < 0;
}
// A literal such as 0x80004005 is larger than the largest int32_t, so the cast maps it to the
// negative number with the same bits.
constexpr HRESULT hresult(uint32_t code) {
  return static_cast<HRESULT>(code);
}
// Wraps a positive system error in the 0x8007 range, keeping its low 16 bits: 5 becomes
// 0x80070005, the value of E_ACCESSDENIED. Zero stays S_OK, and a negative value is taken to be a
// result code already, so applying this twice does no harm.
constexpr HRESULT HRESULT_FROM_WIN32(LONG error) {
  return error <= 0 ? error : hresult((static_cast<uint32_t>(error) & 0xFFFF) | 0x80070000u);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hresult(0x80004001);
constexpr HRESULT E_NOINTERFACE = hresult(0x80004002);
constexpr HRESULT E_POINTER = hresult(0x80004003);
constexpr HRESULT E_ABORT = hresult(0x80004004);
constexpr HRESULT E_FAIL = hresult(0x80004005);
constexpr HRESULT E_UNEXPECTED = hresult(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = hresult(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = hresult(0x8007000E);
constexpr HRESULT E_INVALIDARG = hresult(0x80070057);

constexpr HRESULT CLASS_E_NOAGGREGATION = hresult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresult(0x80040111);
constexpr HRESULT REGDB_E_READREGDB = hresult(0x80040150);
constexpr HRESULT REGDB_E_CLASSNOTREG = hresult(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = hresult(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = hresult(0x800401F3);
constexpr HRESULT CO_E_DLLNOTFOUND = hresult(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = hresult(0x800401F9);

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresult(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresult(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = hresult(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = hresult(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = hresult(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = hresult(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = hresult(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = hresult(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = hresult(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = hresult(0x8002000B);
constexpr HRESULT DISP_E_ARRAYISLOCKED = hresult(0x8002000D);
constexpr HRESULT DISP_E_BADPARAMCOUNT = hresult(0x8002000E);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = hresult(0x8002802B);

constexpr HRESULT CONNECT_E_NOCONNECTION = hresult(0x80040200);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = hresult(0x80040202);

// True has all 16 bits set. Test for nonzero or against this constant, since comparing with 1
// fails.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;

// The four kinds are separate bits, so one flags word can carry several.
constexpr WORD DISPATCH_METHOD = 1;
constexpr WORD DISPATCH_PROPERTYGET = 2;
constexpr WORD DISPATCH_PROPERTYPUT = 4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 8;

constexpr LCID LOCALE_USER_DEFAULT = 0x400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x800;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
// All four contexts above combined: 0x1 + 0x2 + 0x4 + 0x10 = 0x17.
constexpr DWORD CLSCTX_ALL = 0x17;

constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;
