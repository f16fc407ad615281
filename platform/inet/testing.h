#pragma once
// For tests only: servers started by a test carry certificates of a test CA.
// Naming that CA's file here makes it the one that verifies servers, in place of
// the system's; verification itself stays as strict as ever. Null restores the
// system's certificates.

namespace inet::testing {

void useCaFile(const char* path);

} // namespace inet::testing
