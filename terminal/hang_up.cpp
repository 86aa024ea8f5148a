#include "terminal/hang_up.h"

#include "platform/base/run_time_error.h"
#include "startup/serial_channel.h"

namespace dorvane {

bool TellOfHangUp(Session& s) {
  if (!s.p.link || !s.p.link->take_hang_up_notice()) return false;
  s.Write("\r\nConnection closed by the remote system.\r\n");
  return true;
}

// at-end first: it is the look at the line that finds the far side gone.
bool LineGone(Session& s) { return s.p.link && SerialAtEnd(s) && s.p.link->hung_up(); }

void AbandonOnHangUp(Session& s) {
  TellOfHangUp(s);
  s.PendingKey.clear();
  raise_error(kAbandon);
}

}  // namespace dorvane
