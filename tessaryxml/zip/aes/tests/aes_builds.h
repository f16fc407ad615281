#pragma once

// Runs a test body under each build of the AES block code the processor has: the table code
// always, the AES instructions and their 256-bit vector form where they exist. The build
// chosen before comes back after.

#include <gtest/gtest.h>

#include "tessaryxml/zip/aes/aes_core.h"

namespace tessaryxml::testing {

template <class Body> void forEachAesBuild(Body body) {
  const aes::Build before = aes::build();
  for (const aes::Build b :
       {aes::Build::Tables, aes::Build::Instructions, aes::Build::WideInstructions}) {
    if (!aes::chooseBuild(b)) continue; // a processor without these instructions
    SCOPED_TRACE(b == aes::Build::Tables         ? "table code"
                 : b == aes::Build::Instructions ? "AES instructions"
                                                 : "vector AES instructions");
    body(b);
  }
  aes::chooseBuild(before);
}

} // namespace tessaryxml::testing
