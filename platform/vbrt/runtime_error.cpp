/*
 * Maps error numbers to their texts and throws them. Both raiseError forms end in a RuntimeError
 * that carries the number beside the text; the one without a description takes the text from the
 * table.
 */
#include "platform/vbrt/runtime_error.h"

namespace vbrt {

// The views point at string literals, so they stay valid for the whole run.
std::string_view standardErrorText(int number) {
  switch (number) {
  case kInvalidProcedureCall:
    return "Invalid procedure call or argument";
  case kOverflow:
    return "Overflow";
  case kOutOfMemory:
    return "Out of memory";
  case kSubscriptOutOfRange:
    return "Subscript out of range";
  case kDivisionByZero:
    return "Division by zero";
  case kTypeMismatch:
    return "Type mismatch";
  case kBadFileNameOrNumber:
    return "Bad file name or number";
  case kFileNotFound:
    return "File not found";
  case kFileAlreadyOpen:
    return "File already open";
  case kDiskFull:
    return "Disk full";
  case kInputPastEndOfFile:
    return "Input past end of file";
  case kPermissionDenied:
    return "Permission denied";
  case kPathFileAccessError:
    return "Path/File access error";
  case kPathNotFound:
    return "Path not found";
  case kObjectNotSet:
    return "Object variable or With block variable not set";
  case kInvalidPropertyValue:
    return "Invalid property value";
  case kInvalidPicture:
    return "Invalid picture";
  case kCancelSelected:
    return "Cancel was selected.";
  // Takes an int rather than the enum, so a program's own numbers, such as 26010, end here.
  default:
    return "Application-defined or object-defined error";
  }
}

RuntimeError::RuntimeError(int number)
    : std::runtime_error(std::string(standardErrorText(number))), number_(number) {}

RuntimeError::RuntimeError(int number, const std::string& description)
    : std::runtime_error(description), number_(number) {}

void raiseError(int number) {
  throw RuntimeError(number);
}

// The given description replaces the table's text, even for a number the table knows.
void raiseError(int number, const std::string& description) {
  throw RuntimeError(number, description);
}

} // namespace vbrt
