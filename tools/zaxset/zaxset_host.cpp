/*
 * Sets up the session and terminal that the sibling tools share and supplies the drawing pieces
 * for their panels. RunToolOnTerminal prepares the session before it calls the tool's body,
 * because the pieces here build their colour and cursor sequences from the session's EscPrefix.
 */
#include "tools/zaxset/zaxset_host.h"

#include <algorithm>

#include "startup/host_program.h"
#include "startup/start_up.h"
#include "terminal/screen_pieces.h"

namespace dorvane {

void PrepareToolSession(Session& s) {
  // EscPrefix comes first: the title bar is built from it.
  s.EscPrefix = Text("\x1b") + "[";
  s.FilesInUse[1] = "CONS:";
  s.TitleBar = BuildTitleBar(s.EscPrefix);
}

int RunToolOnTerminal(int argc, char** argv, const char* tool_name, const std::function<void(Session&)>& body) {
  return RunOnHostTerminal(argc, argv, HostProgram{tool_name, false}, [&](Session& s) {
    PrepareToolSession(s);
    s.p.console.setup();
    s.p.console.clear_screen();
    body(s);
  });
}

Text TopEdge(const Session& s) { return TopEdge(s.EscPrefix); }
Text Framed(const Session& s, const Text& content) { return Framed(s.EscPrefix, content); }
Text BottomEdge(const Session& s) { return BottomEdge(s.EscPrefix); }
Text BlueBar(const Session& s) { return BlueBar(s.EscPrefix); }

Text PanelHeading(const Session& s, const Text& heading) {
  const Text& E = s.EscPrefix;
  // The cut to 60 leaves at least 16 columns of rule. A 15-character heading leaves 61: 30 on the
  // left and 31 on the right. The right part is taken from the end of its pattern, so both edges
  // show "-".
  Text h = Fit(heading, std::min<size_t>(heading.size(), 60));
  size_t left_width = (76 - h.size()) / 2, right_width = 76 - h.size() - left_width;
  return Framed(s, E + "1;33;47m" + repeat_text(38, "-=").substr(0, left_width) + E + "0;31;47m" + h + E + "1;33;47m" +
                       right(repeat_text(38, "=-"), static_cast<long>(right_width)));
}

Text PanelRule(const Session& s) { return Framed(s.EscPrefix, MenuRule(s.EscPrefix)); }

Text At(const Session& s, int row, int column) { return At(s.EscPrefix, row, column); }

Text Fit(const Text& text, size_t width) {
  // Counts bytes, so an escape sequence inside text would use up columns; colours are added
  // outside.
  Text t = text.substr(0, width);
  t.resize(width, ' ');
  return t;
}

}  // namespace dorvane
