#pragma once
// Picture capture and printing (Module1): a picture box draws itself with its
// child controls, hidden or not, into its persistent image, which becomes its
// Picture; PrintPictureBox also prints that picture as a one-page job on the
// current printer. Failures are shown in a message box ("Printer Error!",
// "Error Creating Bitmap!") and go no further.

#include "platform/forms/controls.h"

namespace huewright {

void PrintPictureBox(forms::PictureBox& box, float x, float y);
// x and y are accepted and not used.
void CapturePictureBox(forms::PictureBox& box, float x, float y);
// A picture captured before, printed as PrintPictureBox prints a page: one
// job, at the printable area's corner, failures shown as "Printer Error!".
void printCapturedPicture(const gdi::Picture& picture);
// Whether the current printer answers (Form1's PrinterInstalled): reading its
// device name raises no error.
bool printerAnswers();

} // namespace huewright
