// What a plan cut short leaves for the user to finish by hand is named in
// its report and is still there when the report is read: the private
// directory of an output that nsc was writing (a seed in it), the file that
// a linked output path leads to, and the private copy of a file being
// imported. Ending nsc lasts for the process: each case runs in one of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "nsc/edits/token_file.h"
#include "support/scratch_dir.h"
#include "ui/actions/output_file.h"
#include "ui/app/end_while_slow.h"

namespace corvane::ui {
namespace {

namespace fs = std::filesystem;
using namespace testing;

std::string contentOf(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A creds save to a path that is a link, cut short while nsc writes: the
// report names the private directory that holds the seed, with the command
// that removes it, and the file that the move not run would replace.
TEST(InterruptedOutputTest, ACredsSaveNamesThePrivateDirectoryThatHoldsTheSeed) {
  const auto check = [] {
    corvane::testing::ScratchDir dir("corvane-interrupted-creds");
    const fs::path real = dir.Path() / "real.creds";
    const fs::path link = dir.Path() / "u.creds";
    fs::create_symlink(real, link);
    const nsc::Plan plan = outputPlan("Save credentials of u", "write the creds file",
                                      {"slow", "creds", "-o", link.string()}, link.string(), true);
    const std::string priv = plan.Cmds.at(0).Args.back();
    const std::string file = priv + "/real.creds";
    const EndedPlan ended = EndWhileSlow(
        dir, plan, "", [&] { std::ofstream(file) << "-----BEGIN USER NKEY SEED-----\n"; });
    nsc::RemoveTokenFiles();
    const std::string want =
        "corvane: warning: the plan \"Save credentials of u\" was interrupted; finish or undo it "
        "by hand:\n"
        "  ran:         mkdir -m 700 " +
        priv +
        "\n"
        "  interrupted: " +
        ended.nsc + " slow creds -o " + file +
        "\n"
        "  not run:     mv -T " +
        file + " " + real.string() +
        "\n"
        "  not run:     rmdir " +
        priv +
        "\n"
        "  " +
        priv + ", a directory only you can reach, holds what nsc wrote for " + real.string() +
        ", the seed included: remove it with rm -rf " + priv +
        "\n"
        "  " +
        link.string() +
        " is a symbolic link: the file moved into place replaces the "
        "file it leads to, " +
        real.string() + "\n";
    std::cerr << ended.report;
    const bool ok = ended.returned && ended.report == want && fs::exists(file);
    std::error_code ignored;
    fs::remove_all(dir.Path(), ignored);
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

// An import cut short while nsc reads the private copy: the copy that the
// report's commands read stays, whatever removes token files at the end.
TEST(InterruptedOutputTest, AnImportsPrivateCopyStaysForTheCommandsNotRun) {
  const auto check = [] {
    corvane::testing::ScratchDir dir("corvane-interrupted-import");
    const fs::path source = dir.Path() / "ENG.jwt";
    std::ofstream(source) << "eyJ.eng.sig\n";
    const nsc::TokenFile copy = nsc::TokenFile::CopyOf(
        source.string(), "eyJ.eng.sig\n", "a private copy of " + source.string(), "ENG.jwt");
    nsc::Plan plan;
    plan.Title = "Import an account from " + source.string();
    copy.AddWrite(plan);
    plan.Add("read the JWT and add the account", {"slow", "account", "--file", copy.Path()});
    copy.AddRemove(plan);
    EndedPlan ended = EndWhileSlow(dir, plan);
    ended.model.reset();
    nsc::RemoveTokenFiles();
    const std::string copyDir = fs::path(copy.Path()).parent_path().string();
    const std::string want =
        "  interrupted: " + ended.nsc + " slow account --file " + copy.Path() +
        "\n  not run:     rm -r " + copyDir + "\n  " + copy.Path() + " holds a private copy of " +
        source.string() + " for the commands above; once done, remove it: rm -r " + copyDir + "\n";
    std::cerr << ended.report;
    const bool ok =
        ended.returned && ended.report.ends_with(want) && contentOf(copy.Path()) == "eyJ.eng.sig\n";
    std::error_code ignored;
    fs::remove_all(copyDir, ignored);
    fs::remove_all(dir.Path(), ignored);
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corvane::ui
