#pragma once

#include <QString>

#include <optional>
#include <string>

// Scheme, host and port of a web address ("https://host:443": the host in lower case, the
// scheme's own port where none is given), the server that a pool's per-server limit counts
// by. Empty for anything but a well-formed http or https address with a host.
std::optional<std::string> ServerKey(const QString& address);
