/*
 * Builds and displays nsc command lines, and reads what a finished run printed. Dirs turns its
 * non-empty fields into flag pairs. CommandLine joins the executable, those pairs and the caller's
 * words, quoting each word for display and masking a -K seed; Mask masks the seed in any text.
 * IsSeed decides what counts as a seed for both. Result::Output strips escape sequences from both
 * streams and trims them, and Message picks a single line from that.
 */
#include "nsc/runner.h"

#include <string_view>
#include <utility>

#include "base/quote.h"
#include "base/strings.h"

namespace corvane::nsc {
namespace {

bool shellSafe(unsigned char c) {
  // Words made only of letters, digits and these characters are shown unquoted, e.g. "a=b,c/d".
  constexpr std::string_view kSafe = "-_./:@=+,%";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kSafe.find(static_cast<char>(c)) != std::string_view::npos;
}

bool startsWithError(std::string_view line) {
  return line.starts_with("Error:") || line.starts_with("error:");
}

// All of a finished run's output as a single chunk.
class WholeOutput : public OutputStream {
 public:
  explicit WholeOutput(std::string_view text) : text_(text) {}
  // Hands out the text once and empty afterwards, so the second call tells the reader the output
  // has ended.
  std::string_view Next() override { return std::exchange(text_, {}); }

 private:
  std::string_view text_;
};

}  // namespace

Result Runner::RunReading(const ArgList& args,
                          const std::function<void(OutputStream&)>& read) const {
  Result result = Run(args);
  WholeOutput out(result.Stdout);
  read(out);
  // Frees Stdout's buffer only after read has finished with the view into it, so the Result keeps
  // no standard output.
  std::string().swap(result.Stdout);
  return result;
}

std::string Dirs::binary() const {
  return Binary.empty() ? "nsc" : Binary;
}

ArgList Dirs::Args() const {
  ArgList args;
  const auto add = [&](const char* flag, const std::string& value) {
    // An unset field adds neither its flag nor a value.
    if (value.empty()) return;
    args.push_back(flag);
    args.push_back(value);
  };
  add("-H", All);
  add("--config-dir", Config);
  add("--data-dir", Data);
  add("--keystore-dir", Keystore);
  add("-K", Key);
  return args;
}

std::string Dirs::CommandLine(const ArgList& args) const {
  std::string line = binary();
  const ArgList flags = Args();
  for (size_t i = 0; i < flags.size(); ++i) {
    // Only a seed that follows -K is masked; a role, public key or key file after -K is quoted
    // like any other word.
    const bool key = i > 0 && flags[i - 1] == "-K" && IsSeed(flags[i]);
    line += " " + (key ? MaskedKey(flags[i]) : ShellQuote(flags[i]));
  }
  for (const auto& word : args) line += " " + ShellQuote(word);
  return line;
}

Dirs Dirs::WithoutKey() const {
  Dirs dirs = *this;
  dirs.Key.clear();
  return dirs;
}

std::string Dirs::Mask(const std::string& text) const {
  if (!IsSeed(Key)) return text;
  std::string out;
  size_t from = 0;
  // Resumes after each match, so matches never overlap. Key is non-empty here because IsSeed needs
  // at least 50 characters, so find cannot match at the same place forever.
  for (size_t at; (at = text.find(Key, from)) != std::string::npos; from = at + Key.size()) {
    out.append(text, from, at - from);
    out += MaskedKey(Key);
  }
  return out.append(text, from);
}

bool IsSeed(const std::string& key) {
  // A seed is 58 characters; a few more or fewer are a seed mistyped.
  constexpr std::string_view kRoles = "OAUNCX";
  if (key.size() < 50 || key.size() > 66 || key[0] != 'S') return false;
  if (kRoles.find(key[1]) == std::string_view::npos) return false;
  for (const char c : key) {
    // Base32 upper case only: a lower-case letter or a digit outside 2–7 means the value is not a
    // seed.
    if (!((c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7'))) return false;
  }
  return true;
}

std::string MaskedKey(const std::string& key) {
  if (!IsSeed(key)) return key;
  static constexpr std::pair<char, const char*> kKinds[] = {{'O', "operator"}, {'A', "account"},
                                                            {'U', "user"},     {'N', "server"},
                                                            {'C', "cluster"},  {'X', "curve"}};
  const char* kind = "";
  for (const auto& [letter, word] : kKinds) {
    // IsSeed has already accepted key[1] as one of these six letters, so kind is always set.
    if (key[1] == letter) kind = word;
  }
  // For example, a user seed beginning "SUABCD" is shown as "<user seed SUABCD…>".
  return "<" + std::string(kind) + " seed " + key.substr(0, 6) + "…>";
}

std::optional<Error> CheckArgs(const ArgList& args) {
  for (const std::string& arg : args) {
    if (arg.find('\0') != std::string::npos) {
      return Error("argument " + base::Quote(arg) +
                   " holds a NUL byte, which nsc would receive cut short: nothing was run");
    }
  }
  return std::nullopt;
}

std::string ShellQuote(const std::string& word) {
  // An empty word would otherwise disappear from the displayed line.
  if (word.empty()) return "''";
  bool safe = true;
  for (unsigned char c : word) safe = safe && shellSafe(c);
  if (safe) return word;
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // Closes the quote, adds an escaped quote, then reopens it: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Matches ESC "[" [0-9;]* [A-Za-z] by hand: std::regex recurses per character
// and overflows the stack on a long run of digits in captured output.
std::string StripANSI(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t esc = text.find('\x1b', i);
    if (esc == std::string::npos) break;
    out.append(text, i, esc - i);
    size_t j = esc + 1;
    if (j < text.size() && text[j] == '[') {
      ++j;
      while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) ++j;
      // At the end of the text c is '\0', so an unfinished sequence is kept as it is.
      const char c = j < text.size() ? text[j] : '\0';
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        i = j + 1;
        continue;
      }
    }
    // Keeps an ESC that does not start a complete sequence; what follows it is copied as ordinary
    // text.
    out += '\x1b';
    i = esc + 1;
  }
  out.append(text, i);
  return out;
}

std::string Result::Output() const {
  const std::string out(base::TrimSpace(StripANSI(Stdout)));
  const std::string err(base::TrimSpace(StripANSI(Stderr)));
  if (!out.empty() && !err.empty()) return out + "\n" + err;
  return out.empty() ? err : out;
}

std::string Result::Message() const {
  const std::string output = Output();
  std::string_view rest = output;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string_view line = base::TrimSpace(rest.substr(0, nl));
    // The first error line is returned even when the run succeeded.
    if (startsWithError(line)) return std::string(line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  if (OK()) return "";
  // A failed run with no error line is represented by the first line of its output.
  if (!output.empty()) return output.substr(0, output.find('\n'));
  return Err ? Err->Message() : "";
}

}  // namespace corvane::nsc
