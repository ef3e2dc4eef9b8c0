/*
 * Speaks just enough of the NATS text protocol over a loopback TCP socket to check a server's
 * greeting and to log in as a user from a creds file. ConnectWithCreds takes the JWT and seed out
 * of the creds text with section and rebuilds the user's key pair. It then uses greet to connect
 * and read the INFO line, signs that line's nonce and puts the signature into the CONNECT line. A
 * PING follows CONNECT, so the server must answer with PONG or -ERR. readLine keeps leftover bytes
 * in a buffer that belongs to one connection and is shared by every read on it. Failures come back
 * as text starting with "client: " rather than as exceptions.
 */
#include "support/nats_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "jwt/nkeys_codec.h"
#include "jwt/sign.h"

namespace corvane::testing {
namespace {

// The text between the begin and end lines of a creds file section.
std::string section(const std::string& creds, const std::string& begin, const std::string& end) {
  // The body starts on the line after the begin marker and stops before the end marker. The end
  // marker is searched for only from that newline on, so it cannot match inside the begin line.
  const size_t from = creds.find(begin);
  if (from == std::string::npos) return {};
  const size_t start = creds.find('\n', from);
  const size_t stop = creds.find(end, start);
  if (start == std::string::npos || stop == std::string::npos) return {};
  std::string text = creds.substr(start + 1, stop - start - 1);
  // Trailing newlines, carriage returns and blanks are trimmed so the token carries no line ending
  // from the file; for example "abc\r\n" becomes "abc".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// A socket closed on every way out.
class Socket {
 public:
  // SOCK_CLOEXEC keeps the descriptor out of any process started meanwhile. A failed socket()
  // leaves fd_ negative, which greet reports.
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The next line the server sends, without its CR LF; empty at the end or
// after the read timeout.
std::string readLine(int fd, std::string& buffer) {
  while (true) {
    // A line already buffered by an earlier recv is served first. The bytes after its CR LF stay
    // in buffer for the next call.
    if (const size_t nl = buffer.find("\r\n"); nl != std::string::npos) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 2);
      return line;
    }
    std::array<char, 4096> chunk;
    const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
    // A recv interrupted by a signal is retried. A closed peer (0) or a receive timeout (negative)
    // ends with an empty line.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    buffer.append(chunk.data(), static_cast<size_t>(n));
  }
}

bool sendAll(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    // send may take only part of the text, so the loop advances by what was sent. MSG_NOSIGNAL
    // turns a closed peer into an error return instead of SIGPIPE.
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// A socket connected to 127.0.0.1:port with a read timeout, and the server's
// INFO line; an error text starting with "client: " instead of the line when
// either fails.
std::string greet(const Socket& sock, int port, std::string& buffer) {
  if (sock.fd() < 0) return std::string("client: socket: ") + std::strerror(errno);
  // The five-second receive timeout makes every later readLine on this socket give up instead of
  // blocking a test on a silent server.
  const timeval timeout{5, 0};
  ::setsockopt(sock.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock.fd(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    return std::string("client: connect: ") + std::strerror(errno);
  }
  const std::string info = readLine(sock.fd(), buffer);
  // rfind from position 0 only tests for the prefix.
  if (info.rfind("INFO ", 0) != 0) return "client: no INFO from the server: " + info;
  return info;
}

}  // namespace

bool ServerGreets(int port) {
  Socket sock;
  std::string buffer;
  // The buffer is thrown away; only the greeting matters here.
  return greet(sock, port, buffer).rfind("INFO ", 0) == 0;
}

std::string ConnectWithCreds(int port, const std::string& credsPath, const std::string& then) {
  std::ifstream in(credsPath);
  std::stringstream text;
  text << in.rdbuf();
  const std::string creds = text.str();
  const std::string token =
      section(creds, "-----BEGIN NATS USER JWT-----", "------END NATS USER JWT------");
  const std::string seedText =
      section(creds, "-----BEGIN USER NKEY SEED-----", "------END USER NKEY SEED------");
  if (token.empty() || seedText.empty()) return "client: no JWT or seed in " + credsPath;
  // A seed is two prefix bytes and the 32-byte Ed25519 seed.
  const auto raw = jwt::DecodeWithChecksum(seedText);
  if (!raw || raw->size() != 34) return "client: the seed in " + credsPath + " does not decode";
  std::array<uint8_t, 32> seed;
  // Copies bytes 2 to 33, the seed from which the user's key pair is rebuilt.
  std::memcpy(seed.data(), raw->data() + 2, seed.size());
  const jwt::KeyPair user = jwt::KeyPairFromSeed(jwt::KeyRole::User, seed);

  Socket sock;
  std::string buffer;
  const std::string info = greet(sock, port, buffer);
  if (info.rfind("INFO ", 0) != 0) return info;
  // substr(5) drops "INFO ". Parsing without exceptions gives a discarded value on bad JSON, which
  // the is_object check below turns into an empty nonce.
  const nlohmann::json fields = nlohmann::json::parse(info.substr(5), nullptr, false);
  const std::string nonce =
      fields.is_object() && fields.contains("nonce") && fields["nonce"].is_string()
          ? fields["nonce"].get<std::string>()
          : "";
  if (nonce.empty()) return "client: the server sent no nonce to sign";

  // The server admits the user on the JWT together with the signature over its nonce. With verbose
  // off, no +OK line follows CONNECT.
  const nlohmann::json connect = {{"verbose", false}, {"pedantic", false},
                                  {"jwt", token},     {"sig", jwt::SignatureOf(user, nonce)},
                                  {"protocol", 1},    {"lang", "c++"},
                                  {"version", "0"},   {"name", "corvane-test"}};
  if (!sendAll(sock.fd(), "CONNECT " + connect.dump() + "\r\nPING\r\n")) {
    return std::string("client: send: ") + std::strerror(errno);
  }
  // Skips any other line, such as a later INFO, until PONG or an -ERR line. An empty line means
  // the connection closed or timed out.
  const auto answer = [&]() -> std::string {
    while (true) {
      const std::string line = readLine(sock.fd(), buffer);
      if (line.empty()) return "client: the server closed the connection without an answer";
      if (line == "PONG" || line.rfind("-ERR", 0) == 0) return line;
    }
  };
  const std::string first = answer();
  // Without then, or when the login already failed, the first answer is the result.
  if (then.empty() || first != "PONG") return first;
  // The second PING is answered only after the server has handled then, so a rejected line shows
  // up as -ERR instead of PONG.
  if (!sendAll(sock.fd(), then + "\r\nPING\r\n")) {
    return std::string("client: send: ") + std::strerror(errno);
  }
  return answer();
}

}  // namespace corvane::testing
