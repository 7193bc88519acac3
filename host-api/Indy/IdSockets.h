// Address resolution and socket errors shared by the UDP and TCP units.
#pragma once

#include <asio.hpp>
#include <string>
#include <system_error>

#include "Indy/IdGlobal.h"

namespace IdSockets {

inline std::string Where(const std::string& host, TIdPort port) {
  return (host.empty() ? std::string("0.0.0.0") : host) + ":" + std::to_string(port);
}

[[noreturn]] inline void Fail(const std::string& what, const std::error_code& error) {
  throw EIdSocketError(what + ": " + error.message(), error.value());
}

[[noreturn]] inline void FailErrno(const std::string& what, int code) {
  Fail(what, std::error_code(code, std::system_category()));
}

// A numeric address, "localhost", or a name the system resolves (IPv4
// preferred); "" is every interface.
asio::ip::address Resolve(const std::string& host);

}  // namespace IdSockets
