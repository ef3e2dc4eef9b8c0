#pragma once
// The key list of an editor row that holds public keys: a picker that marks
// the keys the row holds, adds or removes one with each pick and stays open,
// and offers an entry to type any other key. It changes only the row's text;
// the editor's OK builds the plan.

#include <memory>
#include <optional>
#include <string>

#include "nsc/store.h"

namespace corvane::ui {

/// The value of the typing entry; the NUL byte keeps it apart from any key.
inline const std::string kTypeKeyValue = std::string(1, '\0') + "manual";

/// What a key list keeps for its whole life, every reopening included. The
/// row is named by its key and looked up in the open editor at each pick, so
/// nothing points into the editor between messages.
struct KeyList {
  std::string title;
  std::string desc;
  std::string field;     // key of the editor row the list edits
  std::string prompt;    // text of the typing entry, after "» "
  std::string keyLabel;  // "Account public key" ...: the typing form's title
  char prefix = 'A';     // first letter every typed key must have
};

/// text followed by spaces up to n characters, as printf's "%-Ns" pads; a
/// longer text is kept whole.
std::string padded(const std::string& text, size_t n);

/// key is 56 characters long and starts with prefix, the shape of a public key.
inline bool keyOfKind(const std::string& key, char prefix) {
  return key.size() == 56 && key[0] == prefix;
}

/// "an account public key is 56 characters starting with A" and the like:
/// the article, the lowered label and the prefix letter.
std::string keyKindMessage(const std::string& keyLabel, char prefix);

/// The scope the first account of the operator (in order) gives the signing
/// key; none when no account scopes it. The role may be empty.
std::optional<jwt::UserScope> scopeIn(const nsc::Store& store, const std::string& key);

/// The names line of a key-list row: each item's name in the store, "*" as
/// any account, other keys shortened and marked "(not in this store)"; empty
/// for an empty text.
std::string keyNames(const nsc::Store& store, const std::string& text);

}  // namespace corvane::ui
