// corvane's entry: reads the flags, prints the version, makes sure nsc can be
// run, then prints the store (-json, -tree) or starts the interface.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/printable.h"
#include "nsc/dump.h"
#include "nsc/quote.h"
#include "nsc/runner.h"
#include "ui/app/model.h"

namespace {

using corvane::nsc::Quote;

constexpr const char* kVersion = "corvane 1.0.3";
constexpr const char* kNscProject = "https://github.com/nats-io/nsc";
constexpr const char* kUsageHead =
    "usage: corvane [-mouse] [dir flags]\n"
    "       corvane -json | -tree [dir flags]     (non-interactive: dump the store)\n"
    "\n"
    "Terminal front-end to nsc. The directory flags are nsc's own and are passed\n"
    "to every nsc command; without them nsc's defaults and environment apply.\n"
    "\n";

// Command-line flags read the way Go's flag package reads them, so corvane
// takes its arguments exactly as nsc users expect: one or two dashes, text
// values after "=" or as the next word, parsing ends at the first non-flag.
class FlagSet {
 public:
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
      if (arg.size() < 2 || arg[0] != '-') return std::nullopt;
      const size_t dashes = arg[1] == '-' ? 2 : 1;
      if (dashes == 2 && arg.size() == 2) return std::nullopt;
      std::string name = arg.substr(dashes);
      if (name.empty() || name[0] == '-' || name[0] == '=') {
        return fail(err, "bad flag syntax: " + arg);
      }
      std::optional<std::string> value;
      if (const size_t eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
      }
      const Flag* flag = find(name);
      if (flag == nullptr) {
        if (name == "h" || name == "help") {
          Usage(err);
          return 0;
        }
        return fail(err, "flag provided but not defined: -" + name);
      }
      if (flag->on != nullptr) {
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
        value = args[++i];
      }
      *flag->text = *value;
    }
    return std::nullopt;
  }

  void Usage(std::ostream& err) const {
    err << kUsageHead;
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

  std::vector<Flag> flags_;
};

}  // namespace

int main(int argc, char** argv) {
  corvane::nsc::Dirs dirs;
  bool version = false, mouse = false, json = false, tree = false;
  FlagSet flags;
  flags.Switch("version", &version, "print version and exit");
  flags.Switch("mouse", &mouse,
               "enable mouse support in the TUI (click/wheel; hold shift to select text); m "
               "toggles it at runtime");
  flags.Switch("json", &json,
               "non-interactive: print the store (env, operator, accounts, users, decoded "
               "claims) as JSON and exit");
  flags.Switch("tree", &tree,
               "non-interactive: print the operator's accounts and users as a text tree and exit");
  flags.Text("H", &dirs.All, "",
             "sets --config-dir, --data-dir and --keystore-dir to the same value (nsc -H)");
  flags.Text("config-dir", &dirs.Config, "", "nsc config directory");
  flags.Text("data-dir", &dirs.Data, "", "nsc data store directory");
  flags.Text("keystore-dir", &dirs.Keystore, "", "nsc keystore directory");
  flags.Text("K", &dirs.Key, "", "key used to sign (nsc -K): a role, a public key or a key file");
  flags.Text("nsc", &dirs.Binary, "nsc", "the nsc binary to run");

  if (const auto status = flags.Parse({argv + (argc > 0 ? 1 : 0), argv + argc}, std::cerr)) {
    return *status;
  }
  if (version) {
    std::cout << kVersion << "\n";
    return 0;
  }
  if (const auto found = dirs.Available(); !found) {
    std::cerr << "corvane: " << corvane::base::Printable(found.error().Message())
              << " (install nsc: " << kNscProject << ")\n";
    return 1;
  }
  const corvane::nsc::Exec exec(dirs);
  if (json || tree) {
    // A reader that goes away is a failed write, reported with status 1, not
    // a signal that ends corvane without a word.
    std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<corvane::nsc::Store> store;
    const int status = corvane::nsc::dump(exec, json, std::cout, std::cerr, &store);
    // Everything is written: end without taking the store apart piece by piece.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  if (const auto ran = corvane::ui::Run(std::make_shared<corvane::nsc::Exec>(exec), dirs, mouse);
      !ran) {
    std::cerr << "corvane: " << corvane::base::Printable(ran.error().Message()) << "\n";
    return 1;
  }
  return 0;
}
