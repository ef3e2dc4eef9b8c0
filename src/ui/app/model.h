#pragma once
// The interface's one state object. Its operations live with the screen they
// serve: src/ui/app for the shell, dialogs and plans, src/ui/tree for the main
// screen, src/ui/details, src/ui/tables and src/ui/actions for the rest. Only
// the event loop's thread touches a Model.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "nsc/children.h"
#include "nsc/claims.h"
#include "nsc/edits/account.h"
#include "nsc/edits/tiers.h"
#include "nsc/edits/user.h"
#include "nsc/plan.h"
#include "nsc/runner.h"
#include "nsc/store.h"
#include "term/msg.h"
#include "term/program.h"
#include "term/viewport.h"
#include "ui/app/messages.h"
#include "ui/editline/editline.h"
#include "ui/editor/editor.h"
#include "ui/forms/form.h"
#include "ui/picker/picker.h"
#include "ui/tables/table.h"
#include "ui/tree/node.h"
#include "ui/tree/tree_cache.h"

namespace corvane::ui {

/// Which screen is shown.
enum Screen : int {
  screenMain = 0,
  screenDetails = 1,
  screenEditor = 2,
  screenForm = 3,
  screenPicker = 4,
  screenPreview = 5,
  screenBusy = 6,
  screenResult = 7,
  screenHelp = 8,
  screenKeys = 9,
  screenTable = 10,
  screenText = 11,
};

struct KeyList;  // a key list's texts and the row it edits (ui/actions/key_list.h)

class Model : public term::Model {
 public:
  using EditFn = std::function<term::Cmd(Model&, Editor&)>;
  using FormFn = std::function<term::Cmd(Model&)>;
  using AbortFn = std::function<void(Model&)>;
  using PickFn = std::function<term::Cmd(Model&, const std::string&)>;
  using AccountFn = std::function<term::Cmd(Model&, const nsc::Account&)>;

  // --- the event loop (src/ui/app) ---
  /// The background load of the store.
  term::Cmd Init() override;
  /// Handles one message: what holds on every screen first, then the current screen.
  term::Cmd Update(const term::Msg& msg) override;
  /// The current screen; the fatal line or nothing once quitting.
  std::string View() override;

  // --- shell operations (src/ui/app) ---
  /// A command that runs Load on a worker and returns a LoadedMsg.
  term::Cmd load() const;
  /// Puts a notice on the status line and clears the error line; the text may
  /// hold names from the store and is kept as Printable makes it.
  void setStatus(const std::string& text);
  /// Puts a message on the error line (Printable, as setStatus) and clears the status line.
  void setError(const std::string& text);
  /// Shows the busy screen with text (Printable); only ctrl+c and ctrl+z act there.
  void busy(const std::string& text);
  /// The busy screen "Reloading…" and the load command.
  term::Cmd busyReload();
  /// The busy screen with text for a read-only nsc run, which esc ends there;
  /// returns the group to run it in (kept as runGroup).
  std::shared_ptr<nsc::RunGroup> busyRun(const std::string& text);
  /// "operator <name>" (Printable) with a loaded operator, else "no operator".
  std::string label() const;
  /// Opens the field editor over the current screen; save runs on OK. A save
  /// that gives an error and opens nothing leaves the editor open, as typed,
  /// with the error on its own line.
  void openEditor(Editor ed, EditFn save);
  /// Opens the one-input form; returns its initial command.
  term::Cmd openForm(Form f, FormFn done = {}, AbortFn abort = {});
  /// Opens a picker over the current screen with its own help line (empty:
  /// the default); done runs with the chosen value, abort on cancel.
  void openPickerHelp(const std::string& title, const std::string& desc,
                      const std::vector<std::string>& help, const std::string& current,
                      std::vector<PickItem> items, PickFn done, AbortFn abort = {});
  /// openPickerHelp with the default help line and no abort.
  void openPicker(const std::string& title, const std::string& desc, const std::string& current,
                  std::vector<PickItem> items, PickFn done);
  /// The text screen; an empty help gives the default scrolling help. Title and
  /// text (nsc's output) are shown through Printable and PrintableLines.
  void showText(const std::string& title, const std::string& text,
                const std::vector<std::string>& help);
  /// The long help text, returning to the current screen.
  void openHelp();
  /// The key map, returning to the current screen.
  void openKeys();
  /// The current screen and the screens it returns to, one behind the other
  /// (the opener of a dialog, the screen a plan goes back to, ...).
  std::set<Screen> openScreens() const;
  /// Lets go of the table, details, editor and picker that no open screen
  /// shows, and of the store they keep; the expirations report (no store) stays.
  void dropHidden();
  /// The lines the message may take on the current screen: all that its body
  /// can give up and still show a few rows, so that a long message is read whole.
  int messageRoom() const;
  /// The error line, or else the status line, as the screens draw it under
  /// their body: wrapped to the width, at most messageRoom lines (2 on a tiny
  /// terminal); no lines when both are empty.
  std::vector<std::string> messageLines() const;
  /// Title bar with the operator label, body, message lines and help line, cut
  /// to the width; the body gives up lines to the message. The title may name
  /// entities and is shown through Printable.
  std::string frame(const std::string& title, const std::string& body,
                    const std::vector<std::string>& help) const;

