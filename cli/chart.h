// Charts of the command line's answers: one self-contained SVG document, A4 landscape (297 x 210
// mm), that any browser opens and prints, drawn here without a graphics library.
//
// Every element is placed in millimetres of the page (to a hundredth) and carries the figures it
// was placed from exactly as the CSV writes them, so that a reader of the document (and its
// tests) finds the CSV's figures in it; the plot's group names the axes' ranges and its area:
//
//   <g class="plot" data-x="0 1600" data-y="0 250" data-area="30 30 205 150">
//   <polyline class="curve" data-name="L-125" data-points="0,0.0 50,8.1 ..." points="30,180 ..."/>
//   <line class="deviation" data-measured="600,69" data-model="600,70.010124" .../>
//
// The axes run from zero (or below, for negative figures) to the largest figure, in steps of 1, 2
// or 5 times a power of ten, at most ten of them; their texts are exact decimals.
#pragma once

#include <string>
#include <vector>

namespace cli {

// A point of a chart: its figures as the CSV writes them, and their values, by which it is
// placed: the place is that of the figure shown (16.6), not of the figure before it was rounded.
struct ChartPoint {
  float x = 0;         // the value of x_text
  float y = 0;         // the value of y_text
  std::string x_text;  // a decimal with a point, as SVG reads it
  std::string y_text;  // likewise
};

// The point of two figures, each read by the program's own number input.
ChartPoint chart_point(std::string x_text, std::string y_text);

// A curve, such as one cassette's minutes run against the counter reading.
struct ChartCurve {
  std::string name;                // in the legend, and at its end
  std::vector<ChartPoint> points;  // in order
  bool ends = false;               // the last point is the end of the tape: marked and named
  std::string end_name;            // what the end is named ("Ende L-125")
};

// A measured point and where the model puts it: a dot, and a line to the model's figure labelled
// with the difference; and below the figures, where the differences have a scale of their own
// (the y axis over plus and minus the largest), a bar from zero per point.
struct ChartMark {
  ChartPoint measured;
  ChartPoint model;
  std::string residual_text;  // the difference as the CSV writes it (a data attribute)
  std::string label;          // the difference as the text shows it: "+1.0 min"
};

struct Chart {
  std::string title;                  // the first line on the page
  std::vector<std::string> subtitle;  // lines below it
  std::string x_axis;                 // the axes' names
  std::string y_axis;
  std::vector<ChartCurve> curves;
  std::string marks_name;  // the legend's name for the marks ("gemessen")
  std::vector<ChartMark> marks;
};

// The chart as an SVG document in UTF-8.
std::string svg_chart(const Chart& chart);

}  // namespace cli
