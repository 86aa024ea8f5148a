#include "platform/links/ssh_diagnosis.h"

#include "platform/base/run_time_error.h"

namespace dorvane {
namespace {

// OpenSSH's own words, first match wins: a changed key is also reported as
// a failed verification, so it comes before it.
struct Symptom {
  std::string_view text;
  int number;
  std::string_view cause;
};

constexpr Symptom kSymptoms[] = {
    {"Could not resolve hostname", kHostNameNotFound, "host name not found"},
    {"Connection refused", kConnectionRefused, "connection refused"},
    {"timed out", kConnectionTimedOut, "connection timed out"},
    {"No route to host", kNoRouteToBoard, "no route to the board"},
    {"Network is unreachable", kNoRouteToBoard, "no route to the board"},
    {"REMOTE HOST IDENTIFICATION HAS CHANGED", kHostKeyNotAccepted, "the board's host key has changed"},
    {"Host key verification failed", kHostKeyNotAccepted, "the board's host key was not accepted"},
    {"Permission denied", kAuthenticationFailed, "authentication failed"},
    {"Too many authentication failures", kAuthenticationFailed, "authentication failed"},
};

// The last line that holds anything, cut to what prints on any terminal:
// the messages quote names the board chose.
std::string LastLine(std::string_view text) {
  size_t end = text.find_last_not_of("\r\n \t");
  if (end == std::string_view::npos) return {};
  text = text.substr(0, end + 1);
  size_t start = text.find_last_of("\r\n");
  if (start != std::string_view::npos) text.remove_prefix(start + 1);
  std::string printable;
  for (char c : text.substr(0, 200))
    if (c >= ' ' && c <= '~') printable += c;
  return printable;
}

}  // namespace

SshFailure DiagnoseSshFailure(std::string_view messages) {
  SshFailure failure{kSshClientFailed, "the SSH client ended before the session began", LastLine(messages)};
  for (const Symptom& s : kSymptoms) {
    if (messages.find(s.text) != std::string_view::npos) {
      failure.number = s.number;
      failure.cause = s.cause;
      break;
    }
  }
  return failure;
}

bool SshSessionClosed(std::string_view messages) {
  for (size_t at = messages.find("Connection to "); at != std::string_view::npos;
       at = messages.find("Connection to ", at + 1)) {
    std::string_view line = messages.substr(at, messages.find_first_of("\r\n", at) - at);
    if (line.find(" closed") != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace dorvane