  // --- plans (src/ui/app/plan_*.cpp) ---
  /// Previews plan, or reports an empty one on the status line; no command.
  term::Cmd runPlan(const nsc::Plan* plan);
  term::Cmd runPlan(const nsc::Plan& p) { return runPlan(&p); }
  /// The busy screen and the command that runs the plan.
  term::Cmd execute();
  /// Ends every nsc still running as the interface ends; when a plan was
  /// running, stops it first and returns what to print on standard error:
  /// its steps that ran, the one interrupted and those never run, and after a
  /// failure of its own the restore steps it was cut short in.
  std::string endRuns();
  using Step = nsc::PlanProgress::Step;
  /// The standard error report of the Model's plan from its steps as they
  /// stood when it was stopped and after every nsc was ended (its own, then
  /// the restore steps that started); empty when the plan was not cut short.
  std::string interruptedReport(const std::vector<Step>& before,
                                const std::vector<Step>& after) const;
  /// The lines, each starting with indent, that say where each kept copy is
  /// and the nsc command that puts it back.
  std::string keptCopiesText(const std::vector<nsc::UndoCopy>& kept,
                             const std::string& indent) const;
  /// The preview text of the Model's plan at the current width.
  std::string planText() const;
  /// The result text of the Model's plan and results.
  std::string resultText() const;
  /// The shell line of a command as shown (Printable): quoted arguments for an
  /// in-process step, else the nsc executable, the directory flags and the arguments.
  std::string commandLine(const nsc::Command& command) const;

  // --- main screen (src/ui/tree) ---
  /// The main screen's handling of a message.
  term::Cmd updateMain(const term::Msg& msg);
  /// The main screen, or the loading and no-operator screens.
  std::string mainView();
  /// Rebuilds rows from the store, keeping the selected entity under the cursor.
  void rebuildRows();
  /// Keeps cursor and offset within the rows and the visible window.
  void clampCursor();
  /// The row under the cursor; the empty node when there is none.
  Node selected() const;
  /// Tree rows shown: the terminal height less 13, at least 3.
  int listHeight() const;
  term::Cmd mouseMain(const term::MouseMsg& msg);
  /// The keys while no operator is loaded (also during the first load).
  term::Cmd updateEmpty(const term::KeyMsg& key);
  bool anyExpanded() const;
  /// Sets the expansion flag of every account of the operator.
  void expandAll(bool on);
  /// Flips mouse reporting; returns the command that switches it.
  term::Cmd toggleMouse();
  term::Cmd expirations();
  /// Expired and soon-expiring entities of the whole store at now.
  ExpiryCounts expiryCounts();

