#pragma once
// Error values shared by every layer: a message that may wrap a cause, the way
// "operator %s: %w" reads. Functions that can fail return std::expected<T, Error>.

#include <expected>
#include <string>
#include <utility>

namespace corvane {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)) {}

  /// The full text of the error, causes included.
  const std::string& Message() const { return message_; }

  /// A new error whose text is the context, ": " and this error's text.
  Error Wrap(const std::string& context) const {
    return Error(context + ": " + message_);
  }

  bool operator==(const Error&) const = default;

 private:
  std::string message_;
};

template <typename T>
using Expected = std::expected<T, Error>;

}  // namespace corvane
