#pragma once
// Typed reads of JSON object fields with the leniency of a Go JSON decode: an
// absent key or a null leaves the target alone, a value of the wrong type is an
// error naming the field's path. The first error is kept; later reads are skipped.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/quote.h"

namespace corvane::jwt {

using nlohmann::json;

using base::Quote;

/// The first type error of one parse, shared by every Fields of that parse.
struct ParseState {
  std::optional<Error> err;
  /// Records "json: cannot unmarshal KIND into PATH of type WANT" unless an
  /// error is already kept.
  void typeError(const json& value, const std::string& path, const std::string& want);
  /// Records a message of its own unless an error is already kept.
  void fail(std::string message);
};

/// The fields of one JSON object (or of nothing, when the value is absent,
/// null or not an object; the last records an error).
class Fields {
 public:
  Fields(ParseState& state, const json* value, std::string path);

  bool present() const { return obj_ != nullptr; }
  const std::string& path() const { return path_; }
  ParseState& state() const { return state_; }

  /// The raw value of a key: null when absent, null-valued or after an error.
  const json* get(const char* key) const;
  /// The nested object of a key.
  Fields object(const char* key) const;
  /// The elements of an array-valued key; empty when absent.
  std::vector<const json*> array(const char* key) const;
  /// The keys and values of this object, in key order; empty when absent.
  std::vector<std::pair<std::string, const json*>> entries() const;

  void str(const char* key, std::string& out) const;
  void boolean(const char* key, bool& out) const;
  void strings(const char* key, std::vector<std::string>& out) const;
  void i64(const char* key, int64_t& out) const;
  void i32(const char* key, int& out) const;
  void u32(const char* key, unsigned& out) const;
  void u8(const char* key, uint8_t& out) const;
  /// An object of keys to integers, as revocation lists are.
  void i64Map(const char* key, std::map<std::string, int64_t>& out) const;

  /// An integer of the range [lo, hi] read from a value at a path.
  static std::optional<int64_t> integer(ParseState& state, const json& value,
                                        const std::string& path, int64_t lo, int64_t hi,
                                        const char* typeName);
  /// Go's name for the JSON kind of a value: string, number, bool, array, object.
  static std::string kind(const json& value);

 private:
  std::string sub(const char* key) const;

  ParseState& state_;
  const json* obj_ = nullptr;
  std::string path_;
};

}  // namespace corvane::jwt
