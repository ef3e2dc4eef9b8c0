// Plans in the interface: the preview as shell lines, running on
// confirmation through the runner, the result of each command, and the
// reload that returns to the screen the change started from.
#include <gtest/gtest.h>

#include <fstream>

#include "nsc/runner.h"
#include "support/fake_runner.h"
#include "support/scratch_dir.h"
#include "ui/driver.h"
#include "ui/styles/palette.h"

namespace corvane::ui {
namespace {

using namespace testing;
using corvane::testing::FakeRunner;

// Each test starts from this fixture. It is a model built over a FakeRunner that answers by
// arguments, sized 100 columns by 30 rows, and already on the main screen of a loaded SmallStore,
// so every plan is previewed from screenMain unless a test sets scr itself.
class PlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake answers by its arguments. "env" gets an environment table for store /tmp/store with
    // operator acme, which the preview header shows as "operator acme". A second argument of
    // "broken" fails, and "quiet" prints nothing. Anything else prints "[ OK ] done" plus the last
    // argument, so {"edit", "account", "alpha"} gives "[ OK ] done alpha".
    runner_ = std::make_shared<FakeRunner>([](const nsc::ArgList& args) {
      // Asked before a plan's first command: the store's operator is still current.
      if (args == nsc::ArgList{"env"}) {
        return corvane::testing::Printed(corvane::testing::EnvTable("/tmp/store", "acme"));
      }
      // The size check comes before args[1] is read, so a call with one argument never indexes
      // past its end.
      if (args.size() > 1 && args[1] == "broken")
        return corvane::testing::Failed("Error: no such thing");
      if (args.size() > 1 && args[1] == "quiet") return corvane::testing::Printed("");
      return corvane::testing::Printed("[ OK ] done " + args.back());
    });
    nsc::Dirs dirs;
    // This directory is what every previewed and result line shows as "nsc -H /tmp/h".
    dirs.All = "/tmp/h";
    m_ = New(runner_, dirs);
    // Tests that check wrapping or scrolling send their own Size later; 100 columns keeps these
    // command lines on one line.
    m_->Update(Size(100, 30));
    m_->Update(Loaded(SmallStore()));
  }

  // Runs cmd as the loop would and hands its message back.
  term::Cmd Finish(const term::Cmd& cmd) {
    // A null cmd records a failure and returns nullptr instead of being called. The return value
    // is whatever Update answers to the message, so EXPECT_FALSE(Finish(...)) also asserts that
    // the run asked for no further command.
    EXPECT_TRUE(cmd);
    return cmd ? m_->Update(cmd()) : nullptr;
  }

  std::string Screen() { return Plain(*m_); }

  std::shared_ptr<FakeRunner> runner_;
  std::unique_ptr<Model> m_;
};

// Three commands, where only the middle one is dangerous. Its "broken" argument sends it to the
// fake's failing branch. The third has an argument with a space, which the preview must quote.
nsc::Plan ThreeCommands() {
  nsc::Plan p;
  p.Title = "Change account alpha";
  p.Add("apply the changes", {"edit", "account", "alpha"});
  p.AddDanger("delete the export", {"delete", "broken", "--subject", "a.b"});
  p.Add("add the export", {"add", "export", "--subject", "a c"});
  return p;
}

// A plan without commands runs nothing and stays on the main screen. Its notes, joined with "; ",
// become the status and replace the old error. Without notes, an empty plan and a null one both
// say "Nothing to change".
TEST_F(PlanTest, EmptyPlanReportsItsNotesOrNothingToChange) {
  m_->setError("old error");
  nsc::Plan notes;
  notes.Title = "t";
  notes.Notes = {"the limits stay", "nothing else"};
  EXPECT_FALSE(m_->runPlan(notes));
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_EQ(m_->status, "the limits stay; nothing else");
  EXPECT_EQ(m_->errMsg, "");
  EXPECT_NE(Screen().find("the limits stay; nothing else"), std::string::npos);

  m_->runPlan(nsc::Plan{});
  EXPECT_EQ(m_->status, "Nothing to change");
  m_->runPlan(nullptr);
  EXPECT_EQ(m_->status, "Nothing to change");
  EXPECT_TRUE(runner_->Calls().empty());
}

