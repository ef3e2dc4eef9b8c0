/*
 * Runs a one-line prompt inside the event loop. Update turns key messages into state: enter
 * applies the fallback to blank text and then the validator before completing, esc and ctrl+c
 * abort, and every other key goes to the text input. A message left from a failed enter is checked
 * again as the text changes. body and footer render the form with the form theme, wrapped to
 * width. resize measures those renderings, so it gives the right height only once title,
 * description and input are set.
 */
#include "ui/forms/form.h"

#include <algorithm>
#include <limits>

#include "base/printable.h"
#include "term/width.h"
#include "ui/styles/fit.h"
#include "ui/styles/form_theme.h"

namespace corvane::ui {

namespace {

// The input refuses text beyond this many characters; Update reports that refusal with
// overLimitMessage.
constexpr int kCharLimit = 4096;

int lineCount(const std::string& text) {
  if (text.empty()) return 0;
  // Counts lines by newlines plus one: "a\nb" is 2, and empty text is 0.
  return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

std::string overLimitMessage(int charLimit) {
  return "not added: the field holds at most " + std::to_string(charLimit) + " characters";
}

term::Cmd Form::Update(const term::Msg& msg) {
  const term::KeyMsg* k = term::AsKey(msg);
  // Non-key messages and any message after completion or abort are ignored, so the final state
  // stays put.
  if (k == nullptr || state != FormState::kNormal) return nullptr;
  if (k->key == "esc" || k->key == "ctrl+c") {
    state = FormState::kAborted;
    return nullptr;
  }
  if (k->key == "enter") {
    err.clear();
    // The fallback replaces only blank or whitespace text: with fallback "main", input "  "
    // becomes "main" and is then checked like typed text.
    if (!fallback.empty() && trim(input.Value()).empty()) input.SetValue(fallback);
    if (validate) {
      if (auto bad = validate(input.Value())) {
        err = *bad;
        // A rejected enter leaves the form in kNormal with the message shown.
        return nullptr;
      }
    }
    state = FormState::kCompleted;
    return nullptr;
  }
  // The value before the edit is kept to tell whether the keystroke changed the text.
  const std::string before = input.Value();
  input.Update(msg);
  if (input.Refused()) {
    // A refused keystroke shows the limit message and skips the re-check below.
    err = overLimitMessage(input.charLimit);
    return nullptr;
  }
  // A rejected value is checked again as it is corrected, so the message goes
  // away as soon as the text passes.
  if (!err.empty() && input.Value() != before) {
    // With no validator, the standing message is cleared as soon as the text changes.
    const auto bad = validate ? validate(input.Value()) : std::nullopt;
    err = bad ? *bad : "";
  }
  return nullptr;
}

std::string Form::body() const {
  const FormTheme& t = formTheme();
  const std::string bar = t.border.Render("┃") + " ";
  // The description and the message are read whole: wrapped behind the bar.
  const int room = width > 0 ? width - 2 : std::numeric_limits<int>::max();
  const auto lines = [&](const std::string& text, const term::Style& style) {
    std::string block;
    for (const std::string& line : wrap(text, room)) {
      block += "\n" + bar + style.Render(line);
    }
    return block;
  };
  std::string out = bar + t.title.Render(base::Printable(title));
  if (!trim(description).empty()) out += lines(base::PrintableLines(description), t.description);
  out += "\n" + bar + input.View();
  if (!err.empty()) out += lines("* " + base::Printable(err), t.error);
  return out;
}

std::string Form::footer() const {
  const std::vector<std::string> keys = {"enter", "submit", "esc", "cancel"};
  // The help line is fitted only once a width is known.
  return width > 0 ? helpLineFit(keys, width) : helpLine(keys);
}

std::string Form::View() const {
  std::string out = body() + "\n\n" + footer();
  return width > 0 ? clamp(width, out) : out;
}

void Form::resize(int w) {
  if (w > 0) {
    width = w;
    // Room for the bar, the prompt and the cursor.
    input.width = std::max(w - 6, 1);
  }
  // View joins body and footer with a blank line: a 3-line body and a 1-line footer make a height
  // of 5.
  const int h = lineCount(body()) + 1 + lineCount(footer());
  if (h > 0) height = h;
}

Form inputForm(const std::string& title, const std::string& description,
               const std::string& placeholder, const std::string& value, Validator validate) {
  Form f;
  const FormTheme& t = formTheme();
  f.title = title;
  f.description = description;
  f.validate = std::move(validate);
  f.input.prompt = "> ";
  f.input.promptStyle = t.selector;
  f.input.textStyle = t.selectedOption;
  f.input.placeholderStyle = t.placeholder;
  f.input.placeholder = placeholder;
  f.input.charLimit = kCharLimit;
  f.input.SetValue(value);
  // The input is focused at once, so the first key typed edits it.
  f.input.Focus();
  return f;
}

Form defaultForm(const std::string& title, const std::string& description,
                 const std::string& fallback, Validator validate) {
  // The fallback is passed as the placeholder and the value starts empty, so the offered text
  // shows greyed until the user types.
  Form f = inputForm(title, description, fallback, "", std::move(validate));
  f.fallback = fallback;
  return f;
}

}  // namespace corvane::ui
