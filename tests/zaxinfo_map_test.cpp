// The map's graph against the file it is drawn from, and Graphviz's own
// reading of it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/base/program_path.h"
#include "sim/universe.h"
#include "tests/support/temp_dir.h"
#include "tools/zaxcon/zaxcon.h"
#include "tools/zaxinfo/zaxinfo_map.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

using Edges = std::set<std::tuple<int, int, bool>>;  // from, to, both ways (from the lower)

// Nodes and edges are sets, so graphs compare equal whatever order the DOT names them in. The
// attributes are kept as raw text, by sector and by pair, for tests that look for single settings.
struct Graph {
  std::set<int> nodes;
  Edges edges;
  std::map<int, std::string> node_attrs;
  std::map<std::pair<int, int>, std::string> edge_attrs;
};

// The DOT read back: "  12 [...]" a node, "  12 -> 13 [dir=both...]" an edge.
Graph ReadDot(const std::string& dot) {
  Graph g;
  std::istringstream in(dot);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first, second, third;
    words >> first >> second >> third;
    // Skips the lines that don't begin with a number, such as the graph's opening and closing
    // lines and its general settings.
    if (first.empty() || first.find_first_not_of("0123456789") != std::string::npos) continue;
    // The closing bracket is sought from the end and with its semicolon, so a bracket inside a
    // label doesn't cut the attributes short.
    const size_t open = line.find('['), close = line.rfind("];");
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string attrs = line.substr(open + 1, close - open - 1);
    // In an edge line the second word is the arrow and the third the target; in a node line the
    // second word already belongs to the attributes.
    if (second == "->") {
      int a = std::stoi(first), b = std::stoi(third);
      // The pair is kept as it is written, not put in order. A two-way edge therefore matches the
      // expected one only if the DOT names the lower sector first.
      g.edges.insert({a, b, attrs.find("dir=both") != std::string::npos});
      g.edge_attrs[{a, b}] = attrs;
    } else {
      g.nodes.insert(std::stoi(first));
      g.node_attrs[std::stoi(first)] = attrs;
    }
  }
  return g;
}

// The sector file zaxcon writes for a whole universe of the game stand-in.
std::vector<SectorRecord> RecordsOf(const gamesim::Universe& u) {
  // Builds the records by the way a download takes: the universe fills zaxcon's map, RecordFor
  // turns it into bytes and RecordFromBytes reads them back.
  zaxcon::SectorMap map;
  for (int n = 1; n <= 1000; ++n) {
    zaxcon::SectorInfo& s = map.sector[n];
    s.listed = true;
    s.warps = u[n].warps;
    s.fighters = u[n].fighters > 0;
    // A warp marks its target whatever the target's number: one from 900 marks 5 long after the
    // turn of 5. So the map is filled completely before the second loop writes the first record.
    for (int w : s.warps) map.sector[w].warp_target = true;
  }
  // 1001 entries let the sector number be the index; entry 0 stays blank.
  std::vector<SectorRecord> records(1001, BlankSectorRecord());
  for (int n = 1; n <= 1000; ++n) records[n] = RecordFromBytes(zaxcon::RecordFor(map, n, ""));
  return records;
}

// A breadth-first search over the game's own warps: the sectors within
// depth warps, and every warp between two of them.
Graph Expected(const gamesim::Universe& u, int center, int depth) {
  Graph g;
  // Also the record of what has been visited: a sector with a distance is not queued again.
  std::map<int, int> distance{{center, 0}};
  std::deque<int> queue{center};
  while (!queue.empty()) {
    int s = queue.front();
    queue.pop_front();
    // A sector at full depth stays in the graph, but its warps lead the search no further.
    if (distance[s] == depth) continue;
    // emplace adds a sector only when it is new, and the search goes outward level by level, so
    // the first distance stored is the shortest.
    for (int w : u[s].warps)
      if (distance.emplace(w, distance[s] + 1).second) queue.push_back(w);
  }
  for (auto [s, d] : distance) g.nodes.insert(s);
  // Goes over all nodes once more, because warps between two sectors at full depth belong to the
  // map too and the search never followed them.
  for (int a : g.nodes)
    for (int b : u[a].warps) {
      if (!g.nodes.count(b)) continue;
      // A two-way warp is met from both ends, but min and max make one entry of it: 2 to 9 and 9
      // to 2 both give {2, 9, true}. A one-way warp keeps its direction.
      bool back = u.adjacent(b, a);
      if (!back)
        g.edges.insert({a, b, false});
      else
        g.edges.insert({std::min(a, b), std::max(a, b), true});
    }
  return g;
}