TEST_F(PlanTest, PreviewShowsEachCommandAsAShellLineAndWarnsOfDanger) {
  nsc::Plan p = ThreeCommands();
  p.Notes = {"the queue is kept"};
  m_->runPlan(p);
  ASSERT_EQ(m_->scr, screenPreview);
  const std::vector<std::string> lines = Lines(*m_);
  EXPECT_EQ(lines[0].rfind(" corvane — Preview — Change account alpha — operator acme", 0), 0u);
  EXPECT_EQ(lines[1].rfind("Change account alpha ", 0), 0u);
  EXPECT_EQ(lines[2],
            "⚠ This changes what servers or other accounts see, or deletes something. Check the "
            "commands.");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "[1/3] apply the changes");
  EXPECT_EQ(lines[5], "      nsc -H /tmp/h edit account alpha");
  EXPECT_EQ(lines[7], "[2/3] delete the export");
  EXPECT_EQ(lines[8], "      nsc -H /tmp/h delete broken --subject a.b");
  // "a c" is single-quoted because it contains a space; the other arguments appear bare.
  EXPECT_EQ(lines[11], "      nsc -H /tmp/h add export --subject 'a c'");
  EXPECT_EQ(lines[13].rfind("Note: the queue is kept", 0), 0u);
  EXPECT_EQ(lines[15],
            "The store is reloaded after the commands ran. Commands stop at the first failure.");
  EXPECT_NE(lines.back().find("enter/y run · esc/n back"), std::string::npos);
  // Only the dangerous command's description is in the warning style.
  const std::string styled = m_->planText();
  const std::string warn = palette().warnStyle.Render("delete the export");
  EXPECT_NE(styled.find(warn), std::string::npos);
  EXPECT_EQ(styled.find(palette().warnStyle.Render("apply the changes")), std::string::npos);
  // Previewing asks the runner nothing, not even "env".
  EXPECT_TRUE(runner_->Calls().empty());
}

TEST_F(PlanTest, SafePlanHasNoWarningLine) {
  nsc::Plan p;
  p.Title = "Add user bob";
  p.Add("add the user", {"add", "user", "bob"});
  m_->runPlan(p);
  EXPECT_EQ(Screen().find("⚠"), std::string::npos);
}

// "y" returns the run as a command and shows the busy screen. Finish executes it: first the env
// check, then edit, then the delete that fails. The add is never called, and the result reports
// command 2 of 3.
TEST_F(PlanTest, RunFailingOnTheSecondCommandStopsAndReloadsAfterLeaving) {
  m_->runPlan(ThreeCommands());
  const term::Cmd run = m_->Update(Key("y"));
  EXPECT_EQ(m_->scr, screenBusy);
  EXPECT_NE(Screen().find("  Running 3 nsc command(s)…"), std::string::npos);
  EXPECT_FALSE(Finish(run));
  ASSERT_EQ(m_->scr, screenResult);
  EXPECT_EQ(runner_->Calls(),
            (std::vector<nsc::ArgList>{
                {"env"}, {"edit", "account", "alpha"}, {"delete", "broken", "--subject", "a.b"}}));
  const std::vector<std::string> lines = Lines(*m_);
  EXPECT_EQ(lines[0].rfind(" corvane — Result — Change account alpha", 0), 0u);
  EXPECT_EQ(lines[1], "✗ Command 2 of 3 failed; the rest was not run.");
  EXPECT_EQ(lines[3], "✓ nsc -H /tmp/h edit account alpha");
  EXPECT_EQ(lines[4], "    [ OK ] done alpha");
  EXPECT_EQ(lines[6], "✗ nsc -H /tmp/h delete broken --subject a.b");
  EXPECT_EQ(lines[7].rfind("    Error: no such thing", 0), 0u);
  EXPECT_EQ(Screen().find("add export"), std::string::npos);
  EXPECT_NE(lines.back().find("enter/esc back (reloads the store)"), std::string::npos);

  // Leaving the result does not return at once. It yields a reload command and shows "Reloading…",
  // and only the Loaded message brings back the main screen.
  const term::Cmd reload = m_->Update(Key("enter"));
  EXPECT_TRUE(reload);
  EXPECT_EQ(m_->scr, screenBusy);
  EXPECT_NE(Screen().find("  Reloading…"), std::string::npos);
  m_->Update(Loaded(SmallStore()));
  EXPECT_EQ(m_->scr, screenMain);
}

