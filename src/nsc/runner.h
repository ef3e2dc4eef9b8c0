#pragma once
// The one way nsc is run: Exec starts the nsc executable with the directory
// flags in front of the caller's arguments and captures everything it prints.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace corvane::nsc {

using ArgList = std::vector<std::string>;

/// nsc's executable and its directory and key flags, as given on the command line.
struct Dirs {
  std::string Binary;    // the nsc executable; empty means "nsc"
  std::string All;       // -H
  std::string Config;    // --config-dir
  std::string Data;      // --data-dir
  std::string Keystore;  // --keystore-dir
  std::string Key;       // -K

  /// Binary, or "nsc" when it is empty.
  std::string binary() const;
  /// The configuration, data and keystore directories as nsc takes the
  /// flags: -H when it is given (nsc lets it win), else their own flag;
  /// empty when neither is given.
  const std::string& ConfigDir() const { return All.empty() ? Config : All; }
  const std::string& DataDir() const { return All.empty() ? Data : All; }
  const std::string& KeystoreDir() const { return All.empty() ? Keystore : All; }
  /// The given flags as argument pairs, in the order -H, --config-dir,
  /// --data-dir, --keystore-dir, -K.
  ArgList Args() const;
  /// The resolved path of the executable on the search path (a name with a
  /// slash is taken as a path); fails with the look-up's error.
  Expected<std::string> Available() const;
  /// The command line as shown to the user: the executable as it is, then the
  /// directory flags and the arguments, each word passed through ShellQuote;
  /// a -K seed stands as MaskedKey shows it, unquoted.
  std::string CommandLine(const ArgList& args) const;
  /// The same flags without -K.
  Dirs WithoutKey() const;
  /// The text with every occurrence of a -K seed replaced by MaskedKey's form;
  /// unchanged when -K is not a seed.
  std::string Mask(const std::string& text) const;
};

/// Whether a -K value is a seed (a private key): "S", a role letter and
/// base32 text of a seed's length, however mistyped.
bool IsSeed(const std::string& key);

/// A -K value as the user sees it: a seed as "<KIND seed FIRST…>" (its kind
/// and first six characters), anything else (a role, a public key, a key
/// file) as it is.
std::string MaskedKey(const std::string& key);

/// One finished nsc run.
struct Result {
  ArgList Args;              // the caller's arguments, without the directory flags
  std::string Stdout;        // unchanged
  std::string Stderr;        // unchanged
  int ExitCode = 0;          // 0 on success, nsc's status, or -1 (signal, or not started)
  std::optional<Error> Err;  // absent exactly when nsc ran and exited with 0
  bool Restore = false;      // a plan's step that put back what it had removed
  bool Partial = false;      // a plan's failed step whose Undo steps follow it
  bool Refused = false;      // a plan's check before its first command: nothing ran

  /// Err is absent.
  bool OK() const { return !Err.has_value(); }
  /// Both streams cleaned of escape sequences and trimmed, joined by a newline.
  std::string Output() const;
  /// The one line that stands for the run (an "error:" line first).
  std::string Message() const;
};

/// A running nsc's standard output, read in chunks as nsc writes it.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  /// The next chunk, valid until the next call; empty once the output has ended.
  virtual std::string_view Next() = 0;
};

/// Runs nsc; implementations may be called from several threads at once.
class Runner {
 public:
  virtual ~Runner() = default;
  /// The finished run of nsc with these arguments (from the subcommand on).
  virtual Result Run(const ArgList& args) const = 0;
  /// The same run, its standard output handed to read as it arrives instead of
  /// being kept: Stdout stays empty, and what read leaves unread is dropped.
  /// The default hands read the whole of Run's output in one chunk.
  virtual Result RunReading(const ArgList& args,
                            const std::function<void(OutputStream&)>& read) const;
  /// The same run without the -K flag of the session, for a command that
  /// must not sign with that key; the default is Run.
  virtual Result RunWithoutKey(const ArgList& args) const { return Run(args); }
  /// The directory flags every run gets, when the runner has them: they tell
  /// where nsc will read before it is run.
  virtual const Dirs* DirFlags() const { return nullptr; }
};

/// The system's Runner: a child process with an argument vector, never a shell.
class Exec : public Runner {
 public:
  Exec() = default;
  explicit Exec(Dirs dirs, std::string stdinText = {})
      : dirs_(std::move(dirs)), stdin_(std::move(stdinText)) {}

  /// Runs nsc to completion; never fails by itself, every problem is in the
  /// Result. An argument holding a NUL byte is refused and nothing runs. nsc
  /// receives a -K seed as it is; the Result's texts carry it masked (Mask).
  Result Run(const ArgList& args) const override;
  /// Run with standard output streamed to read while nsc is still writing it
  /// (read sees it unmasked).
  Result RunReading(const ArgList& args,
                    const std::function<void(OutputStream&)>& read) const override;
  /// Run with the directory flags but not -K.
  Result RunWithoutKey(const ArgList& args) const override;
  const Dirs* DirFlags() const override { return &dirs_; }
  const Dirs& dirs() const { return dirs_; }

 private:
  // Starts nsc and serves its streams: with read, standard output goes to it.
  Result run(const ArgList& args, const std::function<void(OutputStream&)>* read) const;

  Dirs dirs_;
  std::string stdin_;  // given to nsc as its standard input; empty means an empty stdin
};

/// An error naming the first argument that holds a NUL byte, which a program
/// would receive cut short at it; none when every argument is whole.
std::optional<Error> CheckArgs(const ArgList& args);

/// A word quoted for a POSIX shell, for display only.
std::string ShellQuote(const std::string& word);

/// The text with every "ESC [ digits/semicolons letter" sequence removed.
std::string StripANSI(const std::string& text);

}  // namespace corvane::nsc
