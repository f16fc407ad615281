#pragma once
// The four entry points an in-process server library exports. A server
// includes this header and defines them; the declarations carry default
// visibility so the definitions are exported even when the library is built
// with hidden visibility (as everything else of it should be).

#include "platform/com/types.h"

#define COM_SERVER_EXPORT __attribute__((visibility("default")))

extern "C" {
COM_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
COM_SERVER_EXPORT HRESULT DllCanUnloadNow();
COM_SERVER_EXPORT HRESULT DllRegisterServer();
COM_SERVER_EXPORT HRESULT DllUnregisterServer();
}
