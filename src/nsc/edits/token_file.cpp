#include "nsc/edits/token_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "nsc/fileio.h"
#include "nsc/shell_line.h"

namespace corvane::nsc {

namespace {

bool base64url(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '=';
}

std::string freshDir(const char* prefix = "corvane-token-") {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::random_device random;
  const uint64_t bits = (uint64_t{random()} << 32) | random();
  char name[64];
  std::snprintf(name, sizeof name, "%s%016llx", prefix, static_cast<unsigned long long>(bits));
  return (base / name).string();
}

// The token directories that exist, in slots a signal handler can read: plain
// characters and a lock-free state. 0 free, 1 being filled or emptied, 2 made,
// 3 kept for the user (never emptied, never taken again).
struct Slot {
  std::atomic<int> state{0};
  char dir[PATH_MAX];
  char file[PATH_MAX];
};
constexpr int kSlots = 16;
Slot gSlots[kSlots];

// A slot holding dir and file, or -1 when all are taken or a path is too long.
int claimSlot(const std::string& dir, const std::string& file) {
  static const bool atExit = std::atexit(RemoveTokenFiles) == 0;
  (void)atExit;
  if (dir.size() >= PATH_MAX || file.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int free = 0;
    if (!gSlots[i].state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(gSlots[i].dir, dir.c_str(), dir.size() + 1);
    std::memcpy(gSlots[i].file, file.c_str(), file.size() + 1);
    gSlots[i].state.store(2);
    return i;
  }
  return -1;
}

// Whether the caller may empty the slot: only one of the plan, exit and a
// signal handler does.
bool takeSlot(int i) {
  int made = 2;
  return i >= 0 && gSlots[i].state.compare_exchange_strong(made, 1);
}

void freeSlot(int i) {
  gSlots[i].state.store(0);
}

// Gives a taken slot back as it was, its directory still there.
void putBackSlot(int i) {
  gSlots[i].state.store(2);
}

// Removes the file and the directory of a taken slot and frees it, whatever
// the removals give. Async-signal-safe.
void emptySlot(int i) {
  ::unlink(gSlots[i].file);
  ::rmdir(gSlots[i].dir);
  freeSlot(i);
}

}  // namespace

void RemoveTokenFiles() {
  for (int i = 0; i < kSlots; ++i) {
    if (takeSlot(i)) emptySlot(i);
  }
}

void KeepTokenFiles() {
  for (int i = 0; i < kSlots; ++i) {
    int made = 2;
    gSlots[i].state.compare_exchange_strong(made, 3);
  }
}

bool InlineToken(const std::string& token) {
  if (token.rfind("eyJ", 0) != 0) return false;
  int parts = 1;
  size_t partLength = 0;
  for (char c : token) {
    if (c == '.') {
      if (partLength == 0) return false;
      ++parts;
      partLength = 0;
    } else if (base64url(c)) {
      ++partLength;
    } else {
      return false;
    }
  }
  return parts == 3 && partLength > 0;
}

// What the steps share. A directory this plan made and did not get to remove
// goes with the last copy of the plan. The steps run on the plan's worker
// while the interface may read what is left, and the last copy may go on
// either thread: what the steps change is atomic.
struct TokenFile::State {
  std::string dir;
  std::string path;
  std::string token;
  std::string source;  // the file the token was read from, or empty
  std::atomic<bool> created{false};
  std::atomic<int> slot{-1};  // where exit and signals find the directory

