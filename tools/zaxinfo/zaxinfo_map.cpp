/*
 * Draws sectors and the warps between them as pictures through Graphviz. NeighbourhoodMap or
 * CourseMap first picks the nodes and edges, and DotOf writes them as graph text with the ports,
 * fighters and busts from the chart. DrawMap stores that text and runs dot once for each picture,
 * recording the first failure in MapFiles. OpenOnDesktop can then show a picture, and MapReport
 * words the outcome. The chart passed to DrawMap should be the one the graph was built from, since
 * the graph holds only sector numbers and edge flags.
 */
#include "tools/zaxinfo/zaxinfo_map.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/base/program_path.h"
#include "sectors/viewer.h"

// POSIX leaves this declaration to the program; it passes our environment on to dot.
extern char** environ;

namespace dorvane {
namespace {

// Fill colours of the port classes 1 to 8; index 0 is a sector without a port.
constexpr const char* kClassColours[] = {"#e0e0e0", "#8dd3c7", "#ffffb3", "#bebada", "#fb8072",
                                         "#80b1d3", "#fdb462", "#b3de69", "#fccde5"};
constexpr size_t kErrorKept = 2000;  // bytes of dot's complaints shown

// A sector without a port can trade nothing, so the pairs are tried only when both have one.
bool TradesAPair(const SectorChart& chart, int a, int b) {
  const Text &pa = chart[a].port, &pb = chart[b].port;
  if (pa.empty() || pb.empty()) return false;
  return std::any_of(CommodityPairs().begin(), CommodityPairs().end(),
                     [&](const CommodityPair& pair) { return TradesPair(pa, pb, pair); });
}

// A two-way warp gets the same edge from either end, the lower sector first: asked for 7 to 3 or
// for 3 to 7, it returns 3 to 7. A one-way warp keeps its direction. The caller must know that
// from leads to to, as only the way back is looked up.
MapGraph::Edge EdgeOf(const SectorChart& chart, int from, int to) {
  bool both = chart.leads_to(to, from);
  if (both && to < from) std::swap(from, to);
  return {from, to, both, TradesAPair(chart, from, to)};
}

// Backslashes are doubled, so a DOT line break passed through here would come out as plain text.
// DotOf therefore puts the quotes round its node labels itself.
Text Quoted(const Text& text) {
  Text q = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

// Runs argv with no shell, its output to /dev/null and its complaints kept.
bool Run(const std::vector<Text>& argv, Text& complaints) {
  int pipe_fds[2];
  // Close-on-exec keeps the pipe's own descriptors out of dot. The copy made on descriptor 2 below
  // does not inherit the flag, so dot's error output stays connected.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  std::vector<char*> args;
  // posix_spawn wants pointers to non-const characters but does not change them. They point into
  // argv's strings, which live through the call.
  for (const Text& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must already be a usable path. It returns its
  // error instead of setting errno.
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  // Our write end is closed next, before any reading: while it stayed open, read would never see
  // the end of the pipe.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    complaints = "cannot start " + argv[0];
    return false;
  }
  char buffer[512];
  for (;;) {  // blocks until dot writes or ends
    ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Reading goes on once enough is kept, or dot could block on a full pipe. The size is tested
    // before appending, so up to 511 bytes beyond kErrorKept can be held.
    if (complaints.size() < kErrorKept) complaints.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An end by a signal counts as a failure, just as a non-zero exit status does.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Text OneLine(Text text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return rtrim(text);
}

}  // namespace

Text BoardOf(const Text& path) {
  // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the name.
  Text name = path.substr(path.rfind('/') + 1);
  size_t dot = name.rfind('.');
  // Only the last extension goes: "SW.OLD.ZAX" becomes "SW.OLD". A name that starts with its only
  // dot is kept whole.
  return dot == Text::npos || dot == 0 ? name : name.substr(0, dot);
}

Text MapBase(const Text& path, const Text& what) { return DirectoryOf(path) + "/" + BoardOf(path) + "-" + what; }

MapGraph NeighbourhoodMap(const SectorChart& chart, int center, int depth, const Text& board) {
  MapGraph map;
  map.title = board + ": " + std::to_string(depth) + (depth == 1 ? " warp" : " warps") + " around sector " +
              std::to_string(center);
  // Marks the sectors on the map. It is filled completely before the edges are made, because a
  // warp is drawn only when both its ends are on the map.
  std::vector<bool> in(kLastSector + 1, false);
  for (Reached r : Neighbourhood(chart, center, depth)) {
    map.nodes.push_back({r.sector, r.sector == center});
    in[static_cast<size_t>(r.sector)] = true;
  }
  for (const MapGraph::Node& n : map.nodes)
    for (int w : chart[n.sector].warps) {
      if (!in[static_cast<size_t>(w)]) continue;
      MapGraph::Edge e = EdgeOf(chart, n.sector, w);
      // A two-way warp is met from both ends but must be drawn once. Between 3 and 7 EdgeOf gives
      // 3 to 7 each time, so it is kept when met from 3 and dropped when met from 7.
      if (!e.both_ways || e.from == n.sector) map.edges.push_back(e);
    }
  return map;
}

MapGraph CourseMap(const SectorChart& chart, const Course& course, const Text& board) {
  MapGraph map;
  // Without sectors there is no first or last one to name, so the map comes back empty and
  // untitled.
  if (course.sectors.empty()) return map;
  map.title = board + ": course from " + std::to_string(course.sectors.front()) + " to " +
              std::to_string(course.sectors.back());
  for (size_t i = 0; i < course.sectors.size(); ++i)
    map.nodes.push_back({course.sectors[i], i == 0 || i + 1 == course.sectors.size()});
  for (size_t i = 1; i < course.sectors.size(); ++i) {
    // For a step from 9 to 4 by a two-way warp, EdgeOf returns 4 to 9; the ends are put back in
    // course order while the pair-route flag is kept.
    MapGraph::Edge e = EdgeOf(chart, course.sectors[i - 1], course.sectors[i]);
    if (e.both_ways) e = {course.sectors[i - 1], course.sectors[i], true, e.pair_route};  // drawn the way it is flown
    map.edges.push_back(e);
  }
  return map;
}

Text DotOf(const SectorChart& chart, const MapGraph& map) {
  Text dot = "digraph sectors {\n";
  dot += "  graph [label=" + Quoted(map.title) + ", labelloc=t, fontname=\"Helvetica\", rankdir=LR];\n";
  dot += "  node [shape=box, style=\"rounded,filled\", fontname=\"Helvetica\", fontsize=11];\n";
  dot += "  edge [arrowsize=0.7];\n";
  for (const MapGraph::Node& n : map.nodes) {
    const ChartSector& s = chart[n.sector];
    Text label = std::to_string(n.sector);
    Text attrs;
    if (!s.known) {
      // The doubled backslash writes a backslash and an n into the file, which Graphviz reads as a
      // line break in the label.
      label += "\\n?";
      attrs = ", style=\"rounded,dashed\", tooltip=\"nothing known\"";
    } else {
      int cls = PortClass(s.port);
      if (cls > 0) label += "\\n" + PortPattern(s.port);
      // The class is the index into the colours, so it must lie between 0 and 8; 0 gives the
      // colour for no port.
      attrs = Text(", fillcolor=\"") + kClassColours[cls] + "\"";
      if (cls > 0) attrs += ", tooltip=\"class " + std::to_string(cls) + "\"";
    }
    if (s.fighters) {
      label += "\\nfighters";
      // Graphviz takes the last value of a repeated attribute, so this style replaces the dashed
      // one of an unknown sector. The order of these blocks therefore matters.
      attrs += ", shape=octagon, style=filled";
    }
    if (!s.bust.empty()) {
      label += "\\nbust " + s.bust;
      attrs += ", color=red, fontcolor=red";
    }
    if (n.center) attrs += ", penwidth=3";
    dot += "  " + std::to_string(n.sector) + " [label=\"" + label + "\"" + attrs + "];\n";
  }
  for (const MapGraph::Edge& e : map.edges) {
    Text attrs = e.both_ways ? "dir=both" : "style=dashed";
    if (e.pair_route) attrs += ", penwidth=4, color=\"#1b7837\"";
    dot += "  " + std::to_string(e.from) + " -> " + std::to_string(e.to) + " [" + attrs + "];\n";
  }
  return dot + "}\n";
}

MapFiles DrawMap(const SectorChart& chart, const MapGraph& map, const Text& base) {
  MapFiles files{base + ".dot", base + ".svg", base + ".png", ""};
  {
    // The inner block closes the stream before dot opens the file. The flush brings out write
    // errors, such as a full disk, while they can still be reported.
    std::ofstream out(files.dot, std::ios::binary | std::ios::trunc);
    out << DotOf(chart, map);
    if (!out.flush()) {
      files.error = "Cannot write " + files.dot + ".";
      // An empty name tells MapReport that there is no graph file to point to. The later failures
      // keep the name, since the graph was written.
      files.dot.clear();
      return files;
    }
  }
  const Text dot = FindOnPath("dot");
  if (dot.empty()) {
    files.error = "Graphviz is not installed (no dot on PATH): install the graphviz package to draw maps.";
    return files;
  }
  // The last three letters of each name choose dot's output format. The first failure ends the
  // loop, but both picture names stay set, so a caller must look at error before using them.
  for (const Text* picture : {&files.svg, &files.png}) {
    Text complaints;
    if (!Run({dot, "-T" + right(*picture, 3), "-o", *picture, files.dot}, complaints)) {
      files.error = "dot could not draw " + *picture + (complaints.empty() ? "." : ": " + OneLine(complaints));
      return files;
    }
  }
  return files;
}

bool OpenOnDesktop(const Text& path) {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  if ((!x || !*x) && (!wayland || !*wayland)) return false;
  const Text viewer = FindOnPath("xdg-open");
  if (viewer.empty()) return false;
  // The viewer outlives this program: started from a child of its own
  // session, which ends at once and is waited for here.
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::setsid();
    // The second fork lets the first child end at once, leaving no viewer for this program to wait
    // for. The children leave through _exit, which runs none of the exit handlers and flushes none
    // of the buffers copied from the parent.
    pid_t viewer_pid = ::fork();
    if (viewer_pid == 0) {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(viewer.c_str(), viewer.c_str(), path.c_str(), static_cast<char*>(nullptr));
    }
    ::_exit(viewer_pid < 0 ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // True means that the viewer's process could be forked, not that a picture appeared: the exit
  // status is set before the outcome of xdg-open is known.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Text MapReport(const MapFiles& files, bool opened) {
  // An error comes first, because the picture names are filled in even when drawing failed.
  if (!files.error.empty())
    return files.dot.empty() ? files.error : files.error + " The map's graph is in " + files.dot + ".";
  return "Map drawn: " + files.svg + " and " + files.png + (opened ? " (opened)." : ".");
}

}  // namespace dorvane
