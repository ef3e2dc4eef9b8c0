/*
 * Reads typed claim fields out of a parsed JSON object, keeping the first type error in a
 * ParseState that every Fields of one parse shares by reference. A Fields wraps one object and a
 * dotted path, and object() builds a child Fields whose path extends the parent's, so an error
 * names the field where it happened. Every typed read goes through get(), which returns null once
 * any error has been recorded, so after the first failure each later read leaves its target
 * unchanged. The integer reads share integer(), which checks the range and words the error the
 * same way for every width.
 */
#include "jwt/json_fields.h"

#include <limits>

namespace corvane::jwt {

void ParseState::typeError(const json& value, const std::string& path, const std::string& want) {
  fail("json: cannot unmarshal " + Fields::kind(value) + " into " + path + " of type " + want);
}

// Only the first message is kept, so the caller reports the cause rather than the failures that
// follow from it.
void ParseState::fail(std::string message) {
  if (!err) err = Error(std::move(message));
}

Fields::Fields(ParseState& state, const json* value, std::string path)
    : state_(state), path_(std::move(path)) {
  // An absent or null value leaves obj_ null without an error, so every read on this Fields finds
  // nothing, as a missing nested object should.
  if (value == nullptr || value->is_null()) return;
  if (!value->is_object()) {
    // The root object has an empty path, so its error names "claims" instead of an empty field.
    state_.typeError(*value, path_.empty() ? "claims" : path_, "object");
    return;
  }
  obj_ = value;
}

// A key "b" under path "a" gives "a.b"; at the root the path is the key alone.
std::string Fields::sub(const char* key) const {
  return path_.empty() ? std::string(key) : path_ + "." + key;
}

std::string Fields::kind(const json& value) {
  switch (value.type()) {
    case json::value_t::string:
      return "string";
    case json::value_t::boolean:
      return "bool";
    case json::value_t::array:
      return "array";
    case json::value_t::object:
      return "object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "number";
    // Null and every value type not listed above are named "null".
    default:
      return "null";
  }
}

const json* Fields::get(const char* key) const {
  // Returning null once any error is recorded is what turns every later read into a no-op.
  if (obj_ == nullptr || state_.err) return nullptr;
  auto it = obj_->find(key);
  // A key mapped to null counts as absent, so the target keeps its prior value.
  if (it == obj_->end() || it->is_null()) return nullptr;
  return &*it;
}

std::vector<std::pair<std::string, const json*>> Fields::entries() const {
  std::vector<std::pair<std::string, const json*>> out;
  if (obj_ == nullptr || state_.err) return out;
  for (const auto& [k, v] : obj_->items()) out.emplace_back(k, &v);
  return out;
}

Fields Fields::object(const char* key) const {
  return Fields(state_, get(key), sub(key));
}

std::vector<const json*> Fields::array(const char* key) const {
  std::vector<const json*> out;
  const json* v = get(key);
  if (v == nullptr) return out;
  if (!v->is_array()) {
    state_.typeError(*v, sub(key), "array");
    return out;
  }
  out.reserve(v->size());
  for (const json& e : *v) out.push_back(&e);
  return out;
}

void Fields::str(const char* key, std::string& out) const {
  const json* v = get(key);
  if (v == nullptr) return;
  if (!v->is_string()) return state_.typeError(*v, sub(key), "string");
  out = v->get_ref<const std::string&>();
}

void Fields::boolean(const char* key, bool& out) const {
  const json* v = get(key);
  if (v == nullptr) return;
  if (!v->is_boolean()) return state_.typeError(*v, sub(key), "bool");
  out = v->get<bool>();
}

void Fields::strings(const char* key, std::vector<std::string>& out) const {
  const json* v = get(key);
  if (v == nullptr) return;
  if (!v->is_array()) return state_.typeError(*v, sub(key), "[]string");
  std::vector<std::string> list;
  list.reserve(v->size());
  // Elements go into a separate list that is moved into out only at the end, so a bad element
  // leaves out as it was; null elements become empty strings.
  for (const json& e : *v) {
    if (e.is_null()) {
      list.emplace_back();
    } else if (e.is_string()) {
      list.push_back(e.get<std::string>());
    } else {
      // The error names the key's path, not the element's index.
      return state_.typeError(e, sub(key), "string");
    }
  }
  out = std::move(list);
}

std::optional<int64_t> Fields::integer(ParseState& state, const json& v, const std::string& path,
                                       int64_t lo, int64_t hi, const char* typeName) {
  // nlohmann's integer test is also true for unsigned values, so this branch takes only values
  // stored as signed; the parser stores negative literals that way and non-negative ones as
  // unsigned.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    int64_t n = v.get<int64_t>();
    if (n >= lo && n <= hi) return n;
  } else if (v.is_number_unsigned()) {
    uint64_t n = v.get<uint64_t>();
    // Only hi is checked here, because an unsigned value is never below zero and the callers in
    // this file pass a lo of zero or less.
    if (n <= static_cast<uint64_t>(hi)) return static_cast<int64_t>(n);
  }
  // A float, even 1.0, and an integer out of range are reported with their own text: 256 read as
  // uint8 gives "json: cannot unmarshal number 256 into PATH of type uint8".
  if (v.is_number()) {
    state.fail("json: cannot unmarshal number " + v.dump() + " into " + path + " of type " +
               typeName);
  } else {
    state.typeError(v, path, typeName);
  }
  return std::nullopt;
}

void Fields::i64(const char* key, int64_t& out) const {
  const json* v = get(key);
  if (v == nullptr) return;
  auto n = integer(state_, *v, sub(key), std::numeric_limits<int64_t>::min(),
                   std::numeric_limits<int64_t>::max(), "int64");
  if (n) out = *n;
}

void Fields::i32(const char* key, int& out) const {
  const json* v = get(key);
  if (v == nullptr) return;
  auto n = integer(state_, *v, sub(key), std::numeric_limits<int>::min(),
                   std::numeric_limits<int>::max(), "int");
  if (n) out = static_cast<int>(*n);
}

void Fields::u32(const char* key, unsigned& out) const {
  const json* v = get(key);
  if (v == nullptr) return;
  auto n = integer(state_, *v, sub(key), 0, std::numeric_limits<unsigned>::max(), "uint");
  if (n) out = static_cast<unsigned>(*n);
}

void Fields::u8(const char* key, uint8_t& out) const {
  const json* v = get(key);
  if (v == nullptr) return;
  auto n = integer(state_, *v, sub(key), 0, 255, "uint8");
  if (n) out = static_cast<uint8_t>(*n);
}

void Fields::i64Map(const char* key, std::map<std::string, int64_t>& out) const {
  const json* v = get(key);
  if (v == nullptr) return;
  if (!v->is_object()) return state_.typeError(*v, sub(key), "map[string]int64");
  for (const auto& [k, e] : v->items()) {
    // A null value still creates the key, with the value zero.
    if (e.is_null()) {
      out[k];
      continue;
    }
    auto n = integer(state_, e, sub(key) + "." + k, std::numeric_limits<int64_t>::min(),
                     std::numeric_limits<int64_t>::max(), "int64");
    // The read stops at the first bad value, and the entries already stored in out stay there.
    if (!n) return;
    out[k] = *n;
  }
}

}  // namespace corvane::jwt
