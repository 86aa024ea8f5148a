#pragma once
// The sibling tools (zaxset, zaxinfo) on the user's terminal, drawn by the
// same display and keyboard as dorvane, in the system's own screen look.
#include <functional>

#include "startup/shared/session.h"

namespace dorvane {

// EscPrefix and TitleBar as dorvane's start-up builds them.
void PrepareToolSession(Session& s);

// Runs body on the user's terminal: the terminal taken (and given back on
// every way out, fatal signals included), the console set up and cleared, a
// Session prepared. body leaves by returning, by end(), or by run(command),
// which starts command in this process's place (the hand-over back to
// dorvane). Without a terminal nothing is drawn: a message and status 1.
int RunToolOnTerminal(int argc, char** argv, const char* tool_name, const std::function<void(Session&)>& body);

// The pieces of the system's framed white panels and blue bars; each is 80
// visible columns. Framed takes a content of 76 columns.
Text TopEdge(const Session& s);
Text Framed(const Session& s, const Text& content);
Text BottomEdge(const Session& s);
Text BlueBar(const Session& s);
// The menus' yellow "-=" rule inside a panel, a heading centred in it.
Text PanelHeading(const Session& s, const Text& heading);
Text PanelRule(const Session& s);
Text At(const Session& s, int row, int column);

// text cut or blank-padded on the right to width.
Text Fit(const Text& text, size_t width);

}  // namespace dorvane
