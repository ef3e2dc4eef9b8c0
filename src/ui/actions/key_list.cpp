// Opening, reopening and typing into a key list. Each pick is judged against
// the row's keys as they were when that list was shown, then the list is
// shown again from the row as changed.
#include "ui/actions/key_list.h"

#include <cctype>
#include <set>

#include "base/strings.h"
#include "nsc/claims.h"
#include "term/utf8.h"
#include "ui/app/model.h"
#include "ui/forms/form.h"
#include "ui/styles/palette.h"

namespace corvane::ui {

namespace {

std::string trim(const std::string& s) {
  return std::string(base::TrimSpace(s));
}

// Held and unheld labels both begin with a two-column prefix, so the names after them line up.
const std::string kHeld = "✓ ";
const std::string kNotHeld = "  ";

// The row's text split by nsc::SplitList into a set, so duplicate keys collapse into one.
std::set<std::string> items(const Field& row) {
  const std::vector<std::string> list = nsc::SplitList(row.text);
  return {list.begin(), list.end()};
}

// The label without its mark: trimmed, then a leading check mark dropped.
std::string unmarked(const std::string& label) {
  std::string s = trim(label);
  // Only the check mark needs stripping here, since the trim already removes a kNotHeld prefix;
  // this lets reopenKeyList mark a label again without stacking marks.
  if (s.starts_with(kHeld)) s = s.substr(kHeld.size());
  return s;
}

std::string mark(bool held) {
  return held ? kHeld : kNotHeld;
}

}  // namespace

std::string padded(const std::string& text, size_t n) {
  // Counts code points rather than bytes, so a name with multi-byte letters pads to the same
  // length as an ASCII one of as many letters.
  const size_t count = term::RuneCount(text);
  return count >= n ? text : text + std::string(n - count, ' ');
}

std::string keyKindMessage(const std::string& keyLabel, char prefix) {
  std::string kind = keyLabel;
  for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // "user" takes "a" although it starts with a vowel letter.
  const bool vowel = !kind.empty() && std::string("aeio").find(kind[0]) != std::string::npos;
  return std::string(vowel ? "an " : "a ") + kind + " is 56 characters starting with " + prefix;
}

std::string keyNames(const nsc::Store& store, const std::string& text) {
  std::vector<std::string> names;
  for (const std::string& item : nsc::SplitList(text)) {
    // The wildcard is not a key and would otherwise be reported as not in this store.
    if (item == "*") {
      names.push_back("* (any account this service can issue users for)");
      continue;
    }
    const std::string name = store.NameOf(item);
    const std::string shortKey = nsc::ShortKey(item);
    // A key counts as known only when NameOf returns something other than the key or its short
    // form; otherwise the short key is shown and marked as absent.
    names.push_back(name != item && name != shortKey ? name : shortKey + " (not in this store)");
  }
  return nsc::JoinList(names);
}

// The row is looked up by key on every call, so a pick that arrives after the editor closed finds
// nullptr rather than a stale row.
Field* Model::editorRow(const std::string& key) {
  if (!editor) return nullptr;
  for (Field& f : editor->fields) {
    if (f.key == key) return &f;
  }
  return nullptr;
}

term::Cmd Model::pickKeyList(const KeyList& list, const std::vector<PickItem>& candidates) {
  const Field* row = editorRow(list.field);
  if (!row) return nullptr;
  const std::set<std::string> held = items(*row);
  std::vector<PickItem> entries;
  std::set<std::string> offered;
  for (const PickItem& c : candidates) {
    entries.push_back({mark(held.contains(c.value)) + c.label, c.value});
    offered.insert(c.value);
  }
  // Keys typed by hand or from another store, so they can be removed too.
  for (const std::string& item : nsc::SplitList(row->text)) {
    // insert reports whether the item was new, so a held key that a candidate already offers is
    // not listed twice, and a key repeated in the text appears once.
    if (offered.insert(item).second) {
      entries.push_back({kHeld + padded("(not in this store)", 20) + " " + item, item});
    }
  }
  // The typing entry is always the last one.
  entries.push_back({"» " + list.prompt, kTypeKeyValue});
  showKeyList(list, std::move(entries), held, "");
  return nullptr;
}

term::Cmd Model::reopenKeyList(const KeyList& list, const std::vector<PickItem>& shown,
                               const std::string& focus) {
  const Field* row = editorRow(list.field);
  if (!row) return nullptr;
  const std::set<std::string> held = items(*row);
  std::vector<PickItem> entries;
  // Reuses the entries as first shown, so their order and set stay fixed across picks and only the
  // marks follow the row's current text; a removed typed-in key stays listed, unmarked.
  for (const PickItem& e : shown) {
    if (e.value == kTypeKeyValue) {
      entries.push_back(e);
    } else {
      entries.push_back({mark(held.contains(e.value)) + unmarked(e.label), e.value});
    }
  }
  showKeyList(list, std::move(entries), held, focus);
  return nullptr;
}

void Model::showKeyList(const KeyList& list, std::vector<PickItem> entries,
                        const std::set<std::string>& held, const std::string& focus) {
  // The closure copies list, entries and held as they were at this showing. A pick toggles against
  // that held set, then reopenKeyList reads held afresh from the changed row and focuses the
  // picked entry.
  PickFn pick = [list, entries, held](Model& m, const std::string& value) -> term::Cmd {
    if (value == kTypeKeyValue) return m.typeKey(list.keyLabel, list.prefix, list.field);
    Field* row = m.editorRow(list.field);
    if (!row) return nullptr;
    // Example: with held {A1}, picking A1 removes it from the row and picking A2 appends it; the
    // next showing then works from the row's new text.
    if (held.contains(value)) {
      removeField(*row, value);
    } else {
      appendField(*row, value);
    }
    return m.reopenKeyList(list, entries, value);
  };
  openPickerHelp(list.title, list.desc, keyListHelp(), focus, std::move(entries), std::move(pick));
}

term::Cmd Model::typeKey(const std::string& keyLabel, char prefix, const std::string& field) {
  // The shared form string is cleared so the typing form opens empty.
  formVals.str.clear();
  const std::string wrong = keyKindMessage(keyLabel, prefix);
  Validator check = [prefix, wrong](const std::string& text) -> std::optional<std::string> {
    // Trimmed before the shape check, with the same trim used when the key is appended.
    const std::string key = trim(text);
    if (keyOfKind(key, prefix)) return std::nullopt;
    return wrong;
  };
  Form f = inputForm(keyLabel,
                     "A public key not in this store is fine: nsc only checks that it is a valid "
                     "key.",
                     std::string(1, prefix) + "…", formVals.str, std::move(check));
  return openForm(std::move(f), [field](Model& m) -> term::Cmd {
    // The row is looked up again at submit, so if the editor has gone the typed key is dropped;
    // this callback itself returns no command.
    if (Field* row = m.editorRow(field)) appendField(*row, trim(m.formVals.str));
    return nullptr;
  });
}

}  // namespace corvane::ui
