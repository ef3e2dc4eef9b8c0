// The identity section every entity's details begin with, the key labels the
// sections share, and the pane's whole text in both views.
#include <nlohmann/json.hpp>

#include "base/printable.h"
#include "jwt/decode.h"
#include "jwt/json_text.h"
#include "nsc/plan_targets.h"
#include "ui/details/sections.h"
#include "ui/styles/palette.h"
#include "ui/tree/summary.h"

namespace corvane::ui {
namespace {

/// The store can name the key: its name is neither the key nor its short form.
bool named(const std::string& key, const std::string& name) {
  // A name equal to the key, or to its short form, is what the store gives for a key it cannot
  // name.
  return name != key && name != nsc::ShortKey(key);
}

// Checks op, then acct, and otherwise reads the user's token.
const std::string& tokenOf(const Node& node) {
  if (node.op != nullptr) return node.op->Token;
  if (node.acct != nullptr) return node.acct->Token;
  return node.user->Token;
}

// The claims as they were signed: the token's payload, indented by two spaces.
std::string claimsJSON(const Node& node) {
  // Each failure (claims not decoded, payload not extracted, JSON not parsed) is turned into one
  // error-styled line instead of the JSON.
  const Palette& p = palette();
  if (node.claims() == nullptr) {
    return p.errStyle.Render("The JWT could not be decoded: " +
                             base::Printable(errText(node.err())));
  }
  Expected<std::string> payload = jwt::Payload(tokenOf(node));
  if (!payload) return p.errStyle.Render(base::Printable(payload.error().Message()));
  Expected<nlohmann::ordered_json> claims = jwt::ParseOrderedJson(*payload);
  if (!claims) return p.errStyle.Render(base::Printable(claims.error().Message()));
  // The writer escapes C0 controls in strings but passes DEL and C1 controls.
  return base::PrintableLines(jwt::IndentedJson(*claims));
}

}  // namespace

// An empty key gives an empty string. A named key reads "name  key", and an unnamed key is shown
// alone.
std::string keyLabel(const nsc::Store& store, const std::string& key) {
  if (key.empty()) return "";
  const std::string name = store.NameOf(key);
  return base::Printable(named(key, name) ? name + "  " + key : key);
}

// "*" stands for any account. Every other key is followed by its dimmed name, or by "(not in this
// store)" when the store cannot name it.
std::vector<std::string> labelKeys(const nsc::Store& store, const std::vector<std::string>& keys) {
  const Palette& p = palette();
  std::vector<std::string> out;
  for (const std::string& key : keys) {
    if (key == "*") {
      out.push_back("*" + p.dimStyle.Render("   any account"));
      continue;
    }
    const std::string name = store.NameOf(key);
    out.push_back(base::Printable(key) + p.dimStyle.Render(named(key, name)
                                                               ? "   " + base::Printable(name)
                                                               : "   (not in this store)"));
  }
  return out;
}

// KeyStored has three outcomes: unknown (no value, when the listing failed), stored, or no private
// key here. The two that need attention are styled as warnings.
std::vector<std::string> keyList(const nsc::Store& store, const std::vector<std::string>& keys) {
  const Palette& p = palette();
  std::vector<std::string> out;
  for (const std::string& key : keys) {
    const std::optional<bool> stored = store.KeyStored(key);
    out.push_back(base::Printable(key) + (!stored ? p.warnStyle.Render("  (stored: unknown)")
                                          : *stored
                                              ? p.dimStyle.Render("  (stored)")
                                              : p.warnStyle.Render("  (no private key here)")));
  }
  return out;
}

// Warnings about the name, the JWT file and the directory link come first, each only when its text
// is non-empty. Rows from the claims follow only when the claims decoded.
void identityDetail(DetailWriter& w, const nsc::Store& store, const Node& node, nsc::Time now) {
  w.section("Identity");
  w.row("Name", node.name());
  w.row("Type", nsc::KindString(node.kind));
  if (const std::string warning = node.misnamedWarning(); !warning.empty()) {
    w.warn("Name in JWT", warning);
  }
  if (const std::string warning = node.jwtLinkWarning(); !warning.empty()) {
    w.warn("JWT file", warning);
  }
  if (const std::string warning = node.linkedDirWarning(); !warning.empty()) {
    w.warn("Directory link", warning);
  }
  if (const jwt::Common* c = node.claims()) {
    w.row("Public key", c->Subject);
    w.row("Issuer", keyLabel(store, c->Issuer));
    w.row("JWT id", c->ID);
    w.row("Issued", nsc::Date(time0(c->IssuedAt)));
    const std::string human = nsc::HumanExpiry(c, now);
    // A nonzero expiry shows its date followed by the human form in parentheses; with no expiry
    // only the human form is shown.
    w.row("Expires", c->Expires != 0 ? nsc::Date(time0(c->Expires)) + " (" + human + ")" : human);
    if (c->NotBefore != 0) w.row("Valid from", nsc::Date(time0(c->NotBefore)));
  }
  // The signature has three outcomes: verified, valid but not trusted, or not verified. The last
  // two carry the node's error text.
  if (node.verified()) {
    w.row("Signature", "verified");
  } else if (node.untrusted()) {
    w.warn("Signature", "valid, but not trusted: " + errText(node.err()));
  } else {
    w.warn("Signature", "NOT verified: " + errText(node.err()));
  }
  const std::string& pub = node.pub();
  // A node with no public key ends the section without a private-key row.
  if (pub.empty()) return;
  const std::optional<bool> stored = store.KeyStored(pub);
  if (!stored) {
    w.warn("Private key", "unknown: nsc's key listing failed, see the warning");
  } else if (*stored) {
    w.row("Private key", store.Keys.find(pub)->second.KeyPath);
  } else {
    w.warn("Private key", "not in the keystore");
  }
}

// An empty node gives an empty string, and JSON mode shows only the signed claims. Otherwise the
// identity section comes first, then the sections for whichever of operator, account or user the
// node holds, with values fitted to width.
std::string detailText(const nsc::Store& store, const Node& node, bool rawJSON, int width,
                       nsc::Time now) {
  if (node.empty()) return "";
  if (rawJSON) return claimsJSON(node);
  DetailWriter w(width);
  identityDetail(w, store, node, now);
  if (node.op != nullptr) operatorDetail(w, store, *node.op);
  if (node.acct != nullptr) accountDetail(w, store, *node.acct);
  if (node.user != nullptr) userDetail(w, store, *node.user);
  return w.String();
}

}  // namespace corvane::ui
