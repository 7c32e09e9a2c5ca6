// What a folder call of the host gives back: its value, or the host's error number, which
// becomes the run's RunError only above the host, through OrThrow().
#ifndef PELMAR_HOST_HOST_RESULT_H_
#define PELMAR_HOST_HOST_RESULT_H_

#include <optional>
#include <utility>

#include "host/run_error.h"

namespace pelmar {

// Why a host call failed: the host's error number (errno on POSIX, GetLastError() on
// Windows). A few failures are not the host's but the file layer's own refusal, made where
// the host would have gone on (a folder or a device where a regular file is opened, a DOS
// device name on Windows): they carry the number the host gives for the same failure, so
// that they read as the same text, with `from_host` false, so that no host's message is
// shown for them (RunError::host_error stays 0).
struct HostError {
  int number = 0;
  bool from_host = true;
};

// Ends the run with `error`, met doing `op` to the file `role`: the text HostErrorText()
// gives for it (host_file.h), at {role, op}.
[[noreturn]] void ThrowHostError(HostError error, FileRole role, FileOp op);

// A value of type T, or the HostError of the call that was to give it. A failure is looked
// at (ok(), error()) where the caller decides something on it, else thrown by OrThrow().
template <typename T>
class [[nodiscard]] HostResult {
 public:
  HostResult(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  HostResult(HostError error) : error_(error) {}     // NOLINT(google-explicit-constructor)

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // The host's error number; 0 when the call succeeded.
  int error() const { return error_.number; }
  HostError failure() const { return error_; }

  // The value; only when ok().
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  // The value, or the failure thrown as RunError at {role, op}.
  T OrThrow(FileRole role, FileOp op) && {
    if (!value_) ThrowHostError(error_, role, op);
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
  HostError error_;
};

// A call that gives nothing but its success.
template <>
class [[nodiscard]] HostResult<void> {
 public:
  HostResult() = default;
  HostResult(HostError error) : error_(error), ok_(false) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  int error() const { return error_.number; }
  HostError failure() const { return error_; }

  // Throws the failure as RunError at {role, op}.
  void OrThrow(FileRole role, FileOp op) const {
    if (!ok_) ThrowHostError(error_, role, op);
  }

 private:
  HostError error_;
  bool ok_ = true;
};

}  // namespace pelmar

#endif  // PELMAR_HOST_HOST_RESULT_H_