  // --- details pane (src/ui/details): open, handle, draw, re-find after a load ---
  /// Shows the row's details (or raw JSON), at the top; the pane is filled as
  /// the screen changes to it (afterUpdate).
  term::Cmd showDetails(const Node& row, Screen back);
  term::Cmd showJSON(const Node& row);
  term::Cmd updateDetails(const term::Msg& msg);
  std::string detailsView();
  void refreshDetail();
  /// The pane's whole text for detail and rawJSON at the current width.
  std::string detailText() const;

  // --- table screen (src/ui/tables/table_screen.cpp): open, handle, draw, rebuild ---
  /// Shows t on the table screen at the terminal's size; a table of the same
  /// kind rebuilt while the table screen shows keeps the old one's place.
  void openTable(Table t);
  /// Navigation, help, back and reload; other keys go to the kind's handler.
  term::Cmd updateTable(const term::Msg& msg);
  /// The open table and the error or status line under it.
  std::string tableView();
  /// Rebuilds the open table from the current store, keeping its place; the
  /// main screen when the table's account is gone. The expirations report stays.
  void refreshTable();
  /// Hands the terminal size to the open table.
  void resizeTable();
  /// The open table's kind built again from the store (acct: its account found
  /// anew, or null); none for a kind that is not rebuilt.
  std::optional<Table> rebuildTable(const nsc::Account* acct);
  /// Hands a key to the handler of the open table's kind.
  term::Cmd tableKeys(const std::string& key);
  /// Opens the table that build makes of acct; without an account, the
  /// account picker titled pickTitle comes first.
  term::Cmd showAccountTable(const nsc::Account* acct, const std::string& pickTitle,
                             Table (Model::*build)(const nsc::Account&) const);

  // --- exports table (src/ui/tables/exports.cpp) ---
  /// The account's exports table; without an account the account picker first.
  term::Cmd showExports(const nsc::Account* acct);
  /// The account's exports table; acct must live in the current store.
  Table exportsTable(const nsc::Account& acct) const;
  /// The exports table's keys: add, edit, delete, activation token, revocations.
  term::Cmd exportKeys(const std::string& key);
  /// The export editor for the account's export, or a new one when exp is null.
  term::Cmd editExport(const nsc::Account& acct, const jwt::Export* exp);
  /// The picker of the export's revoked activations, with an entry to add one.
  term::Cmd exportRevocations(const nsc::Account& acct, const jwt::Export& exp);

  // --- imports table (src/ui/tables/imports.cpp) ---
  /// The account's imports table; without an account the account picker first.
  term::Cmd showImports(const nsc::Account* acct);
  /// The account's imports table; acct must live in the current store.
  Table importsTable(const nsc::Account& acct) const;
  /// The imports table's keys: add, edit (delete and add again), delete.
  term::Cmd importKeys(const std::string& key);
  /// The import editor for the account's import, or a new one when imp is null.
  term::Cmd editImport(const nsc::Account& acct, const jwt::Import* imp);

  // --- subject mappings table (src/ui/tables/mappings.cpp) ---
  /// The account's mappings table; without an account the account picker first.
  term::Cmd showMappings(const nsc::Account* acct);
  /// The account's mappings table, one row per target; acct must live in the current store.
  Table mappingsTable(const nsc::Account& acct) const;
  /// The mappings table's keys: add, edit weight and cluster, delete.
  term::Cmd mappingKeys(const std::string& key);
  /// The mapping editor for one listed target, or a new mapping when entry is null.
  term::Cmd editMapping(const nsc::Account& acct, const nsc::MappingEntry* entry);

  // --- revoked users table (src/ui/tables/revocations.cpp) ---
  /// The account's revoked users table; without an account the account picker first.
  term::Cmd showRevocations(const nsc::Account* acct);
  /// The account's revoked users table; acct must live in the current store.
  Table revocationsTable(const nsc::Account& acct) const;
  /// The revoked users table's keys: revoke a user (picked or typed), remove a revocation.
  term::Cmd revocationKeys(const std::string& key);

