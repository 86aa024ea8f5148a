#pragma once
// Numbered run-time errors: every failing service reports one, and one
// handler decides what each number means.
#include <exception>
#include <string>

namespace dorvane {

class RunTimeError : public std::exception {
 public:
  explicit RunTimeError(int number);
  int number() const { return number_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int number_;
  std::string text_;
};

// raise(n): raises run-time error n.
[[noreturn]] void raise(int number);

// The DOS error number for an operating-system errno (see run_time_error.cpp).
int DosErrorFromErrno(int errno_value);
// The same for the open of a device (the serial port): "no such device"
// failures are 68, device unavailable, instead of the file numbers.
int DosDeviceErrorFromErrno(int errno_value);
// The same for connecting to a board on the network (the telnet link): its
// failures have numbers of their own, the rest are as for a device.
int DosNetworkErrorFromErrno(int errno_value);
// A board's host name that does not resolve (the resolver has no errno).
constexpr int kHostNameNotFound = 151;

// raise(DosErrorFromErrno(errno)).
[[noreturn]] void raise_from_errno(int errno_value);

}  // namespace dorvane
