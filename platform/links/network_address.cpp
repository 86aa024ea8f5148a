/*
 * Parses the network form of a port text on string views and copies out only what passed the
 * checks. A text with a scheme goes through TakeScheme first, then the rest goes to
 * ParseNetworkAddress, which splits host from port and tests each by its characters. Nothing is
 * looked up here, so a well-formed name may still not exist.
 */
#include "platform/links/network_address.h"

#include <algorithm>

namespace dorvane {
namespace {

bool HostNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// Inside brackets: an IPv6 address, perhaps with a %zone.
bool BracketChar(char c) { return HostNameChar(c) || c == ':' || c == '%'; }

bool ValidPort(std::string_view port) {
  // At most five digits keeps value at 99999 or below, so the sum cannot overflow.
  if (port.empty() || port.size() > 5) return false;
  long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool TakeScheme(std::string_view& text, std::string_view scheme) {
  // Only text is lowered for the comparison, so scheme must be passed in lower case.
  if (text.size() < scheme.size() ||
      !std::equal(scheme.begin(), scheme.end(), text.begin(), [](char a, char b) { return a == Lower(b); }))
    return false;
  text.remove_prefix(scheme.size());
  if (text.ends_with('/')) text.remove_suffix(1);
  return true;
}

std::optional<NetworkAddress> ParseNetworkAddress(std::string_view text) {
  NetworkAddress address;
  std::string_view rest;
  if (text.starts_with('[')) {
    size_t close = text.find(']');
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    std::string_view inside = text.substr(1, close - 1);
    if (!std::all_of(inside.begin(), inside.end(), BracketChar)) return std::nullopt;
    address.host = inside;
    address.numeric = true;
    rest = text.substr(close + 1);
  } else {
    // The first colon splits, so an IPv6 address without brackets fails: "fe80::1" leaves "::1",
    // whose port part ":1" is not all digits.
    size_t colon = text.find(':');
    std::string_view host = text.substr(0, colon);
    if (host.empty() || !std::all_of(host.begin(), host.end(), HostNameChar)) return std::nullopt;
    address.host = host;
    rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
  }
  if (rest.empty()) return address;
  if (rest[0] != ':' || !ValidPort(rest.substr(1))) return std::nullopt;
  address.port = std::to_string(std::stol(std::string(rest.substr(1))));  // "0023" is port 23
  return address;
}

}  // namespace dorvane