  // --- keys table (src/ui/tables/keys.cpp) ---
  /// Opens the keys table of the store.
  term::Cmd showKeys();
  /// The store's keys, sorted by kind (curve keys last), name and key.
  Table keysTable() const;
  /// keysTable of the store, one for each store: the one a worker builds after
  /// the load, waited for while it is being built, or built here first.
  std::shared_ptr<Table> sharedKeysTable();
  /// Builds the store's keys table on a worker (KeysBuiltMsg); none without
  /// an operator or when it is built already.
  term::Cmd buildKeysTable();
  /// Takes the table built for the current store, unless one was built meanwhile.
  term::Cmd onKeysBuilt(const KeysBuiltMsg& msg);
  /// The keys table's keys: generate an nkey, export and import keys.
  term::Cmd keysKeys(const std::string& key);

  // --- expirations report (src/ui/tables/expirations.cpp) ---
  /// The busy screen and the command that runs nsc's report for the window
  /// (trimmed) and brings back an ExpirationsMsg, or a TextMsg with the error.
  term::Cmd runExpirations(const std::string& within);
  /// The report of nsc expirations with that window as a table.
  Table expirationsTable(const std::string& within, const nsc::ExpirationReport& rep) const;
  /// The report's keys: "s" narrows to what expires or runs again, "w" asks a window.
  term::Cmd expirationKeys(const std::string& key);

  // --- JetStream tiers table (src/ui/tables/tiers.cpp, src/ui/actions/tier_limits.cpp) ---
  using TierFn = std::function<term::Cmd(Model&, const nsc::TierSpec&)>;
  /// Opens the account's tiers table; without an account, asks for one first.
  term::Cmd showTiers(const nsc::Account* acct);
  /// The account's global limits (when set) and replication tiers; the
  /// system account's table has no rows and offers no change.
  Table tiersTable(const nsc::Account& acct) const;
  /// The tiers table's keys: add, edit and remove a tier.
  term::Cmd tierKeys(const std::string& key);
  /// The picker of a new tier's replication factor, then its limits editor.
  term::Cmd addTier(const nsc::Account& acct);
  /// The limits editor of the tier; done gets the tier with the edited limits.
  term::Cmd editTierLimits(const std::string& account, TierFn done, const nsc::TierSpec& tier);
  /// Edits a row's limits: the global tier through the account, others as a tier.
  term::Cmd editTier(const nsc::Account& acct, const nsc::TierSpec& tier);

  // --- actions (src/ui/actions): each returns the command for the event loop ---
  /// A picker of the operator's accounts (nsc's current one preselected);
  /// next runs with the chosen account as found in the store then. Without
  /// accounts only the error line says so.
  term::Cmd pickAccount(const std::string& title, AccountFn next);
  /// The busy screen and the command that runs nsc read-only and brings back
  /// a TextMsg: the output, or "nsc <args>: <message>" as the error.
  term::Cmd runText(const std::string& title, const nsc::ArgList& args);
  /// runText, except that a failed run that printed something shows it, with
  /// the failure on its first line, instead of only the error line.
  term::Cmd runReport(const std::string& title, const nsc::ArgList& args);
  /// nsc validate -A, its report shown on the text screen.
  term::Cmd validate();
  /// The error line, and true, when the operator has no account server URL.
  bool needServer();

  // --- actions: editors ---
  /// The editor of the row's entity ("e" on the main screen and in the details).
  term::Cmd editEntity(const Node& row);
  /// Opens the user editor; the save previews the EditUser plan. No command.
  term::Cmd editUser(const nsc::User& user);
  /// The user editor's rows for the claims (may be null) and the record; a
  /// user issued by a scoped signing key (scope) gets no permission or limit
  /// rows, since nsc keeps none on it.
  std::vector<Field> userFields(const jwt::UserClaims* claims, const nsc::UserSpec& spec,
                                const jwt::UserScope* scope = nullptr) const;

