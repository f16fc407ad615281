#pragma once
// The common file dialog control: set DialogTitle, FileName, InitDir, Filter
// ("desc|pattern|desc|pattern") and FilterIndex (from 1), then ShowOpen or
// ShowSave; afterwards FileName is the chosen path and FileTitle its last
// part. A cancelled dialog leaves FileName as it was, or raises 32755 when
// CancelError is set.

#include <string>

#include "platform/forms/control.h"

namespace forms {

class CommonDialog {
public:
  CommonDialog(Container& container, std::string name);
  const std::string& Name() const { return name_; }

  std::string DialogTitle, FileName, FileTitle, InitDir, Filter, DefaultExt;
  int16_t FilterIndex = 0;
  bool CancelError = false;

  void ShowOpen();
  void ShowSave();

private:
  void show(bool save);
  std::string name_;
  Container* container_;
};

} // namespace forms
