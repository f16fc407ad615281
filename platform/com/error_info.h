#pragma once
// The calling thread's error object: a failing method describes its failure
// with CreateErrorInfo and SetErrorInfo before it returns, and the caller
// takes it with GetErrorInfo (which clears it).

#include "platform/com/interfaces.h"

extern "C" {
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
// dwReserved must be 0; perrinfo null clears the thread's error object.
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// S_FALSE and a null pointer when there is none.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
}