TEST(ZaxinfoMap, TheNeighbourhoodIsABreadthFirstSearchOverTheFile) {
  // The chart and the expected graph come from this same universe, one through the sector file and
  // the other directly, so a difference lies in the file, the map or the DOT.
  const gamesim::Universe u = gamesim::MakeUniverse(7, 1);
  const SectorChart chart(RecordsOf(u));
  int one_way = 0, fighters = 0;
  // Pairs of center and depth.
  for (auto [center, depth] : std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {500, 2}, {999, 4}, {250, 9}}) {
    Graph want = Expected(u, center, depth);
    Graph got = ReadDot(DotOf(chart, NeighbourhoodMap(chart, center, depth, "ALPHA")));
    EXPECT_EQ(got.nodes, want.nodes) << center << " " << depth;
    EXPECT_EQ(got.edges, want.edges) << center << " " << depth;
    // Counts the edges without a way back. If none turned up in any of the maps, equal edge sets
    // would say nothing about how one-way warps are drawn.
    for (auto [a, b, both] : got.edges) one_way += !both;
    for (int n : got.nodes) fighters += u[n].fighters > 0;
  }
  // The searches met what the map must tell apart.
  EXPECT_GT(one_way, 0);
  EXPECT_GT(fighters, 0);
}

std::string Slot(int n) { return n == 0 ? "0   " : std::string(4 - std::to_string(n).size(), ' ') + std::to_string(n); }
// Gives the record as read, not its bytes. Blanks are added by subtraction, so a field longer than
// 2, 40 or 45 columns would make the count wrap round. The date starts at byte 87 and is not
// filled up behind.
SectorRecord Record(const std::string& head, int n, const std::vector<int>& slots, const std::string& port,
                    const std::string& bust = "") {
  std::string w = Slot(n);
  for (int s : slots) w += " " + Slot(s);
  std::string p = "     ";
  if (port.empty()) p += "0";
  for (char d : port) p += std::string(d == 'B' ? " " : "-") + "  500 100% ";
  return RecordFromBytes(head + std::string(2 - head.size(), ' ') + w + std::string(40 - w.size(), ' ') + p +
                         std::string(45 - p.size(), ' ') + bust);
}

// 1 <-> 2 trade Fuel Ore and Organics both ways; 2 -> 3 one way; 3 holds
// fighters, 4 a bust; 5 is named by 4 but unknown.
SectorChart SmallChart() {
  // Sector 5 keeps its blank record; the map knows it only as a warp of 4. 3 and 4 lead to each
  // other but have no trade both ways: 3 sells all three goods, and the one thing 4 sells,
  // Equipment, 3 does not buy.
  std::vector<SectorRecord> records(1001, BlankSectorRecord());
  records[1] = Record("", 1, {2}, "BSB");
  records[2] = Record("", 2, {1, 3}, "SBB");
  records[3] = Record("F", 3, {4}, "SSS");
  records[4] = Record("", 4, {3, 5}, "BBS", "12-22-2026");
  return SectorChart(records);
}

