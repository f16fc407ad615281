#pragma once
// Creating objects by class identifier. CoCreateInstance looks the class up
// under HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 in the registry store,
// loads that library once per process and asks its DllGetClassObject for the
// class factory. A thread calls CoInitialize before it creates objects.

#include "platform/com/interfaces.h"

extern "C" {
HRESULT CoInitialize(void* pvReserved);
void CoUninitialize();
// REGDB_E_CLASSNOTREG when the class is not registered for CLSCTX_INPROC_SERVER,
// CO_E_DLLNOTFOUND when its library does not load, CO_E_ERRORINDLL when it
// has no DllGetClassObject; the thread's error info then says which.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void** ppv);
// Closes every loaded library whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", hex digits of either case.
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
// Writes the braced upper-case form; answers the characters written with the
// NUL (39), or 0 when cchMax is too small.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
}

// The entry points an in-process server library exports.
extern "C" {
typedef HRESULT (*DllGetClassObjectFunction)(REFCLSID rclsid, REFIID riid, void** ppv);
typedef HRESULT (*DllCanUnloadNowFunction)();
typedef HRESULT (*DllRegisterServerFunction)();
typedef HRESULT (*DllUnregisterServerFunction)();
}