  ~State() {
    if (created.load() && takeSlot(slot.load())) emptySlot(slot.load());
  }
};

TokenFile::TokenFile(std::string token, std::string what, const std::string& fileName)
    : state_(std::make_shared<State>()), what_(std::move(what)) {
  dir_ = freshDir();
  path_ = dir_ + "/" + fileName;
  state_->dir = dir_;
  state_->path = path_;
  state_->token = std::move(token);
}

TokenFile TokenFile::CopyOf(std::string source, std::string content, std::string what,
                            const std::string& fileName) {
  TokenFile file(std::move(content), std::move(what), fileName);
  file.state_->source = std::move(source);
  return file;
}

PreRunCheck TokenFile::SameSource() const {
  return [state = state_](const Runner&) -> std::optional<Error> {
    if (state->source.empty()) return std::nullopt;
    auto now = ReadFile(state->source);
    if (now && *now == state->token) return std::nullopt;
    return Error(state->source + (now ? " changed" : " is gone") +
                 " since it was read for the preview: nothing was run, make the change again");
  };
}

void TokenFile::AddWrite(Plan& plan) const {
  auto state = state_;
  LocalStep makeDir = [state]() -> std::optional<Error> {
    // Known before it exists, so that no way out can miss it.
    const int slot = claimSlot(state->dir, state->path);
    if (slot < 0) return Error("mkdir " + state->dir + ": too many token directories");
    // mkdir fails on any existing name, a link included: the directory is ours.
    if (::mkdir(state->dir.c_str(), 0700) != 0) {
      Error err = SystemError("mkdir " + state->dir);
      if (takeSlot(slot)) freeSlot(slot);
      return err;
    }
    state->slot.store(slot);
    state->created.store(true);
    return std::nullopt;
  };
  LocalStep write = [state]() -> std::optional<Error> {
    if (!state->created.load()) {
      return Error("write " + state->path + ": its directory was not made");
    }
    // The copy holds the bytes that were read, as the shown line copies the
    // file: the two must still be the same.
    if (!state->source.empty()) {
      auto now = ReadFile(state->source);
      if (!now || *now != state->token) {
        return Error(state->source + (now ? " changed" : " is gone") + " since it was read");
      }
    }
    const int fd =
        ::open(state->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return SystemError("write " + state->path);
    if (!WriteAll(fd, state->token)) {
      Error err = SystemError("write " + state->path);
      ::close(fd);
      return err;
    }
    if (::close(fd) != 0) return SystemError("write " + state->path);
    return std::nullopt;
  };
  plan.Cmds.push_back(Command{{"mkdir", "-m", "700", dir_},
                              "make a private temporary directory for " + what_,
                              false,
                              std::move(makeDir),
                              {}});
  // Shown as the shell line that writes the file the same way: mode 600,
  // failing on any name already there (noclobber creates exclusively). A
  // copy of a file is shown as a copy of it (the step fails unless the file
  // still holds what was read); a JWT alone as it is; nothing else, such as
  // a seed, is ever shown.
  ArgList shownWrite = {ShellOp("("), "umask", "077", ShellOp("&&"), "set", "-C", ShellOp("&&")};
  if (!state_->source.empty()) {
    shownWrite.insert(shownWrite.end(), {"cat", "--", state_->source});
  } else {
    const std::string shownToken = InlineToken(state_->token) ? state_->token : "<" + what_ + ">";
    shownWrite.insert(shownWrite.end(), {"printf", "%s", shownToken});
  }
  shownWrite.insert(shownWrite.end(), {ShellOp(">"), path_, ShellOp(")")});
  plan.Cmds.push_back(Command{std::move(shownWrite),
                              "write " + what_ + " there (nsc reads it from a file)",
                              false,
                              std::move(write),
                              {}});
  // A plan cut short keeps the file for the steps not run (KeepTokenFiles).
  plan.Leftovers.push_back([state, what = what_]() -> std::vector<std::string> {
    struct stat st {};
    if (!state->created.load() || ::lstat(state->dir.c_str(), &st) != 0) return {};
    return {state->path + " holds " + what + " for the commands above; once done, remove it: " +
            ShellLine({"rm", "-r", state->dir})};
  });
}

void TokenFile::AddRemove(Plan& plan) const {
  auto state = state_;
  LocalStep remove = [state]() -> std::optional<Error> {
    const int slot = state->slot.load();
    if (!state->created.load() || !takeSlot(slot)) return std::nullopt;
    std::optional<Error> err;
    if (::unlink(state->path.c_str()) != 0 && errno != ENOENT) {
      err = SystemError("rm " + state->path);
    } else if (::rmdir(state->dir.c_str()) != 0) {
      err = SystemError("rmdir " + state->dir);
    }
    if (err) {
      putBackSlot(slot);  // still there: the other ways out try again
      return err;
    }
    state->created.store(false);
    freeSlot(slot);
    return std::nullopt;
  };
  plan.Cmds.push_back(Command{
      {"rm", "-r", dir_}, "remove the temporary file of " + what_, false, std::move(remove), {}});
}

UndoCopy NewUndoCopy(std::string token, std::string what, const std::string& fileName) {
  UndoCopy copy;
  copy.Path = freshDir("corvane-restore-") + "/" + fileName;
  copy.What = std::move(what);
  copy.Token = std::move(token);
  return copy;
}

}  // namespace corvane::nsc
