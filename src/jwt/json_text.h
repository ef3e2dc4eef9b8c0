#pragma once
// Reading JSON text from a token: nesting bounded as nsc's own reader bounds
// it, and objects kept in their written key order in linear time.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace corvane::jwt {

/// The deepest nesting of arrays and objects that nsc's JSON reader accepts.
inline constexpr size_t kMaxJsonDepth = 10000;

/// The JSON value of a text; fails with the parser's message (invalid UTF-8
/// included), or "invalid character '[' exceeded max depth" past kMaxJsonDepth.
Expected<nlohmann::json> ParseJson(std::string_view text);

/// The same, each object keeping its keys in the text's order; a repeated key
/// keeps its first place and takes its last value.
Expected<nlohmann::ordered_json> ParseOrderedJson(std::string_view text);

/// The deepest nesting that IndentedJson indents. nsc's claims nest seven
/// levels at most; indenting costs each line its depth, so a value nested
/// thousands of levels deep would take hundreds of megabytes.
inline constexpr size_t kMaxIndentDepth = 16;

/// The value's text indented by two spaces per level, invalid UTF-8 replaced;
/// a value nesting deeper than kMaxIndentDepth is written on one line.
std::string IndentedJson(const nlohmann::ordered_json& value);

}  // namespace corvane::jwt