// A removal followed by a failed add: the preview names the step that puts
// it back, and the result says it ran.
TEST_F(PlanTest, RestoreStepsShowInThePreviewAndTheResultSaysWhatWasRestored) {
  // The restore is attached to the delete. The next command fails through "broken", so the restore
  // runs after it and the result marks it with "↺ ✓".
  nsc::Plan p;
  p.Title = "Replace import a.b";
  p.AddDanger("delete the import", {"delete", "import", "--subject", "a.b"});
  p.Cmds.back().Restore = {
      nsc::Command{{"add", "import", "--subject", "a.b"}, "add the import back", false, {}, {}}};
  p.Add("create the import", {"add", "broken", "--subject", "a.c"});
  m_->runPlan(p);
  ASSERT_EQ(m_->scr, screenPreview);
  const std::string preview = Screen();
  EXPECT_NE(preview.find("      ↺ if a later command fails: add the import back"),
            std::string::npos)
      << preview;
  EXPECT_NE(preview.find("        nsc -H /tmp/h add import --subject a.b"), std::string::npos);

  EXPECT_FALSE(Finish(m_->Update(Key("y"))));
  const std::vector<std::string> lines = Lines(*m_);
  EXPECT_EQ(lines[1], "✗ Command 2 of 2 failed; the rest was not run.");
  EXPECT_EQ(lines[2], "↺ What the commands before it removed was restored.");
  EXPECT_NE(Screen().find("↺ ✓ nsc -H /tmp/h add import --subject a.b"), std::string::npos)
      << Screen();
}

// A restore step runs only when a later command fails: the last command's,
// a single step's among them, is not promised in the preview.
TEST_F(PlanTest, TheLastCommandPromisesNoRestoreStep) {
  // With one command there is no later command that could fail, so the restore step appears
  // nowhere in the preview.
  nsc::Plan p;
  p.Title = "Delete mapping a.b";
  p.AddDanger("delete the mapping", {"delete", "mapping", "--from", "a.b"});
  p.Cmds.back().Restore = {
      nsc::Command{{"add", "mapping", "--from", "a.b"}, "add back the target a.c", false, {}, {}}};
  m_->runPlan(p);
  ASSERT_EQ(m_->scr, screenPreview);
  std::string preview = Screen();
  EXPECT_EQ(preview.find("↺"), std::string::npos) << preview;
  EXPECT_EQ(preview.find("add mapping"), std::string::npos) << preview;
  // "n" leaves the preview so the same plan can be extended and previewed again.
  m_->Update(Key("n"));

  // Followed by another command, the same step is shown, and the footer says how it runs.
  p.Add("add the mapping again", {"add", "mapping", "--from", "a.b", "--to", "a.d"});
  m_->runPlan(p);
  preview = Screen();
  EXPECT_NE(preview.find("      ↺ if a later command fails: add back the target a.c"),
            std::string::npos)
      << preview;
  EXPECT_NE(preview.find("After a failure the ↺ steps"), std::string::npos) << preview;
}

// The store changed between the preview and "y": the plan's check stops it
// before its first command, and the result does not count a failed command.
TEST_F(PlanTest, APlanRefusedWhenItRunsSaysNothingRan) {
  // The file's content differs from "as loaded", which is recorded for it in plan.Sources after
  // the preview. The check at "y" refuses the plan before even "env" is asked, so no call is
  // recorded.
  corvane::testing::ScratchDir dir;
  const std::string jwt = (dir.Path() / "alpha.jwt").string();
  std::ofstream(jwt) << "rewritten since the load";
  m_->runPlan(ThreeCommands());
  ASSERT_EQ(m_->scr, screenPreview);
  m_->plan.Sources = {{jwt, "as loaded"}};
  EXPECT_FALSE(Finish(m_->Update(Key("y"))));
  EXPECT_TRUE(runner_->Calls().empty());
  const std::vector<std::string> lines = Lines(*m_);
  EXPECT_EQ(lines[1], "✗ Nothing was run: the plan was refused before its first command.");
  EXPECT_NE(Screen().find("the store changed on disk since it was loaded"), std::string::npos)
      << Screen();
}

