#pragma once
// The operator's URLs as nsc checks them: "edit operator" reads a service URL
// and the account server URL with Go's url.Parse and refuses what it cannot
// read, or a service URL of another scheme, with a user or a path. Checked in
// the editor's rows, so that nsc never refuses them after the plan started.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace corvane::nsc {

/// The parts of a URL that nsc's checks look at.
struct URLParts {
  std::string Scheme;  // lower-cased; empty when the text has none
  bool User = false;   // a user (and maybe a password) before "@"
  std::string Path;    // unescaped; empty for an opaque URL ("host:4222")
};

/// Go's url.Parse as nsc v2.15.0 is built with it (colons in the host are
/// read up to the last one, also for http): the parts, or Go's reason.
Expected<URLParts> ParseURL(const std::string& text);

/// None for a service URL nsc adds (jwt.ValidateOperatorServiceURL: it
/// parses, has no user and no path, and its scheme is nats, tls, ws or wss);
/// otherwise why not and how to write it.
std::optional<std::string> CheckServiceURL(const std::string& url);

/// None for an account server URL nsc sets (it parses and has a scheme);
/// otherwise why not and how to write it.
std::optional<std::string> CheckAccountServerURL(const std::string& url);

/// CheckServiceURL of each entry of a comma-separated list, except the
/// entries of kept (compared as nsc lower-cases them), which are never sent.
std::optional<std::string> CheckServiceURLs(const std::string& text,
                                            const std::vector<std::string>& kept = {});

}  // namespace corvane::nsc
