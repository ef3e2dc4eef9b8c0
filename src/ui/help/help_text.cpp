// The long help text shown by "?" and f1.
#include <string>

#include "ui/app/model.h"

namespace corvane::ui {

namespace {

// Kept in the layout helpView parses. An empty line ends a paragraph. A line with a gap of two or
// more spaces after its indent is a key row: its description starts at the first character after
// the gap, and the column is measured in cells. Any other line is prose and runs on into the next
// line of the same indent until a line ends in '.', ':', '!' or '?'. A heading sits at indent 0
// above indented rows, so it is not joined to them. Two spaces inside prose would turn it into a
// key row. Lines stay within 117 characters, the widest helpView lays out.
constexpr const char* kHelp =
    R"(corvane — a terminal front-end to nsc (NATS operators, accounts, users)

The main screen shows the current operator of the nsc store as a tree: the operator, its accounts and, under each
expanded account, its users. Every change is built as a plan of nsc commands, shown as a preview and run only after
you confirm it; the store is reloaded from disk afterwards. A few steps of a plan corvane runs itself, where nsc has
no command for them: it has nsc write a file you asked for (creds, JWT, server configuration, token) into a private
directory beside it and moves the file into place (mkdir, mv, rmdir), makes a key export directory that is not there
yet private and the keys in it readable by you only (mkdir, chmod 600), puts a token that nsc reads only from a file,
or a copy of a file being imported, into a private temporary directory and removes it after (mkdir, write, rm),
checks that a token file can be read before an import is replaced (test -r), removes the private keys of a deleted
account that no other JWT uses where nsc would remove shared ones too (rm), and deletes an operator (rm). Before a
plan removes something in order to add it back, corvane writes a private copy of it, which the preview names and
which is kept if putting it back fails. The preview shows each of these steps as a shell line that does the same, so
every line of it is what you could type in a shell.

Main screen
  ↑↓ j k, pgup pgdn        move the selection; home and end jump to the first and last row
  → l / ←                  expand / collapse an account (on the operator row: every account)
  space, *                 toggle the account; * expands or collapses every account
  /                        filter by name, public key or tag; enter keeps it, esc clears it
  enter                    details of the row: decoded claims, keys, limits, permissions, warnings
  J                        the raw JSON of the row's claims
  e                        edit the operator, account or user (nsc edit operator|account|user)
  a / A                    add a user to the account (nsc add user) / add an account (nsc add account)
  d, del                   delete the account or user (nsc delete account|user); on the operator row the operator
  n                        rename an account (nsc rename account) or a user (delete and add again with its key)
  x                        exports of the account (nsc add export, nsc delete export)
  i                        imports of the account (nsc add import, nsc delete import)
  M                        subject mappings of the account (nsc add mapping, nsc delete mapping)
  R                        revoked users of the account (nsc revocations add-user, delete-user)
  s                        signing keys of the operator or account, with scopes (nsc edit signing-key)
  C                        authorization callout of the account (nsc edit authcallout)
  T                        JetStream tiers of the account (nsc edit account --js-tier)
  K                        every key of the store (nsc list keys -A)
  I                        import and export JWTs and keys between stores
  c                        credentials of a user (nsc generate creds)
  v                        revoke a user or take its revocation back; on an account, its revoked users (R)
  g                        server config (operator), activation token (account), credentials (user): nsc generate
  p / P                    push / pull account JWTs to and from the account server (nsc push, nsc pull)
  V                        validate the store (nsc validate -A)
  X                        expirations report (nsc expirations)
  S                        make the row nsc's current operator or account (nsc select operator|account)
  O                        switch to another operator of the store, add or initialise one
  m                        mouse on or off (start with -mouse to have it on): click selects, a second click opens
  r                        reload the store from disk
  h                        the key map
  ?, f1                    this help
  q, esc, ctrl+c           quit (q and esc clear the filter first)
  ctrl+z                   suspend; the shell's fg brings corvane back

Editors
  Every editor is a list of fields. ↑↓ and tab move; enter edits a text and keeps it, esc reverts it; space
  toggles a switch; ← and → pick a choice; ctrl+s (or f10) is OK and esc or q cancels.
  Key fields open a key picker on enter: the keys of the store are listed, a ✓ marks those in the list, enter adds
  or removes one; e types a key by hand instead.
  Lists are comma-separated. A subscribe subject with a queue group is written "subject queue".
  Limits take -1 for unlimited. Sizes take decimal units (k or kb, m or mb, g or gb, t or tb) and binary units
  (kib, mib, gib, tib).
  Expiry and start take 0 (none), a date yyyy-mm-dd, or a relative amount such as 30d, 12h or 1y; left blank they
  keep the current value.
  Only what changed is passed to nsc. Removing a subject from one permission list takes two commands: nsc removes
  it from allow and deny together, so the other list gets it back with a second command.

Scoped signing keys
  A signing key with a role is scoped: users it signs get the role's permissions and limits, whatever their own
  JWT says. Giving a plain key a role promotes it to a scoped key; a scoped key cannot be made plain again.
  Removing a signing key invalidates every user it signed.

Authorization callout
  Auth users are the users whose connections the callout service makes; allowed accounts are those it may place
  users in ("*" for any, not mixed with keys). The curve key encrypts the requests. Public keys are taken as
  given, also keys that are not in this store. Turning the callout off clears the whole configuration.

JetStream
  An account has global JetStream limits (tier 0) or replication tiers (R1, R3 ...), not both: adding a tier
  removes the global limits first, and removing the last tier leaves JetStream off until global limits are set.
  Two nsc quirks: every account edit writes the global stream, consumer and ack limits, and the max-bytes-required
  flag is honoured only while a tier's limits are created, so the plan notes it.

Exports and imports
  An export is identified by its subject: changing its subject or type deletes it and adds it again.
  Editing an import is a delete and an add. Private exports need an activation token for every importing account
  (g on the main screen, or the exports table).

Moving entities between stores (I)
  Write an operator's, account's or user's JWT to a file, import accounts and users from JWT files, and bring in
  operator JWTs through the operator switcher (O). Keys are exported as nkey files and imported from them; the
  export can remove the keys from this keystore afterwards.

Renaming
  nsc gives an account a new name and keeps its key. A user is deleted and added again with the same key, so its
  credentials stay valid. An operator cannot get a new name.

Deleting an operator
  nsc has no command for it, so corvane removes the files itself. After you type the operator's name it removes the
  operator's directory; its keys and creds stay unless you tick them. The preview shows the steps as rm lines.

Push and pull
  Push sends account JWTs to the account server of the operator (its account server URL); pull fetches them.
  With the nats resolver the server needs a user of the system account to push and pull.

Directories
  -H, -config-dir, -data-dir, -keystore-dir and -K are nsc's own flags: corvane passes them to every nsc command.
  Without them nsc's defaults and its environment (NSC_HOME, NKEYS_PATH) apply.
)";

}  // namespace

// Returns a reference to a function-local static that is built on the first call. C++ initialises
// it once, even if first calls run at the same time, and it lives until the program exits, so
// callers may keep the reference. helpView reads and re-lays it out on every call, and the key map
// in keymap.cpp lists the same keys separately in short form.
const std::string& helpText() {
  // The literal is copied into a std::string once; later calls return the same object without
  // copying it again.
  static const std::string text = kHelp;
  return text;
}

}  // namespace corvane::ui