  // --- actions: credentials, revocation, generation, push and pull ---
  /// The credentials menu of a user row; a status notice on any other row.
  term::Cmd credentials(const Node& row);
  /// Revokes a user, or takes its revocation back; an account row opens its
  /// revoked users table.
  term::Cmd revoke(const Node& row);
  /// Server configuration (operator), activation token (account) or the
  /// credentials menu (user).
  term::Cmd generate(const Node& row);
  /// An activation token of the account's export subject; an empty subject
  /// asks for one of its private exports first.
  term::Cmd activation(const nsc::Account& acct, const std::string& subject);
  /// Asks where to write the token of the subject for the target account
  /// public key: blank shows it, a path previews a plan that writes it.
  term::Cmd activationFor(const nsc::Account& acct, const std::string& subject,
                          const std::string& target);
  /// Previews pushing the row's account (all accounts on the operator row).
  term::Cmd push(const Node& row);
  /// Previews pulling the row's account (all accounts on the operator row).
  term::Cmd pull(const Node& row);

  // --- actions: adding, deleting and renaming accounts and users ---
  term::Cmd addAccount();
  term::Cmd addUser(const nsc::Account* acct);
  /// The delete dialog of the row's user or account; the operator row goes
  /// to deleteOperator. No command: the save previews the plan.
  term::Cmd deleteEntity(const Node& row);
  /// The rename dialog of the row's account or user; the operator row only
  /// gets the error line.
  term::Cmd renameEntity(const Node& row);
  /// The rename dialog of a user; refused (error line) when its JWT did not decode.
  term::Cmd renameUser(const nsc::User& user);

  // --- actions: operators and nsc's current operator and account ---
  /// Previews making the row's operator, or its account, nsc's current one.
  term::Cmd selectEntity(const Node& row);
  /// The switcher of the store's operators, with entries that add an operator
  /// and initialise an environment; nothing without a loaded store.
  term::Cmd switchOperator();
  /// The "Add operator" dialog.
  term::Cmd addOperator();
  /// The "Initialize" dialog of nsc init, its directory preset to the store's.
  term::Cmd initEnv();
  /// The delete dialog of the store's current operator, confirmed by typing its name.
  term::Cmd deleteOperator(const nsc::Operator& op);
  term::Cmd showSigningKeys(const Node& row);

  // --- import/export menu and its dialogs (src/ui/actions, one file each) ---
  /// The menu of moving JWTs and keys in and out, for the row under the cursor.
  term::Cmd importExport(const Node& row);
  /// Writes the row's JWT to a typed file (not inside the store) through a plan.
  term::Cmd exportJWT(const Node& row);
  /// The key export dialog; a directory inside the keystore is refused.
  term::Cmd exportKeysToDir();
  /// The key import dialog.
  term::Cmd importKeysFromDir();
  /// The dialog that imports an account from a JWT file.
  term::Cmd importAccount();
  /// The dialog that imports a user from a JWT or creds file.
  term::Cmd importUser();
  /// Describes a JWT or creds file (or URL) on the text screen; nothing changes.
  term::Cmd describeJWT();
  /// The nkey dialog: a key of one kind, printed or stored.
  term::Cmd generateNkey();

