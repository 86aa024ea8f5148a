/*
 * Each pass looks for a key before idling, so one already waiting returns at once.
 */
#include "terminal/key_wait.h"

namespace dorvane {

Text WaitForKey(Session& s) {
  for (;;) {
    Text key = s.p.keyboard->poll_key();
    if (!key.empty()) return key;
    s.p.idle(Platform::WakeOn::Keys);
  }
}

}  // namespace dorvane
