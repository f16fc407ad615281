#pragma once
// Run-time errors of the form runtime: a number and a text, thrown as a C++
// exception so that code written as "an error is raised" can say so directly.
// The event dispatcher catches them and shows "Run-time error N: text".

#include <stdexcept>
#include <string>
#include <string_view>

namespace vbrt {

enum ErrorNumber : int {
  kInvalidProcedureCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kObjectNotSet = 91,
  kInvalidPropertyValue = 380,
  kInvalidPicture = 481,
  kCancelSelected = 32755,
};

// The runtime's own text for an error number ("Overflow", "Subscript out of
// range" ...); "Application-defined or object-defined error" for others.
std::string_view standardErrorText(int number);

class RuntimeError : public std::runtime_error {
public:
  explicit RuntimeError(int number);
  RuntimeError(int number, const std::string& description);

  int number() const noexcept { return number_; }
  std::string description() const { return what(); }

private:
  int number_;
};

[[noreturn]] void raiseError(int number);
[[noreturn]] void raiseError(int number, const std::string& description);

} // namespace vbrt