  // --- key lists (src/ui/actions/key_list.cpp, key_candidates.cpp) ---
  /// The row with this key in the open editor; null when there is none. Dialog
  /// continuations look their row up again with it instead of keeping a reference.
  Field* editorRow(const std::string& key);
  /// Opens the signing-key list on the row: prefix 'A' for an account's keys,
  /// 'O' for the operator's. No command.
  term::Cmd pickSigningKeys(const Field& field, char prefix);
  /// Opens the auth-users list of the named account's callout on the row.
  term::Cmd pickUserKey(const std::string& account, const Field& field);
  /// Opens the allowed-accounts list on the row.
  term::Cmd pickAccountKey(const Field& field);
  /// Opens a key list over the candidates, the row's other keys and the typing entry.
  term::Cmd pickKeyList(const KeyList& list, const std::vector<PickItem>& candidates);
  /// Shows the entries again, marked by the row's current keys, the cursor on focus.
  term::Cmd reopenKeyList(const KeyList& list, const std::vector<PickItem>& shown,
                          const std::string& focus);
  /// The form that types one key and appends it, trimmed, to the row.
  term::Cmd typeKey(const std::string& keyLabel, char prefix, const std::string& field);
  /// The scope of the first account (in order) that scopes this signing key; none when none does.
  std::optional<jwt::UserScope> scopeOf(const std::string& key) const;

  // --- account and operator editors (src/ui/actions/account_editor.cpp, operator_editor.cpp) ---
  /// Opens the account editor; OK previews the account plan. No command.
  term::Cmd editAccount(const nsc::Account& acct);
  /// The account editor's rows for the claims (null: none) and the record.
  std::vector<Field> accountFields(const jwt::AccountClaims* claims,
                                   const nsc::AccountSpec& spec) const;
  /// The claims are the operator's system account (by public key).
  bool isSystemAccount(const jwt::AccountClaims* claims) const;
  /// Opens the operator editor; OK previews the operator plan. No command.
  term::Cmd editOperator(const nsc::Operator& op);
  /// The authorization callout editor of the account; without one, asks for it first.
  term::Cmd editAuthCallout(const nsc::Account* acct);

  // --- signing keys (src/ui/tables/signing_keys.cpp, src/ui/actions/scope_editor.cpp) ---
  /// The signing keys table of an account, or of the operator when acct is null.
  Table signingKeysTable(const nsc::Account* acct);
  /// The signing keys table's own keys: a adds, enter/e edits a scope, d/x/delete removes.
  term::Cmd signingKeyKeys(const std::string& key);
  /// The two-entry picker of a new key: "generate", or a typed key of the prefix.
  term::Cmd addKeyPicker(const std::string& title, char prefix, PickFn done);
  /// The scope editor of the account's key ("generate": a new scoped key); no scope: a plain key.
  term::Cmd editSigningKey(const std::string& account, const std::string& key,
                           const std::optional<jwt::UserScope>& scope);

  // wiring
  std::shared_ptr<const nsc::Runner> runner;
  nsc::Dirs dirs;
  // store
  std::shared_ptr<const nsc::Store> store;
  nsc::Time now;
  // terminal
  int width = 80;
  int height = 24;
  bool mouse = false;
  // screens
  Screen scr = screenMain;
  Screen prevScr = screenMain;
  // lines
  std::string status;
  std::string errMsg;
  int messagesGiven = 0;  // setStatus and setError calls so far
  // ending
  bool quitting = false;
  std::string fatal;
  // tree
  std::vector<Node> rows;
  int cursor = 0;
  int offset = 0;
  std::map<std::string, bool> expanded;
  EditLine filter;
  bool filterOn = false;
  int tableTop = 0;
  TreeCache treeCache;  // search index and counts of the current store
  // text screens
  term::Viewport vp;
  std::string vpTitle;
  std::vector<std::string> vpHelp;
  Screen textBack = screenMain;
  // editor
  std::optional<Editor> editor;
  EditFn onEdit;
  Screen editBak = screenMain;
  // form
  std::optional<Form> form;
  FormFn onForm;
  AbortFn onAbort;
  struct {
    std::string str;
  } formVals;
  // picker
  std::optional<Picker> pk;
  PickFn pkDone;
  AbortFn pkAbort;
  // plan
  nsc::Plan plan;
  Screen planBack = screenMain;
  std::vector<nsc::Result> results;
  std::vector<nsc::UndoCopy> keptCopies;        // the plan's copies still on disk after its run
  std::shared_ptr<nsc::PlanProgress> progress;  // the running plan's, until its results arrive
  // busy
  std::string busyMsg;
  std::shared_ptr<nsc::RunGroup> runGroup;  // the read-only run shown as busy; esc ends it
  Screen runBack = screenMain;              // where an ended read-only run returns
  // table
  std::shared_ptr<Table> tbl;
  std::shared_ptr<Table> keysTbl;             // the keys table of store: built once for each store
  std::shared_ptr<KeysTableBuild> keysBuild;  // its build after the load, until it is taken
  // details
  Node detail;
  bool rawJSON = false;
  Screen detailBk = screenMain;
  std::shared_ptr<const nsc::Store> detailStore;  // keeps detail's store alive
  int detailY = 0, detailX = 0;  // the pane's scroll position while another screen shows

