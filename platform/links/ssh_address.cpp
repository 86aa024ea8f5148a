#include "platform/links/ssh_address.h"

#include <algorithm>

namespace dorvane {
namespace {

bool UserNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

}  // namespace

std::optional<SshAddress> ParseSshAddress(std::string_view text) {
  if (!TakeScheme(text, "ssh://")) return std::nullopt;
  SshAddress address;
  if (size_t at = text.find('@'); at != std::string_view::npos) {
    std::string_view user = text.substr(0, at);
    if (user.empty() || user[0] == '-' || !std::all_of(user.begin(), user.end(), UserNameChar)) return std::nullopt;
    address.user = user;
    text.remove_prefix(at + 1);
  }
  std::optional<NetworkAddress> board = ParseNetworkAddress(text);
  // A parsed host is never empty, so host[0] exists; its brackets are already gone, so "[-x]" is
  // refused too.
  if (!board || board->host[0] == '-') return std::nullopt;
  address.board = *board;
  return address;
}

std::string SshAddressText(const SshAddress& a) {
  std::string text = "ssh://";
  if (!a.user.empty()) text += a.user + "@";
  text += a.board.numeric ? "[" + a.board.host + "]" : a.board.host;
  if (!a.board.port.empty()) text += ":" + a.board.port;
  return text;
}

}  // namespace dorvane
