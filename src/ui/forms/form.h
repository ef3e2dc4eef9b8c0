#pragma once
// The one-input form: a title, a description and one text input with an
// optional check, asked inside the main event loop. It ends completed (enter
// with a value that passes the check) or aborted (esc, ctrl+c); the Model
// reads its state after every message.

#include <functional>
#include <optional>
#include <string>

#include "term/msg.h"
#include "term/textinput.h"

namespace corvane::ui {

/// A field check: an error phrase, or none when the text is accepted.
using Validator = std::function<std::optional<std::string>(const std::string&)>;

/// The message for typing or a paste refused at an input's character limit.
std::string overLimitMessage(int charLimit);

enum class FormState { kNormal, kCompleted, kAborted };

class Form {
 public:
  std::string title;
  std::string description;
  term::TextInput input;
  Validator validate;    // may be empty: every text is accepted
  std::string fallback;  // when set, enter on a blank input takes it (shown as the placeholder)
  std::string err;       // the check's message while it rejects the value
  FormState state = FormState::kNormal;
  int width = 0;
  int height = 0;

  /// The command to run when the form opens; none.
  term::Cmd Init() const { return nullptr; }
  /// enter submits (completes unless the check rejects; a blank input takes
  /// the fallback first), esc and ctrl+c abort, every other key edits the
  /// text. Returns no command.
  term::Cmd Update(const term::Msg& msg);
  /// The form: title, description, the input and the check's message, then
  /// the help line.
  std::string View() const;
  /// The text of the input.
  std::string Value() const { return input.Value(); }
  /// Takes the width (when above 0) and the height its content needs.
  void resize(int width);

 private:
  std::string body() const;
  std::string footer() const;
};

/// A form asking for one text: preset with value, checked with validate.
Form inputForm(const std::string& title, const std::string& description,
               const std::string& placeholder, const std::string& value, Validator validate = {});

/// A form asking for one text that starts blank and offers fallback, shown
/// as its placeholder: enter on the blank input takes it, typing replaces it.
Form defaultForm(const std::string& title, const std::string& description,
                 const std::string& fallback, Validator validate = {});

}  // namespace corvane::ui
