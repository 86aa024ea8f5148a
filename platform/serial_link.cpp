// Placeholder until the serial link lands.
#include "platform/byte_link.h"
#include "platform/run_time_error.h"

namespace dorvane {
std::unique_ptr<ByteLink> OpenByteLink(const std::string&) { raise(68); }
}  // namespace dorvane
