#pragma once
// Steps the output tests share: the private print scheduler with one default
// queue, and the choice of printing in the output-choice dialog answered in
// the printer dialog.

#include <gtest/gtest.h>

#include <functional>

#include "huewright/output/output_choice_window.h"
#include "huewright/output/printer_select_window.h"
#include "platform/forms/testing.h"
#include "platform/print/printer.h"
#include "platform/print/testing/private_scheduler.h"

namespace huewright::testing {

// The scheduler reset with the default queue "Office"; the current printer
// follows it.
inline void useOfficeQueue() {
  print::testing::PrivateScheduler& s = print::testing::PrivateScheduler::shared();
  ASSERT_EQ(s.error(), "");
  s.reset();
  ASSERT_TRUE(s.addQueue("Office", true));
  print::SetPrinter(print::Printer());
}

// In Form4: print, then the printer dialog left with OK or Cancel (look
// sees the dialog first).
inline void choosePrinting(Form4& choice, bool ok,
                           const std::function<void(frmPrinterSelect&)>& look = {}) {
  forms::testing::onNextModal([ok, look](forms::Form& dialog) {
    auto& p = static_cast<frmPrinterSelect&>(dialog);
    if (look) look(p);
    forms::testing::click(ok ? p.Picture1(0) : p.Picture2(0), 5, 5);
  });
  forms::testing::click(choice.Picture3(0), 5, 5);
}

} // namespace huewright::testing
