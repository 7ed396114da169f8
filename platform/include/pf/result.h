// A value or an error: how the system's libraries hand failures back to their callers. The error
// carries the exact message a boundary prints ("file(line): text" when it has a position) and a
// code the boundary maps to its own answer (an exit code, a tool result).
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace pf {

struct Error {
  std::string message;
  int code = 0;
};

// "text", or "file(line): text" when the file is named and the line is not 0.
inline std::string PositionalMessage(std::string_view file, int line, std::string_view text) {
  std::string out;
  if (!file.empty() && line != 0) {
    out.reserve(file.size() + text.size() + 16);
    out.append(file);
    out += '(';
    out += std::to_string(line);
    out += "): ";
  }
  out.append(text);
  return out;
}

inline Error MakeError(std::string message, int code = 0) { return Error{std::move(message), code}; }
inline Error MakePositionalError(std::string_view file, int line, std::string_view text, int code = 0) {
  return Error{PositionalMessage(file, line, text), code};
}

template <class T>
class [[nodiscard]] Result {
 public:
  static_assert(!std::is_same_v<std::decay_t<T>, Error>, "a result of an error is an error");
  Result(const T& value) : state_(std::in_place_index<0>, value) {}
  Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Reading the value of an error (or the error of a value) is a caller's fault: callers test ok().
  T& value() & { return *std::get_if<0>(&state_); }
  const T& value() const& { return *std::get_if<0>(&state_); }
  T&& value() && { return std::move(*std::get_if<0>(&state_)); }
  T* operator->() { return std::get_if<0>(&state_); }
  const T* operator->() const { return std::get_if<0>(&state_); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const& { return *std::get_if<1>(&state_); }
  Error&& error() && { return std::move(*std::get_if<1>(&state_)); }

  T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : failed_(true), error_(std::move(error)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const& { return error_; }
  Error&& error() && { return std::move(error_); }

 private:
  bool failed_ = false;
  Error error_;
};

using Status = Result<void>;

inline Status Ok() { return Status(); }

}  // namespace pf

// Hands an error of `expr` on to the caller; the expression's value is otherwise dropped.
#define PF_TRY(expr)                                         \
  do {                                                       \
    auto pf_try_result_ = (expr);                            \
    if (!pf_try_result_.ok()) return std::move(pf_try_result_).error(); \
  } while (0)
