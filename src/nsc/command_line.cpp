/*
 * Builds a Go-style flag set whose switches and text flags write straight into the fields of out,
 * then reads args with it. Registration has to come before Parse: Text stores each fallback at
 * once, so a flag that is never named still ends up with its default. Parse stops quietly at the
 * first argument that is not a flag, or at "--". An error prints its message and the usage and
 * gives status 2. -h or -help prints only the usage and gives 0.
 */
#include "nsc/command_line.h"

#include <algorithm>

#include "nsc/quote.h"

namespace corvane::nsc {
namespace {

constexpr const char* kUsageHead =
    "usage: corvane [-mouse] [dir flags]\n"
    "       corvane -json | -tree [dir flags]     (non-interactive: dump the store)\n"
    "\n"
    "Terminal front-end to nsc. The directory flags are nsc's own and are passed\n"
    "to every nsc command; without them nsc's defaults and environment apply.\n"
    "\n";

// Go flag-package rules over a list of switches and text flags.
class FlagSet {
 public:
  // Only the pointer is kept; the bool is left untouched unless the switch is named, so out's
  // existing value survives.
  void Switch(const char* name, bool* value, const char* help) {
    flags_.push_back({name, help, value, nullptr, ""});
  }
  void Text(const char* name, std::string* value, const char* fallback, const char* help) {
    *value = fallback;
    flags_.push_back({name, help, nullptr, value, fallback});
  }

  // Nothing when the flags were read; otherwise the status to end with, after
  // the error (if any) and the usage text went to err.
  std::optional<int> Parse(const std::vector<std::string>& args, std::ostream& err) const {
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      // "-" alone or any argument without a leading dash ends the flags; it and everything after
      // are left unread.
      if (arg.size() < 2 || arg[0] != '-') return std::nullopt;
      // One or two dashes mean the same flag: "--mouse" equals "-mouse".
      const size_t dashes = arg[1] == '-' ? 2 : 1;
      if (dashes == 2 && arg.size() == 2) return std::nullopt;
      std::string name = arg.substr(dashes);
      // Refuses "---x" and "-=x".
      if (name.empty() || name[0] == '-' || name[0] == '=') {
        return fail(err, "bad flag syntax: " + arg);
      }
      std::optional<std::string> value;
      // Splits at the first '=', so "-K=a=b" gives K the value "a=b".
      if (const size_t eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
      }
      const Flag* flag = find(name);
      if (flag == nullptr) {
        // Help is checked only after lookup fails, so a flag registered as "h" would take
        // precedence.
        if (name == "h" || name == "help") {
          Usage(err);
          return 0;
        }
        return fail(err, "flag provided but not defined: -" + name);
      }
      if (flag->on != nullptr) {
        // A bare switch means true, and it never takes the next argument: in "-mouse false",
        // "false" ends the flags instead.
        const std::optional<bool> on = value ? parseBool(*value) : true;
        if (!on) {
          return fail(err,
                      "invalid boolean value " + Quote(*value) + " for -" + name + ": parse error");
        }
        *flag->on = *on;
        continue;
      }
      if (!value) {
        if (i + 1 == args.size()) return fail(err, "flag needs an argument: -" + name);
        // The next argument is taken whole, even when it starts with '-': "-K -x" sets K to "-x".
        value = args[++i];
      }
      *flag->text = *value;
    }
    return std::nullopt;
  }

  void Usage(std::ostream& err) const {
    err << kUsageHead;
    // Names are compared byte by byte, so "H" and "K" sort before the lowercase names.
    std::vector<const Flag*> sorted;
    for (const Flag& f : flags_) sorted.push_back(&f);
    std::sort(sorted.begin(), sorted.end(),
              [](const Flag* a, const Flag* b) { return a->name < b->name; });
    for (const Flag* f : sorted) {
      std::string entry = "  -" + f->name;
      if (f->text != nullptr) entry += " string";
      // A one-letter switch keeps its help on the same line, as Go prints it.
      entry += entry.size() <= 4 ? "\t" : "\n    \t";
      entry += f->help;
      // Only -nsc has a non-empty fallback, so it alone shows a default.
      if (f->text != nullptr && !f->fallback.empty())
        entry += " (default " + Quote(f->fallback) + ")";
      err << entry << "\n";
    }
  }

 private:
  struct Flag {
    std::string name;
    std::string help;
    bool* on;
    std::string* text;
    std::string fallback;
  };

  const Flag* find(const std::string& name) const {
    for (const Flag& f : flags_) {
      if (f.name == name) return &f;
    }
    return nullptr;
  }

  // Any spelling outside these twelve is an error rather than false.
  static std::optional<bool> parseBool(const std::string& s) {
    for (const char* yes : {"1", "t", "T", "TRUE", "true", "True"}) {
      if (s == yes) return true;
    }
    for (const char* no : {"0", "f", "F", "FALSE", "false", "False"}) {
      if (s == no) return false;
    }
    return std::nullopt;
  }

  int fail(std::ostream& err, const std::string& message) const {
    err << message << "\n";
    Usage(err);
    return 2;
  }

  // Kept in registration order; find scans it from the front, so with a duplicate name the first
  // registration wins.
  std::vector<Flag> flags_;
};

}  // namespace

std::optional<int> ParseCommandLine(const std::vector<std::string>& args, CommandLine& out,
                                    std::ostream& err) {
  FlagSet flags;
  flags.Switch("version", &out.version, "print version and exit");
  flags.Switch("mouse", &out.mouse,
               "enable mouse support in the TUI (click/wheel; hold shift to select text); m "
               "toggles it at runtime");
  flags.Switch("json", &out.json,
               "non-interactive: print the store (env, operator, accounts, users, decoded "
               "claims) as JSON and exit");
  flags.Switch("tree", &out.tree,
               "non-interactive: print the operator's accounts and users as a text tree and exit");
  flags.Text("H", &out.dirs.All, "",
             "sets --config-dir, --data-dir and --keystore-dir to the same value (nsc -H)");
  flags.Text("config-dir", &out.dirs.Config, "", "nsc config directory");
  flags.Text("data-dir", &out.dirs.Data, "", "nsc data store directory");
  flags.Text("keystore-dir", &out.dirs.Keystore, "", "nsc keystore directory");
  flags.Text("K", &out.dirs.Key, "",
             "key used to sign (nsc -K): a role, a public key or a key file");
  flags.Text("nsc", &out.dirs.Binary, "nsc", "the nsc binary to run");
  return flags.Parse(args, err);
}

}  // namespace corvane::nsc
