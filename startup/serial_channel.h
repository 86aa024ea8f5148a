#pragma once
// The serial channel: opened once at start-up, read in chunks, written byte by byte.
#include <string_view>

#include "startup/shared/session.h"

namespace dorvane {

// Builds the serial open string, lists it in FilesInUse entry 2 and opens it.
void OpenSerialLink(Session& s);
// at-end(serial channel): no received byte waiting.
bool SerialAtEnd(Session& s);
// Every byte waiting into RxChunk, its first form feed made a clear-screen.
void ReadChunk(Session& s);
// The same in two steps, for a reader that looks at the bytes first: every
// byte waiting as it came ("" on a line error), then RxChunk made of bytes
// (logged, the form feed made a clear-screen).
Text TakeWaiting(Session& s);
void MakeChunk(Session& s, Text bytes);
// Writes text to the serial channel, with no line end.
void Send(Session& s, std::string_view text);
// Writes keys typed one after another (one byte each), exactly as sending
// each alone would, in as few writes as the line allows.
void SendKeys(Session& s, std::string_view keys);
// Writes text and the serial line end, the single byte CR.
void SendLine(Session& s, std::string_view text);

}  // namespace dorvane
