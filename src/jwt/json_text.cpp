/*
 * Parses JSON text into nlohmann values through the library's SAX interface, with Builder
 * assembling the value from the parser's events. Builder keeps a stack of open arrays and objects;
 * each finished value is put into the top level or, when the stack is empty, becomes the root. The
 * depth bound is checked when a level opens, and a parse error is stored as a message that
 * result() turns into a failed Expected. IndentedJson writes a value back as text and falls back
 * to a single line when deeper() finds nesting past kMaxIndentDepth.
 */
#include "jwt/json_text.h"

#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane::jwt {
namespace {

// Builds the value from the parser's events with an explicit stack, so depth
// costs no recursion and the bound is checked before a level is opened. The
// library's own builder finds each key of an ordered object by a linear
// search; here a hash index per open object keeps that linear overall.
template <typename Json>
class Builder {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) { return put(Json(v)); }
  bool string(string_t& v) { return put(Json(std::move(v))); }
  bool binary(binary_t& v) { return put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(Json::object(), '{'); }
  bool start_array(std::size_t) { return open(Json::array(), '['); }
  // The key event comes just before its value's event, so the key waits in the top level until put
  // stores the value under it.
  bool key(string_t& k) {
    levels_.back().key = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    std::string msg = e.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (size_t end = msg.find("] "); msg.starts_with("[json.exception.") && end != msg.npos) {
      msg = msg.substr(end + 2);
    }
    error_ = std::move(msg);
    // Returning false makes sax_parse stop at once.
    return false;
  }

  Expected<Json> result(bool parsed) {
    if (!parsed || !error_.empty()) {
      // A parse that stopped without leaving a message still fails, with "incomplete JSON".
      return std::unexpected(Error(error_.empty() ? "incomplete JSON" : error_));
    }
    return std::move(root_);
  }

 private:
  static constexpr bool kOrdered = std::is_same_v<Json, nlohmann::ordered_json>;

  struct Level {
    Json value;
    string_t key;
    std::unordered_map<string_t, size_t> index;  // ordered objects only
  };

  bool open(Json value, char opening) {
    // The check runs before the push, so at most kMaxJsonDepth levels are ever open; the opening
    // character names the bracket that crossed the bound.
    if (levels_.size() >= kMaxJsonDepth) {
      error_ = std::string("invalid character '") + opening + "' exceeded max depth";
      return false;
    }
    levels_.push_back(Level{std::move(value), {}, {}});
    return true;
  }

  bool close() {
    // The level is popped before its value is put, so the value lands in the enclosing level, or
    // becomes the root when it was the outermost.
    Json done = std::move(levels_.back().value);
    levels_.pop_back();
    return put(std::move(done));
  }

  bool put(Json value) {
    if (levels_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Level& top = levels_.back();
    if (top.value.is_array()) {
      top.value.template get_ref<typename Json::array_t&>().push_back(std::move(value));
      return true;
    }
    auto& object = top.value.template get_ref<typename Json::object_t&>();
    if constexpr (kOrdered) {
      // The index maps each key to its position in the object. A repeated key finds its first
      // position and only that value is overwritten, which keeps each insert constant-time. When
      // the key is not added, top.key is left unmoved and the next key event replaces it.
      auto [at, added] = top.index.try_emplace(top.key, object.size());
      if (added) {
        object.emplace_back(std::move(top.key), std::move(value));
      } else {
        (object.begin() + static_cast<std::ptrdiff_t>(at->second))->second = std::move(value);
      }
    } else {
      // In an unordered object a repeated key simply overwrites, so the last value wins.
      object[std::move(top.key)] = std::move(value);
    }
    return true;
  }

  Json root_;
  std::vector<Level> levels_;
  std::string error_;
};

template <typename Json>
Expected<Json> parse(std::string_view text) {
  Builder<Json> builder;
  bool parsed = false;
  try {
    // sax_parse returns false when the builder rejects an event; the builder's own message then
    // says why.
    parsed = Json::sax_parse(text, &builder);
  } catch (const nlohmann::json::exception& e) {
    // Exceptions thrown by the library are reported with their full message, tag included.
    return std::unexpected(Error(e.what()));
  }
  return builder.result(parsed);
}

// Whether arrays and objects nest more than levels deep below v; the
// recursion goes no deeper than levels.
bool deeper(const nlohmann::ordered_json& v, size_t levels) {
  // Scalars add no depth. With levels at 0, any array or object counts as deeper.
  if (!v.is_structured()) return false;
  if (levels == 0) return true;
  for (const auto& item : v) {
    if (deeper(item, levels - 1)) return true;
  }
  return false;
}

}  // namespace

Expected<nlohmann::json> ParseJson(std::string_view text) {
  return parse<nlohmann::json>(text);
}

Expected<nlohmann::ordered_json> ParseOrderedJson(std::string_view text) {
  return parse<nlohmann::ordered_json>(text);
}

std::string IndentedJson(const nlohmann::ordered_json& value) {
  constexpr auto replace = nlohmann::ordered_json::error_handler_t::replace;
  // For example, {"a":[1]} nests two levels, well within 16, so it is indented; an indent of -1
  // makes dump write one line.
  const int indent = deeper(value, kMaxIndentDepth) ? -1 : 2;
  // The false keeps non-ASCII characters as UTF-8 rather than escaping them, and replace
  // substitutes U+FFFD for invalid bytes instead of throwing.
  return value.dump(indent, ' ', false, replace);
}

}  // namespace corvane::jwt
