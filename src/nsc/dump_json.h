#pragma once
// The text of the -json document's account entries, written straight from the
// dump records: byte for byte what nlohmann writes for them with two spaces of
// indent (invalid UTF-8 replaced), without building its document first. On a
// store of a hundred thousand users that document was most of a dump's work.

#include <cstddef>
#include <string>
#include <string_view>

#include "nsc/dump.h"

namespace corvane::nsc {

/// The document up to its accounts' array, which follows at once.
std::string HeadJSON(const Dump& dump);
/// One entry of the accounts' array: its first line unindented, the others
/// two levels deep, as the entry stands in the document.
std::string AccountJSON(const AccountDump& account);
/// The document after its accounts' array, without a final newline.
std::string TailJSON(const Dump& dump);

/// Appends the JSON value of text as nlohmann writes it with two spaces of
/// indent, placed depth levels deep (each line after the first indented by
/// depth levels more); a repeated key keeps its first place and its last
/// value. Appends nothing and returns false when text is not one JSON value.
bool AppendIndentedJson(std::string& out, std::string_view text, size_t depth);

/// AppendIndentedJson without parsing text into a document: returns false,
/// and appends nothing, for what it leaves to the parser (numbers other than
/// short integers, raw non-ASCII bytes, escaped surrogates, escaped keys,
/// repeated keys, deep nesting, and anything that is not JSON).
bool AppendIndentedJsonQuickly(std::string& out, std::string_view text, size_t depth);

}  // namespace corvane::nsc