TEST(ZaxinfoMap, WhatEachNodeAndEdgeShows) {
  const SectorChart chart = SmallChart();
  // Depth 9 is more than the chart has: the farthest sector, 5, is four warps from 1. So the whole
  // chart is drawn.
  Graph g = ReadDot(DotOf(chart, NeighbourhoodMap(chart, 1, 9, "ALPHA")));
  EXPECT_EQ(g.nodes, (std::set<int>{1, 2, 3, 4, 5}));
  // 4 to 5 counts as one way because nothing is known of 5 that could show a warp back.
  EXPECT_EQ(g.edges, (Edges{{1, 2, true}, {2, 3, false}, {3, 4, true}, {4, 5, false}}));
  struct Has {
    std::string where, what;
    bool has;
  };
  // A sector that is not in the graph gives empty text, which fails the searches of the first
  // list.
  auto node = [&](int n) { return g.node_attrs[n]; };
  auto edge = [&](int a, int b) { return g.edge_attrs[{a, b}]; };
  // The "\\n" is a backslash and an n, as DOT writes a line break in a label. The wide line from 1
  // to 2 shows the trade both ways, the dashes from 2 to 3 the missing way back.
  const std::vector<std::pair<std::string, std::string>> present = {
      {node(1), "label=\"1\\nBSB\""},     {node(1), "penwidth=3"},  // the center
      {node(2), "fillcolor=\"#bebada\""}, {node(3), "shape=octagon"},   {node(3), "fighters"},
      {node(4), "bust 12-22-2026"},       {node(4), "color=red"},       {node(5), "label=\"5\\n?\""},
      {edge(1, 2), "penwidth=4"},         {edge(2, 3), "style=dashed"},
  };
  for (const auto& [attrs, want] : present)
    EXPECT_NE(attrs.find(want), std::string::npos) << attrs << " lacks " << want;
  // The edge from 3 to 4 has neither mark: its ports don't trade both ways, and its warps do lead
  // both ways.
  const std::vector<std::pair<std::string, std::string>> absent = {
      {node(2), "penwidth"}, {edge(3, 4), "penwidth"}, {edge(3, 4), "dashed"}, {node(2), "red"}};
  for (const auto& [attrs, unwanted] : absent) EXPECT_EQ(attrs.find(unwanted), std::string::npos) << attrs;

  Course c = FindCourse(chart, 1, 4);
  Graph course = ReadDot(DotOf(chart, CourseMap(chart, c, "ALPHA")));
  // The course's map holds the sectors it passes and not their other neighbours, so 5 is left out.
  // 3 to 4 still shows both ways, although the course takes it in one direction.
  EXPECT_EQ(course.nodes, (std::set<int>{1, 2, 3, 4}));
  EXPECT_EQ(course.edges, (Edges{{1, 2, true}, {2, 3, false}, {3, 4, true}}));
}

class ZaxinfoMapFiles : public ::testing::Test {
 protected:
  // A file that can't be opened reads as empty text, so a comparison with its contents fails
  // without a check of its own.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  dorvane::testing::TempDir tmp_;
  const fs::path dir_ = tmp_.path();
};

