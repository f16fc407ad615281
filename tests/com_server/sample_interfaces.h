#pragma once
// The interfaces of the small server the end-to-end tests build, as a client
// declares them: slot order is all that binds the two sides.

#include "platform/com/interfaces.h"

// {6F1D2A3B-1111-4C5D-8E9F-0123456789AB}
constexpr CLSID CLSID_Sample{
    0x6F1D2A3B, 0x1111, 0x4C5D, {0x8E, 0x9F, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
// {6F1D2A3B-4444-4C5D-8E9F-0123456789AB}
constexpr GUID LIBID_SampleLib{
    0x6F1D2A3B, 0x4444, 0x4C5D, {0x8E, 0x9F, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
// {6F1D2A3B-3333-4C5D-8E9F-0123456789AB}: the events, a dispinterface.
constexpr IID DIID_SampleEvents{
    0x6F1D2A3B, 0x3333, 0x4C5D, {0x8E, 0x9F, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
constexpr DISPID DISPID_Pinged = 1; // Pinged(long n)

struct ISample : IDispatch {
  using Base = IDispatch;
  static constexpr IID iid() {
    return {0x6F1D2A3B, 0x2222, 0x4C5D, {0x8E, 0x9F, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
  }
  virtual HRESULT get_Name(BSTR* pVal) = 0;                         // DISPID 1
  virtual HRESULT put_Name(BSTR value) = 0;                         // DISPID 1
  virtual HRESULT Concat(BSTR text, LONG number, BSTR* joined) = 0; // DISPID 2
  virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;               // DISPID 3
  virtual HRESULT Fail(BSTR message) = 0;                           // DISPID 4
  virtual HRESULT Ping(LONG n) = 0;                                 // DISPID 5
  virtual HRESULT NewSample(ISample** sample) = 0;                  // DISPID 6
  virtual HRESULT Adopt(ISample* other, BSTR* name) = 0;            // DISPID 7

protected:
  ~ISample() = default;
};