// "enter" confirms like "y". The fake prints nothing for "quiet", and the result shows that as
// "(no output)".
TEST_F(PlanTest, SuccessfulRunCountsItsCommandsAndMarksMissingOutput) {
  nsc::Plan p;
  p.Title = "Quiet";
  p.Add("say nothing", {"x", "quiet"});
  m_->runPlan(p);
  Finish(m_->Update(Key("enter")));
  const std::vector<std::string> lines = Lines(*m_);
  EXPECT_EQ(lines[1], "✓ 1 command(s) ran.");
  EXPECT_EQ(lines[4], "    (no output)");
}

// An in-process step runs its callable, which here reports no error. It is shown as its quoted
// display arguments without "nsc -H", and running it adds no runner call beyond the env check.
TEST_F(PlanTest, InProcessStepsShowAsTheirQuotedArguments) {
  nsc::Plan p;
  p.Title = "Delete operator acme";
  p.AddLocal("remove the operator's directory", [] { return std::optional<Error>(); },
             {"rm", "-rf", "/tmp/my store/acme"});
  m_->runPlan(p);
  EXPECT_NE(Screen().find("      rm -rf '/tmp/my store/acme'\n"), std::string::npos);
  EXPECT_EQ(Screen().find("nsc -H"), std::string::npos);
  Finish(m_->Update(Key("y")));
  EXPECT_NE(Screen().find("✓ rm -rf '/tmp/my store/acme'\n"), std::string::npos) << Screen();
  EXPECT_EQ(runner_->Calls(), std::vector<nsc::ArgList>{{"env"}});
}

TEST_F(PlanTest, LeavingThePreviewReturnsWhereThePlanStarted) {
  // Each key must leave the preview the same way. Entering the preview records the screen it came
  // from in planBack, and leaving resets planBack to screenMain, so the next round depends on
  // setting scr again.
  for (const char* key : {"n", "q", "esc"}) {
    SCOPED_TRACE(key);
    m_->scr = screenDetails;
    m_->runPlan(ThreeCommands());
    EXPECT_EQ(m_->planBack, screenDetails);
    EXPECT_FALSE(m_->Update(Key(key)));
    EXPECT_EQ(m_->scr, screenDetails);
    EXPECT_EQ(m_->planBack, screenMain);
  }
  EXPECT_TRUE(runner_->Calls().empty());
}

// After a run started from the details screen, the reload returns there once and then resets
// planBack to screenMain.
TEST_F(PlanTest, ReloadAfterARunFromDetailsReturnsThereOnce) {
  m_->scr = screenDetails;
  m_->runPlan(ThreeCommands());
  Finish(m_->Update(Key("y")));
  m_->Update(Key("q"));
  m_->Update(Loaded(SmallStore()));
  EXPECT_EQ(m_->scr, screenDetails);
  EXPECT_EQ(m_->planBack, screenMain);
}

// The reloaded store has no operator, so the details screen cannot be restored; the main screen
// shows the empty-store message instead.
TEST_F(PlanTest, ReloadThatFindsNoOperatorShowsTheMainScreen) {
  m_->scr = screenDetails;
  m_->runPlan(ThreeCommands());
  Finish(m_->Update(Key("y")));
  m_->Update(Key("esc"));
  auto empty = std::make_shared<nsc::Store>();
  empty->Env.StoreDir = "/tmp/store";
  m_->Update(Loaded(empty));
  EXPECT_EQ(m_->scr, screenMain);
  EXPECT_NE(Screen().find("The store has no operators yet."), std::string::npos);
}

// At 6 rows the preview overflows. "down" then scrolls the viewport by one line and keeps the
// preview open instead of leaving it.
TEST_F(PlanTest, OtherKeysScrollThePreview) {
  m_->Update(Size(100, 6));
  m_->runPlan(ThreeCommands());
  m_->Update(Key("down"));
  EXPECT_EQ(m_->vp.YOffset(), 1);
  EXPECT_EQ(m_->scr, screenPreview);
}