TEST_F(ZaxinfoMapFiles, DotDrawsTheGraphAsWritten) {
  // Stops the test here with a message that names what is needed; the later checks can't hold
  // without dot.
  ASSERT_NE(FindOnPath("dot"), "") << "Graphviz (the graphviz package) is needed";
  const SectorChart chart = SmallChart();
  MapGraph map = NeighbourhoodMap(chart, 1, 9, "ALPHA");
  // MapBase takes the ending off the sector file and adds the name of the map: ALPHA.ZAX and "1-9"
  // give ALPHA-1-9, to which DrawMap adds .svg and .png.
  MapFiles files = DrawMap(chart, map, MapBase((dir_ / "ALPHA.ZAX").string(), "1-9"));
  ASSERT_EQ(files.error, "");
  EXPECT_EQ(files.svg, (dir_ / "ALPHA-1-9.svg").string());
  // The eight bytes every PNG file begins with.
  EXPECT_EQ(Read(files.png).substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Graphviz names every node and edge it drew in the SVG's titles.
  std::string svg = Read(files.svg);
  std::set<std::string> titles;
  for (size_t at = svg.find("<title>"); at != std::string::npos; at = svg.find("<title>", at + 1)) {
    // Steps over "<title>", which is 7 characters long.
    const size_t from = at + 7;
    titles.insert(svg.substr(from, svg.find("</title>", from) - from));
  }
  // "&#45;&gt;" is how the SVG writes "->". The name "sectors" is the graph's own title, and the
  // two-way warps appear once, from the lower sector.
  EXPECT_EQ(titles, (std::set<std::string>{"sectors", "1", "2", "3", "4", "5", "1&#45;&gt;2", "2&#45;&gt;3",
                                           "3&#45;&gt;4", "4&#45;&gt;5"}));
  EXPECT_EQ(MapReport(files, false), "Map drawn: " + files.svg + " and " + files.png + ".");
}

TEST_F(ZaxinfoMapFiles, WithoutGraphvizOneMessageAndTheGraphKept) {
  const char* path = std::getenv("PATH");
  // Copied at once, because setenv may overwrite the text that getenv points to.
  const std::string saved = path ? path : "";
  ::setenv("PATH", dir_.c_str(), 1);  // a directory without dot
  const SectorChart chart = SmallChart();
  MapFiles files = DrawMap(chart, NeighbourhoodMap(chart, 1, 1, "ALPHA"), (dir_ / "ALPHA-1-1").string());
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(MapReport(files, false),
            "Graphviz is not installed (no dot on PATH): install the graphviz package to draw maps. The map's graph "
            "is in " +
                (dir_ / "ALPHA-1-1.dot").string() + ".");
  // Without dot the graph must still be whole: depth 1 round sector 1 gives 1 and 2.
  EXPECT_EQ(ReadDot(Read(dir_ / "ALPHA-1-1.dot")).nodes, (std::set<int>{1, 2}));
  EXPECT_FALSE(fs::exists(dir_ / "ALPHA-1-1.svg"));
}

// xdg-open where there is a display, nothing where there is none; a viewer
// standing in for the desktop's tells what it was given.
TEST_F(ZaxinfoMapFiles, OpenedOnADesktopOnly) {
  fs::create_directories(dir_ / "bin");
  const fs::path opened = dir_ / "opened";
  {
    // The block closes the script before it is run. An open stream could still hold back its text,
    // and Linux refuses to execute a file that is open for writing.
    std::ofstream viewer(dir_ / "bin" / "xdg-open");
    // The script writes to a .part file and renames it when complete, so the waiting test never
    // finds the file there but half written.
    viewer << "#!/bin/sh\necho \"$1\" > " << opened.string() << ".part && mv " << opened.string() << ".part "
           << opened.string() << "\n";
  }
  // A file made by a stream has no right of execution, and without it the script could not be
  // started from PATH.
  fs::permissions(dir_ / "bin" / "xdg-open", fs::perms::owner_all);
  struct Saved {
    const char* name;
    // Without a value when the variable was not set. That differs from an empty one and is put
    // back by removing the variable.
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  // PATH comes first because the new PATH is built from saved[0]. It keeps the old directories
  // behind bin, as the script needs mv.
  for (const char* name : {"PATH", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
  }
  ::setenv("PATH", ((dir_ / "bin").string() + ":" + saved[0].value.value_or("/usr/bin:/bin")).c_str(), 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const bool without_display = OpenOnDesktop("/maps/ALPHA-1-2.svg");
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  const bool with_display = OpenOnDesktop("/maps/ALPHA-1-2.svg");
  // Puts the environment back before the results are checked, so the tests that follow in this
  // process find it as it was.
  for (const Saved& s : saved)
    if (s.value)
      ::setenv(s.name, s.value->c_str(), 1);
    else
      ::unsetenv(s.name);
  EXPECT_FALSE(without_display);
  EXPECT_TRUE(with_display);
  // The viewer runs on by itself; its file appears when it is done.
  for (int i = 0; i < 3000 && !fs::exists(opened); ++i) ::usleep(10 * 1000);
  // The wait ends after 3000 rounds of 10 ms, about 30 seconds; if the file has not come by then,
  // Read gives empty text and this fails. The newline is the one echo adds.
  EXPECT_EQ(Read(opened), "/maps/ALPHA-1-2.svg\n");
}

}  // namespace
}  // namespace dorvane::testing