 private:
  /// Model::Update less what follows every message (afterUpdate).
  term::Cmd dispatch(const term::Msg& msg);
  /// After a message that left screen before for another: a message given
  /// earlier goes with the screen it was given on, the details pane shows its
  /// entity again, and no screen that does not draw the viewport leaves its
  /// text there (a seed shown as text). After every message: the viewport,
  /// the table and the tree make room for the message lines.
  void afterUpdate(Screen before, int givenBefore);
  term::Cmd onLoaded(const LoadedMsg& msg);
  term::Cmd takeLoaded(const LoadedMsg& msg);
  term::Cmd onRan(const RanMsg& msg);
  /// The message of a read-only run has come: false when the user left that
  /// run (its message is dropped); otherwise the run is over and the status
  /// and error lines are cleared for what it says.
  bool finishRun(const std::shared_ptr<nsc::RunGroup>& group);
  term::Cmd onText(const TextMsg& msg);
  term::Cmd onExpirations(const ExpirationsMsg& msg);
  void onWindowSize(const term::WindowSizeMsg& msg);
  term::Cmd updateScreen(const term::Msg& msg);
  term::Cmd updateEditor(const term::Msg& msg);
  term::Cmd updateForm(const term::Msg& msg);
  term::Cmd updatePicker(const term::Msg& msg);
  term::Cmd updatePreview(const term::Msg& msg);
  term::Cmd updateResult(const term::Msg& msg);
  /// esc ends a read-only run and returns where it was started; nothing else acts.
  term::Cmd updateBusy(const term::Msg& msg);
  term::Cmd updateScrolling(const term::Msg& msg);
  /// Opens the picker of a key list; each pick is judged against held.
  void showKeyList(const KeyList& list, std::vector<PickItem> entries,
                   const std::set<std::string>& held, const std::string& focus);
};

/// A Model with the runner and dirs, the current time, 80 x 24 cells and a
/// focused empty filter; no store until the first load.
std::unique_ptr<Model> New(std::shared_ptr<const nsc::Runner> runner, nsc::Dirs dirs);

/// Runs the interface on the alternate screen until it quits. Fails with the
/// event loop's error, or with the load error when the first load brought no
/// store (the caller prints "corvane:" and the error and exits with 1).
/// Otherwise the status to exit with: 1 when a plan was interrupted (its
/// report went to standard error), else 0.
Expected<int> Run(std::shared_ptr<const nsc::Runner> runner, nsc::Dirs dirs, bool mouse);

/// Tabs as spaces up to the next multiple of 8 columns (characters counted).
std::string expandTabs(const std::string& text);

/// The line wrapped into shell continuation lines of at most width - 2 cells,
/// broken only between shell words, so that pasted it runs the same command;
/// a word longer than that stands alone on its line.
std::string wrapCommand(const std::string& line, int width, const std::string& indent);

/// Enabled JetStream limits with all seven limits unlimited (-1), the limits
/// of a new tier.
nsc::JSSpec unlimitedJS();

/// The key map for a terminal of this width: one column below 98 cells, else two.
std::string keymapView(int width);

/// The long help text.
const std::string& helpText();

/// The long help wrapped to a terminal of this width: nothing is cut.
std::string helpView(int width);

}  // namespace corvane::ui
