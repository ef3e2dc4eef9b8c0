#pragma once
// The NATS JWT v2 claims of operators, accounts and users as typed records.
// Field names follow the published Go library; the JSON keys are noted where
// they differ in spirit. A key absent from the payload leaves the zero value,
// exactly as a JSON decode into a zero record would.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::jwt {

/// The fields every claim shares: the registered JWT claims and the "nats"
/// object's tags, type and version.
struct Common {
  std::string ID;        // jti
  int64_t IssuedAt = 0;  // iat, Unix seconds
  std::string Issuer;    // iss
  std::string Name;      // name
  std::string Subject;   // sub
  std::string Audience;  // aud
  int64_t Expires = 0;   // exp, Unix seconds; 0 is not set
  int64_t NotBefore = 0; // nbf, Unix seconds; 0 is not set
  std::vector<std::string> Tags;  // nats.tags
  std::string Type;               // nats.type
  int Version = 0;                // nats.version
};

struct Permission {
  std::vector<std::string> Allow;  // allow
  std::vector<std::string> Deny;   // deny
};

struct ResponsePermission {
  int MaxMsgs = 0;       // max
  int64_t TTLNanos = 0;  // ttl, a Go duration in nanoseconds
};

struct Permissions {
  Permission Pub;  // pub
  Permission Sub;  // sub
  std::optional<ResponsePermission> Resp;  // resp
};

struct TimeRange {
  std::string Start;  // start, "hh:mm:ss"
  std::string End;    // end
};

/// Limits of a user (and of a scoped signing key's template).
struct UserLimits {
  std::vector<std::string> Src;  // src: a list, or one comma-separated text in older JWTs
  std::vector<TimeRange> Times;  // times
  std::string Locale;            // times_location
  int64_t Subs = 0;              // subs
  int64_t Data = 0;              // data
  int64_t Payload = 0;           // payload
};

/// A user's permissions and limits: the body of user claims and of a scope template.
struct UserPermissionLimits {
  Permissions Perms;
  UserLimits Limits;
  bool BearerToken = false;                         // bearer_token
  std::vector<std::string> AllowedConnectionTypes;  // allowed_connection_types
};

struct UserClaims {
  Common Claims;
  UserPermissionLimits User;
  std::string IssuerAccount;  // nats.issuer_account
};

struct JetStreamLimits {
  int64_t MemoryStorage = 0;       // mem_storage
  int64_t DiskStorage = 0;         // disk_storage
  int64_t Streams = 0;             // streams
  int64_t Consumer = 0;            // consumer
  int64_t MaxAckPending = 0;       // max_ack_pending
  int64_t MemoryMaxStreamBytes = 0;  // mem_max_stream_bytes
  int64_t DiskMaxStreamBytes = 0;    // disk_max_stream_bytes
  bool MaxBytesRequired = false;     // max_bytes_required
};

/// An account's limits; the JSON object "limits" holds all of these flat,
/// with the tiers under "tiered_limits".
struct OperatorLimits {
  int64_t Subs = 0;     // subs
  int64_t Data = 0;     // data
  int64_t Payload = 0;  // payload
  int64_t Imports = 0;  // imports
  int64_t Exports = 0;  // exports
  bool WildcardExports = false;  // wildcards
  bool DisallowBearer = false;   // disallow_bearer
  int64_t Conn = 0;              // conn
  int64_t LeafNodeConn = 0;      // leaf
  JetStreamLimits JetStream;     // the js fields, flat in "limits"
  std::map<std::string, JetStreamLimits> JetStreamTiered;  // tiered_limits, keyed "R1", "R3" ...
};

struct ServiceLatency {
  int Sampling = 0;     // sampling: a percentage, or "headers" read as -1
  std::string Results;  // results, the subject latency reports go to
};

struct Export {
  std::string Name;     // name
  std::string Subject;  // subject
  std::string Type;     // type: "stream" or "service"
  bool TokenReq = false;  // token_req
  std::map<std::string, int64_t> Revocations;  // revocations: public key to Unix seconds
  std::string ResponseType;        // response_type: "Singleton", "Stream" or "Chunked"
  int64_t ResponseThreshold = 0;   // response_threshold, nanoseconds
  std::optional<ServiceLatency> Latency;  // service_latency
  unsigned AccountTokenPosition = 0;      // account_token_position
  bool Advertise = false;                 // advertise
  bool AllowTrace = false;                // allow_trace
  std::string Description;  // description
  std::string InfoURL;      // info_url
};

struct Import {
  std::string Name;          // name
  std::string Subject;       // subject
  std::string Account;       // account
  std::string Token;         // token
  std::string To;            // to (deprecated by local_subject)
  std::string LocalSubject;  // local_subject
  std::string Type;          // type: "stream" or "service"
  bool Share = false;        // share
  bool AllowTrace = false;   // allow_trace
};

struct WeightedMapping {
  std::string Subject;  // subject
  uint8_t Weight = 0;   // weight, percent; 0 when absent
  std::string Cluster;  // cluster
};

struct ExternalAuthorization {
  std::vector<std::string> AuthUsers;        // auth_users
  std::vector<std::string> AllowedAccounts;  // allowed_accounts
  std::string XKey;                          // xkey
};

struct MsgTrace {
  std::string Destination;  // dest
  int Sampling = 0;         // sampling
};

/// The scope of a signing key: what users it signs may do.
struct UserScope {
  std::string Kind;         // kind, "user_scope"
  std::string Key;          // key
  std::string Role;         // role
  std::string Description;  // description
  UserPermissionLimits Template;  // template
};

struct AccountClaims {
  Common Claims;
  std::vector<Import> Imports;  // nats.imports
  std::vector<Export> Exports;  // nats.exports
  OperatorLimits Limits;        // nats.limits
  /// nats.signing_keys: a plain key maps to no scope.
  std::map<std::string, std::optional<UserScope>> SigningKeys;
  std::map<std::string, int64_t> Revocations;  // nats.revocations
  Permissions DefaultPermissions;              // nats.default_permissions
  std::map<std::string, std::vector<WeightedMapping>> Mappings;  // nats.mappings
  ExternalAuthorization Authorization;  // nats.authorization
  std::optional<MsgTrace> Trace;        // nats.trace
  std::string ClusterTraffic;           // nats.cluster_traffic
  std::string Description;              // nats.description
  std::string InfoURL;                  // nats.info_url
};

struct OperatorClaims {
  Common Claims;
  std::vector<std::string> SigningKeys;          // nats.signing_keys
  std::string AccountServerURL;                  // nats.account_server_url
  std::vector<std::string> OperatorServiceURLs;  // nats.operator_service_urls
  std::string SystemAccount;                     // nats.system_account
  std::string AssertServerVersion;               // nats.assert_server_version
  bool StrictSigningKeyUsage = false;            // nats.strict_signing_key_usage
};

}  // namespace corvane::jwt
