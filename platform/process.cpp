// Placeholder until the program services land.
#include "platform/process.h"

#include <ctime>

namespace dorvane {

SystemProcess::SystemProcess(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!tail_.empty()) tail_ += ' ';
    tail_ += argv[i];
  }
}

std::string SystemProcess::today() const {
  std::time_t now = std::time(nullptr);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%m-%d-%Y", std::localtime(&now));
  return buffer;
}

void SystemProcess::shell() {}
void SystemProcess::set_terminal_hooks(std::function<void()> suspend, std::function<void()> resume) {
  suspend_ = std::move(suspend);
  resume_ = std::move(resume);
}

std::string ExecHandOver(const std::string& command, const std::string&) {
  return "cannot start " + command;
}

}  // namespace dorvane
