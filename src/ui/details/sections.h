#pragma once
// The sections of the details pane: the identity section every entity starts
// with, the operator's, an account's and a user's own sections, and the
// pieces they share. Pure functions of the store; the writer collects the text.

#include <string>
#include <vector>

#include "jwt/claims.h"
#include "nsc/claims.h"
#include "nsc/store.h"
#include "ui/details/detail_writer.h"
#include "ui/tree/node.h"

namespace corvane::ui {

/// The pane's text: the sections view, or the claims as indented JSON (the
/// decoding error, in the error style, when there are none).
std::string detailText(const nsc::Store& store, const Node& node, bool rawJSON, int width,
                       nsc::Time now);

/// Name, type, the claims' identity rows, the signature and the private key.
void identityDetail(DetailWriter& w, const nsc::Store& store, const Node& node, nsc::Time now);
void operatorDetail(DetailWriter& w, const nsc::Store& store, const nsc::Operator& op);
void accountDetail(DetailWriter& w, const nsc::Store& store, const nsc::Account& acct);
void userDetail(DetailWriter& w, const nsc::Store& store, const nsc::User& user);

/// Eight indented rows of one set of JetStream limits.
void jsDetail(DetailWriter& w, const jwt::JetStreamLimits& js);
/// The four subject lists and the response permission.
void permDetail(DetailWriter& w, const jwt::Permissions& perms);

/// One export on one line: type, subject, visibility and its options.
std::string exportLine(const jwt::Export& e);
/// One import on one line: type, subject, exporter and its options.
std::string importLine(const nsc::Store& store, const jwt::Import& i);

/// The store's name for a key followed by the key, or the key alone when the
/// store does not know it, as Printable shows it; empty for an empty key.
std::string keyLabel(const nsc::Store& store, const std::string& key);
/// Each key followed by its name, "any account" for "*", or "(not in this
/// store)"; styled, the store's texts made Printable.
std::vector<std::string> labelKeys(const nsc::Store& store, const std::vector<std::string>& keys);
/// Each key followed by whether its private key is stored here; styled, the
/// key made Printable.
std::vector<std::string> keyList(const nsc::Store& store, const std::vector<std::string>& keys);

}  // namespace corvane::ui
