#pragma once
// Maps of a sector's neighbourhood or of a course, laid out by Graphviz's
// dot: ports coloured by class, fighters and busts marked, one-way warps
// dashed, pair-port routes thick.
#include <vector>

#include "sectors/sector_courses.h"

namespace dorvane {

struct MapGraph {
  struct Node {
    int sector = 0;
    bool center = false;  // the sector the map is drawn around, or a course's ends
  };
  struct Edge {
    int from = 0, to = 0;
    bool both_ways = false;   // drawn once, from the lower sector
    bool pair_route = false;  // the two ports trade a commodity pair
  };
  Text title;
  std::vector<Node> nodes;  // in the order a breadth-first search meets them
  std::vector<Edge> edges;
};

// Every sector within `depth` known warps of `center`, and every warp
// between two of them that the file knows.
MapGraph NeighbourhoodMap(const SectorChart& chart, int center, int depth, const Text& board);
// The course's sectors and the warps it takes.
MapGraph CourseMap(const SectorChart& chart, const Course& course, const Text& board);

// The graph in Graphviz's DOT language.
Text DotOf(const SectorChart& chart, const MapGraph& map);

struct MapFiles {
  Text dot, svg, png;  // dot empty when it could not be written
  Text error;          // "" when both pictures were drawn
};
// Writes base.dot and runs dot for base.svg and base.png.
MapFiles DrawMap(const SectorChart& chart, const MapGraph& map, const Text& base);

// Opens the picture with the desktop's viewer (xdg-open) where there is a
// display; false when there is none or no viewer.
bool OpenOnDesktop(const Text& path);

// The files' names and what became of them, for the screen and for scripts.
Text MapReport(const MapFiles& files, bool opened);

// Where the maps of the sector file at path go: beside it, named after it
// and what they show ("ALPHA-12-3", "ALPHA-1-TO-8").
Text MapBase(const Text& path, const Text& what);
// The board's name: the file's name without its extension.
Text BoardOf(const Text& path);

}  // namespace dorvane
