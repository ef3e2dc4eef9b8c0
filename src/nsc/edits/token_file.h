#pragma once
// A private temporary file for a token that nsc only reads from a path: the
// plan makes the directory itself, writes the token into it, lets nsc read it
// and removes the directory again. Nothing outside that directory is touched.
// A directory a plan did not get to remove goes with the plan, at exit, or
// on a fatal signal (RemoveTokenFiles), whichever comes first. An UndoCopy
// is the exception: it may hold the only copy of what a plan removed.

#include <memory>
#include <string>

#include "nsc/plan.h"

namespace corvane::nsc {

/// The token is a JWT itself (three base64url parts, a JSON header), not a
/// path or a web address.
bool InlineToken(const std::string& token);

/// Removes every token file and directory made and not yet removed; for the
/// ways out that run no destructor. Async-signal-safe.
void RemoveTokenFiles();

/// Leaves every token file and directory made and not yet removed on disk
/// from now on, whatever ends the plan or the program: for a plan cut short
/// whose report tells the user to finish it by hand.
void KeepTokenFiles();

/// In-process steps around nsc commands that read a token from a file.
class TokenFile {
 public:
  /// Picks a fresh directory name below the system's temporary directory;
  /// nothing is created until the plan runs. what names the token in the
  /// steps' descriptions, fileName is the file's name in that directory.
  explicit TokenFile(std::string token, std::string what = "the activation token",
                     const std::string& fileName = "activation.jwt");

  /// A TokenFile of content, the bytes read from the file source: its write
  /// is shown as a copy of source, and fails when source no longer holds them.
  static TokenFile CopyOf(std::string source, std::string content, std::string what,
                          const std::string& fileName);

  /// For a CopyOf: a check that source still holds the bytes read, made when
  /// the plan is confirmed; it never fails for another TokenFile.
  PreRunCheck SameSource() const;

  /// The path nsc is given.
  const std::string& Path() const { return path_; }

  /// Appends the steps that create the directory (mode 700, failing when the
  /// name exists or too many are made at once) and write the token into it
  /// (mode 600), and the plan's leftover that names the file while it is there.
  void AddWrite(Plan& plan) const;
  /// Appends the step that removes the file and the directory. When the plan
  /// stops before that step, the directory goes when the last copy of the
  /// plan is destroyed.
  void AddRemove(Plan& plan) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::string dir_;
  std::string path_;
  std::string what_;
};

/// A copy of token for a plan's Copies, in a fresh directory below the
/// system's temporary directory; what names the token, fileName is the
/// file's name there, import is left for the caller. Plan::Execute writes it.
UndoCopy NewUndoCopy(std::string token, std::string what, const std::string& fileName);

}  // namespace corvane::nsc
