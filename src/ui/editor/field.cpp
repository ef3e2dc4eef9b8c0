/*
 * Builds and checks the rows of the field editor. Each maker fills a Field's key, kind, label,
 * text and desc from a value. Integer and size rows show their limit as text, with "-1" for any
 * negative. A choice row selects the entry equal to current when case is ignored. List rows keep
 * comma-joined text that appendField and removeField rewrite through nsc's SplitList and JoinList.
 * check() runs the kind's own parser before the row's validator, so a parse error is the message
 * the user sees.
 */
#include "ui/editor/field.h"

#include <cctype>

#include "nsc/claims.h"

namespace corvane::ui {

namespace {

std::string lower(std::string s) {
  // The cast to unsigned char keeps bytes above 127 out of tolower's undefined negative range.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool blank(const std::string& s) {
  // An empty string counts as blank too.
  return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

std::string Field::note() const {
  if (annotate) {
    // An empty result from annotate falls back to desc, so an annotator can stay silent for some
    // texts.
    std::string n = annotate(text);
    if (!n.empty()) return n;
  }
  return desc;
}

std::optional<std::string> Field::check(const std::string& value) const {
  if (kind == fieldInt) {
    // A failed parse returns at once, and the validator is not run on text that does not parse.
    if (auto v = nsc::ParseLimit(value); !v) return v.error().Message();
  }
  if (kind == fieldBytes) {
    if (auto v = nsc::ParseBytes(value); !v) return v.error().Message();
  }
  // The validator's result is returned as it is: a message, or none.
  if (validate) return validate(value);
  return std::nullopt;
}

Field textField(const std::string& key, const std::string& label, const std::string& text,
                const std::string& desc, const std::string& placeholder, Validator validate) {
  Field f;
  f.key = key;
  f.kind = fieldText;
  f.label = label;
  f.text = text;
  f.desc = desc;
  f.placeholder = placeholder;
  f.validate = std::move(validate);
  return f;
}

Field listField(const std::string& key, const std::string& label,
                const std::vector<std::string>& items, const std::string& desc) {
  Field f;
  f.key = key;
  f.kind = fieldList;
  f.label = label;
  // An empty list gives text that shows the "(none)" placeholder.
  f.text = nsc::JoinList(items);
  f.desc = desc;
  f.placeholder = "(none)";
  return f;
}

std::string limitText(int64_t value) {
  return value < 0 ? "-1" : std::to_string(value);
}

Field intField(const std::string& key, const std::string& label, int64_t value,
               const std::string& desc) {
  Field f;
  f.key = key;
  f.kind = fieldInt;
  f.label = label;
  f.text = limitText(value);
  f.desc = desc;
  f.placeholder = "-1";
  return f;
}

Field bytesField(const std::string& key, const std::string& label, int64_t value,
                 const std::string& desc) {
  // Reuses the integer row, so the text is the decimal byte count and only the kind differs;
  // check() then parses it with ParseBytes.
  Field f = intField(key, label, value, desc);
  f.kind = fieldBytes;
  return f;
}

Field boolField(const std::string& key, const std::string& label, bool on,
                const std::string& desc) {
  Field f;
  f.key = key;
  f.kind = fieldBool;
  f.label = label;
  f.on = on;
  f.desc = desc;
  return f;
}

Field choiceField(const std::string& key, const std::string& label,
                  const std::vector<std::string>& choices, const std::string& current,
                  const std::string& desc) {
  Field f;
  f.key = key;
  f.kind = fieldChoice;
  f.label = label;
  f.choices = choices;
  f.desc = desc;
  for (size_t i = 0; i < choices.size(); ++i) {
    // The loop does not stop at a match, so the last match wins. For choices {"On", "on"} and
    // current "ON", choice is 1; with no match it stays 0.
    if (lower(choices[i]) == lower(current)) f.choice = static_cast<int>(i);
  }
  return f;
}

Field infoField(const std::string& label, const std::string& text) {
  Field f;
  f.kind = fieldInfo;
  f.label = label;
  f.text = text;
  return f;
}

Field section(const std::string& title) {
  Field f;
  f.kind = fieldSection;
  f.label = title;
  return f;
}

void appendField(Field& row, const std::string& value) {
  for (const std::string& entry : nsc::SplitList(row.text)) {
    // Entries are compared exactly as SplitList returns them, so a duplicate leaves the text
    // unchanged.
    if (entry == value) return;
  }
  // A blank list takes the value alone, with no leading separator: "a, b" plus "c" gives "a, b,
  // c".
  if (blank(row.text)) {
    row.text = value;
  } else {
    row.text += ", " + value;
  }
}

void removeField(Field& row, const std::string& value) {
  std::vector<std::string> kept;
  for (const std::string& entry : nsc::SplitList(row.text)) {
    if (entry != value) kept.push_back(entry);
  }
  // The list is rewritten through JoinList even when no entry matched.
  row.text = nsc::JoinList(kept);
}

}  // namespace corvane::ui