// wrapCommand breaks only at spaces, ending each broken line with " \" and indenting the
// continuation. At width 19 this line is left whole, while at 20 it wraps. Quoted words, '\''
// escapes and masked seeds in angle brackets each count as one word, and width is counted in cells
// rather than bytes.
TEST(WrapCommandTest, WrapsAtSpacesWithinTheLimit) {
  struct Case {
    const char* name;
    std::string line;
    int width;
    std::string want;
  } cases[] = {
      {"fits", "nsc add user bob", 20, "nsc add user bob"},
      {"too narrow to wrap", "nsc add user --name somebody", 19, "nsc add user --name somebody"},
      {"wraps at 20 with a limit of 18 bytes", "nsc add user --name somebody", 20,
       "nsc add user \\\n    --name somebody"},
      {"long piece stands alone", "nsc edit --tag " + std::string(30, 'x') + " --x", 24,
       "nsc edit --tag \\\n    " + std::string(30, 'x') + " \\\n    --x"},
      {"doubled space is an empty piece", "nsc  add user --name somebody", 20,
       "nsc  add user \\\n    --name somebody"},
      // A break inside quotes would put the break into the value.
      {"quoted words stay whole", "nsc edit account --description 'Read-only sales apps' --x", 30,
       "nsc edit account \\\n    --description \\\n    'Read-only sales apps' --x"},
      {"an escaped quote ends no quoting", "nsc add --name 'it'\\''s a b' --x y", 20,
       "nsc add --name \\\n    'it'\\''s a b' \\\n    --x y"},
      {"counts cells", "nsc add --name 'Ünïcödé ñàmé' --x", 22,
       "nsc add --name \\\n    'Ünïcödé ñàmé' --x"},
      // A -K seed is shown masked, as one word with spaces in it.
      {"a masked seed stays whole", "nsc -K <operator seed SOAP6U…> edit operator --x", 30,
       "nsc -K \\\n    <operator seed SOAP6U…> \\\n    edit operator --x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrapCommand(c.line, c.width, "  "), c.want);
  }
}

// The help says the preview is what could be typed in a shell: pasted, its
// wrapped lines must give the shell the same words, at every width.
TEST_F(PlanTest, WrappedPreviewLinesGiveAShellTheSameWords) {
  // These arguments are chosen to be hard for a shell: a comma, single quotes, a backslash, $HOME,
  // a space, "?" and non-ASCII letters.
  const nsc::ArgList args = {"edit",
                             "account",
                             "-n",
                             "sales",
                             "--description",
                             "Read-only sales apps, for the 'west' team",
                             "--tag",
                             "a b\\c",
                             "--info-url",
                             "https://x.example/$HOME?q=1 2",
                             "--name",
                             "Ünïcödé ñàmé"};
  nsc::Plan p;
  p.Title = "Edit";
  p.Add("apply", args);
  nsc::Dirs shell;
  shell.Binary = "sh";
  // This Exec runs sh instead of nsc, so the preview's text can be handed to a real shell.
  const nsc::Exec sh(shell);
  // printf prints one word per line, so the expected output is every argument the shell received,
  // each followed by a newline.
  std::string want = "/tmp/h\n";  // the directory flag's value; printf takes -H itself
  for (const std::string& a : args) want += a + "\n";
  for (int width : {28, 40, 57, 80, 140}) {
    SCOPED_TRACE(width);
    m_->Update(Size(width, 40));
    m_->runPlan(p);
    const std::string text = term::StripEscapes(m_->planText());
    const size_t start = text.find("      nsc -H");
    ASSERT_NE(start, std::string::npos) << text;
    // The command runs from its six-space indent up to the blank line that ends the step, and
    // includes every continuation line.
    const std::string wrapped = text.substr(start, text.find("\n\n", start) - start);
    // Below 80 columns this command must actually wrap, so the continuations are really tested.
    if (width < 80) {
      EXPECT_NE(wrapped.find('\n'), std::string::npos);
    }
    // "nsc -H" becomes printf with a format, so the shell prints each word it got.
    const std::string script = "printf '%s\\n'" + wrapped.substr(wrapped.find("-H") + 2);
    const nsc::Result r = sh.Run({"-c", script});
    ASSERT_TRUE(r.OK()) << r.Output();
    EXPECT_EQ(r.Stdout, want) << wrapped;
    // Leaving the preview lets the next width start a fresh preview from the main screen.
    m_->Update(Key("esc"));
  }
}

// A resize lays the preview out again, rather than keeping lines cut for
// the old width until it is opened again.
TEST_F(PlanTest, AResizeLaysThePreviewOutAgain) {
  // At 40 columns the description's value is wrapped onto its own line. After the resize to 140
  // the whole command must be on one line again, which shows that the preview is laid out anew.
  nsc::Plan p;
  p.Title = "Edit";
  p.Add("apply", {"edit", "account", "-n", "sales", "--description", "Read-only sales apps"});
  m_->Update(Size(40, 30));
  m_->runPlan(p);
  EXPECT_NE(Screen().find("'Read-only sales apps'"), std::string::npos);
  EXPECT_EQ(Screen().find("--description 'Read-only sales apps'"), std::string::npos);
  m_->Update(Size(140, 30));
  EXPECT_NE(
      Screen().find("nsc -H /tmp/h edit account -n sales --description 'Read-only sales apps'"),
      std::string::npos)
      << Screen();
}

// At 27 columns the command is left whole. From 28 it wraps, with the continuation indented eight
// spaces under the six-space command indent.
TEST_F(PlanTest, PreviewWrapsOnlyFrom28Cells) {
  nsc::Plan p;
  p.Title = "Add";
  p.Add("add", {"add", "user", "--name", "somebody"});
  m_->Update(Size(27, 40));
  m_->runPlan(p);
  EXPECT_NE(m_->planText().find("nsc -H /tmp/h add user --name somebody"), std::string::npos);
  m_->Update(Size(28, 40));
  m_->runPlan(p);
  EXPECT_NE(term::StripEscapes(m_->planText()).find(" \\\n        "), std::string::npos);
}

// Step titles were cut mid-word at narrow widths; they wrap under themselves.
TEST_F(PlanTest, StepTitlesAndTheDangerLineWrapAtEveryWidth) {
  // The title, the restore text and the danger line are all longer than 60 columns. At every width
  // each viewport line must fit, and the text rejoined must read the same as it would unwrapped.
  const std::string title =
      "remove the revocation of user alice from account alpha so that her credentials work again";
  const std::string restore = "put the revocation of user alice back as it was before the plan";
  nsc::Plan p;
  p.Title = "Take a revocation back";
  p.AddDanger(title, {"revocations", "delete-user", "-a", "alpha", "-n", "alice"});
  nsc::Command back;
  back.Desc = restore;
  back.Args = {"revocations", "add-user", "-a", "alpha", "-n", "alice"};
  p.Cmds[0].Restore.push_back(back);
  p.Add("list what is left", {"describe", "account", "alpha"});
  m_->runPlan(p);
  ASSERT_EQ(m_->scr, screenPreview);
  for (int width : {60, 80, 120, 250}) {
    SCOPED_TRACE(width);
    m_->Update(Size(width, 60));
    std::string flowed;
    for (const std::string& line : m_->vp.Lines()) {
      EXPECT_LE(term::StringWidth(line), width) << line;
      // A newline is appended after each line so that line ends count as blanks. Leading and
      // repeated blanks are dropped, so wrapped text and unwrapped text collapse to the same words
      // separated by single spaces.
      for (char c : term::StripEscapes(line) + "\n") {
        const bool blank = c == ' ' || c == '\n';
        if (blank && (flowed.empty() || flowed.back() == ' ')) continue;
        flowed += blank ? ' ' : c;
      }
    }
    // The description runs straight into its shell line, so the title lost no word in wrapping.
    EXPECT_NE(flowed.find("[1/2] " + title + " nsc -H /tmp/h revocations delete-user"),
              std::string::npos)
        << flowed;
    EXPECT_NE(flowed.find("↺ if a later command fails: " + restore), std::string::npos);
    EXPECT_NE(flowed.find("⚠ This changes what servers or other accounts see, or deletes "
                          "something. Check the commands."),
              std::string::npos);
  }
}

}  // namespace
}  // namespace corvane::ui
