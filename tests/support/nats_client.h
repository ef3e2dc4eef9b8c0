#pragma once
// The smallest NATS client a test needs: connect with a user's creds file,
// answer the server's nonce with the user's signature, and report whether the
// server let the user in.

#include <string>

namespace corvane::testing {

/// Connects to 127.0.0.1:port as the user of the creds file (its JWT and the
/// nonce signed with its seed), sends PING and returns the server's answer:
/// "PONG" when the user is let in, otherwise the server's "-ERR ..." line
/// (for example "-ERR 'Authorization Violation'") or, when there is no
/// answer, what went wrong, starting with "client: ". With then, once let in
/// it sends then (a protocol line such as "SUB x 1") and a PING, and returns
/// the answer to that the same way.
std::string ConnectWithCreds(int port, const std::string& credsPath, const std::string& then = "");

/// Whether a server on 127.0.0.1:port accepts a connection and greets it
/// with its INFO line.
bool ServerGreets(int port);

}  // namespace corvane::testing
