/*
 * Shows a file dialog for opening or saving and writes the outcome back into the control's public
 * fields. Both entry points end in show(), which takes its answer from the first source that
 * applies: a test script's queued choice, the scripted-modal mode, which counts as a cancel, or a
 * real QFileDialog. The fields are read afresh at each call, so they must be set before it.
 */
#include "platform/forms/common_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "platform/forms/internal.h"
#include "platform/forms/testing_state.h"
#include "platform/vbrt/runtime_error.h"

namespace forms {

CommonDialog::CommonDialog(Container& container, std::string name)
    : name_(std::move(name)), container_(&container) {}

void CommonDialog::ShowOpen() {
  show(false);
}
void CommonDialog::ShowSave() {
  show(true);
}

namespace {

// "Palette (*.pal)|*.pal|All (*.*)|*.*" as Qt's "Palette (*.pal);;All (*.*)",
// the patterns of each entry taken from its second part.
QStringList qtFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  // Steps over whole pairs: a last description without a pattern is dropped, and an empty filter,
  // which splits into one empty part, gives an empty list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    // Qt separates patterns by spaces: "*.bmp;*.gif" becomes "*.bmp *.gif".
    patterns.replace(';', ' ');
    QString description = parts[i];
    const qsizetype paren = description.indexOf('(');
    if (paren >= 0) description = description.left(paren).trimmed();
    out << description + " (" + patterns + ")";
  }
  return out;
}

std::string titleOf(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

} // namespace

void CommonDialog::show(bool save) {
  if (auto* script = testing::detail::fileDialogScript()) {
    // Recorded before any field changes, so the script sees what the program asked for.
    script->shownDialogs.push_back({save, DialogTitle, FileName, InitDir, Filter, FilterIndex});
    testing::detail::FileDialogChoice choice;
    if (!script->choices.empty()) {
      choice = script->choices.front();
      script->choices.pop_front();
    }
    if (choice.cancel) {
      if (CancelError) vbrt::raiseError(vbrt::kCancelSelected);
      return;
    }
    FileName = choice.path;
    FileTitle = titleOf(choice.path);
    // An index of 0 in the script leaves FilterIndex as it was.
    if (choice.filterIndex) FilterIndex = choice.filterIndex;
    return;
  }
  if (detail::scriptedModals()) {
    if (CancelError) vbrt::raiseError(vbrt::kCancelSelected);
    return;
  }
  const QStringList filters = qtFilters(Filter);
  QFileDialog dialog(container_->containerWidget() ? container_->containerWidget()->window()
                                                   : nullptr,
                     QString::fromStdString(DialogTitle), QString::fromStdString(InitDir));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The program asks its own overwrite questions.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1 and may be out of range: with two filters, 0 selects the first and
    // 5 the second.
    const int index = std::clamp<int>(FilterIndex, 1, static_cast<int>(filters.size()));
    dialog.selectNameFilter(filters[index - 1]);
  }
  if (!FileName.empty()) dialog.selectFile(QString::fromStdString(FileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    if (CancelError) vbrt::raiseError(vbrt::kCancelSelected);
    return;
  }
  FileName = dialog.selectedFiles().front().toStdString();
  FileTitle = titleOf(FileName);
  // Gives -1 when no filters were set, and FilterIndex then keeps its value.
  const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
  if (chosen >= 0) FilterIndex = static_cast<int16_t>(chosen + 1);
}

} // namespace forms
