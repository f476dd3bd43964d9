#include "cli/chart.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/reading.h"
#include "cli/texts.h"

namespace cli {

namespace {

// The page and its plot area, in millimetres.
constexpr double page_width = 297;
constexpr double page_height = 210;
constexpr double plot_left = 30;
constexpr double plot_top = 30;
constexpr double plot_width = 205;
constexpr double plot_bottom = 180;
constexpr double deviation_height = 34;  // the panel of a calibration's differences
constexpr double panel_gap = 6;
constexpr double legend_left = plot_left + plot_width + 8;

// The curves' colours in order, told apart also when printed in grey (dark and light alternate).
constexpr std::array<std::string_view, 7> curve_colours = {
    "#1f4e9c",  // dark blue
    "#e0702a",  // orange
    "#2a8a3e",  // green
    "#b8282e",  // red
    "#7b4fa8",  // purple
    "#8c6d31",  // brown
    "#1a9aa8",  // teal
};
constexpr std::string_view mark_colour = "#000000";
constexpr std::string_view deviation_colour = "#b8282e";

// `text` with the characters that XML gives a meaning escaped.
std::string xml_text(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// A place on the page in hundredths of a millimetre, which is finer than any printer draws.
std::string mm(double value) {
  const long hundredths = std::lround(value * 100);
  const long whole = std::labs(hundredths) / 100;
  const long fraction = std::labs(hundredths) % 100;
  std::string text = hundredths < 0 ? "-" : "";
  text += std::to_string(whole);
  if (fraction != 0) {
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text;
}

// An exact decimal units x 10^exponent, as text without trailing zeros: (25, -1) -> "2.5",
// (-3, 2) -> "-300", (10, -1) -> "1".
std::string decimal_text(std::int64_t units, int exponent) {
  const bool negative = units < 0;
  std::string digits = std::to_string(negative ? -units : units);
  if (exponent >= 0) {
    if (digits != "0") digits.append(static_cast<std::size_t>(exponent), '0');
  } else {
    const auto places = static_cast<std::size_t>(-exponent);
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    digits.insert(digits.size() - places, 1, '.');
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  return (negative && digits != "0" ? "-" : "") + digits;
}

// An axis: from lowest x step to highest x step, step = mantissa x 10^exponent.
struct Axis {
  std::int64_t lowest = 0;    // in steps
  std::int64_t highest = 1;   // likewise, above lowest
  std::int64_t mantissa = 1;  // 1, 2 or 5
  int exponent = 0;

  double step() const { return static_cast<double>(mantissa) * std::pow(10.0, exponent); }
  double from() const { return static_cast<double>(lowest) * step(); }
  double span() const { return static_cast<double>(highest - lowest) * step(); }
  std::string text(std::int64_t steps) const { return decimal_text(steps * mantissa, exponent); }
  std::string span_text() const { return text(highest - lowest); }
  // Where `value` lies along the axis, 0 at its start and 1 at its end.
  double share(double value) const { return (value - from()) / span(); }
};

// The axis over [min(0, low), high] in at most ten steps of 1, 2 or 5 times a power of ten.
Axis axis_over(double low, double high) {
  low = std::min(0.0, low);
  if (high <= low) high = low + 1;
  Axis axis;
  for (int exponent = -12; exponent <= 12; ++exponent) {
    for (const std::int64_t mantissa : {1, 2, 5}) {
      axis.mantissa = mantissa;
      axis.exponent = exponent;
      axis.lowest = static_cast<std::int64_t>(std::floor(low / axis.step()));
      axis.highest = static_cast<std::int64_t>(std::ceil(high / axis.step()));
      if (axis.highest - axis.lowest <= 10) return axis;
    }
  }
  return axis;
}

// A plot area on the page with its y axis; the x axis is the chart's.
struct Panel {
  double top;     // in millimetres
  double height;  // likewise
  Axis y;
  std::string y_name;  // the y axis's name, along its side
};

class Drawing {
 public:
  Drawing(const Chart& chart, const Axis& x, std::vector<Panel> panels)
      : chart_(chart), x_(x), panels_(std::move(panels)) {}

  std::string document() {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + mm(page_width) +
            "mm\" height=\"" + mm(page_height) + "mm\" viewBox=\"0 0 " + mm(page_width) + " " +
            mm(page_height) + "\" font-family=\"sans-serif\" font-size=\"3.5\">\n";
    out_ += "<title>" + xml_text(chart_.title) + "</title>\n";
    out_ += "<rect width=\"" + mm(page_width) + "\" height=\"" + mm(page_height) +
            "\" fill=\"#ffffff\"/>\n";
    headings();
    for (std::size_t i = 0; i < panels_.size(); ++i) grid(panels_[i], i + 1 == panels_.size());
    curves(panels_.front());
    marks(panels_.front());
    if (panels_.size() > 1) deviations(panels_[1]);
    legend();
    out_ += "</svg>\n";
    return out_;
  }

 private:
  double page_x(double value) const { return plot_left + x_.share(value) * plot_width; }
  static double page_y(const Panel& panel, double value) {
    return panel.top + panel.height - panel.y.share(value) * panel.height;
  }
  std::string place(const Panel& panel, const ChartPoint& point) const {
    return mm(page_x(point.x)) + "," + mm(page_y(panel, point.y));
  }

  void text(double x, double y, std::string_view content, std::string_view attributes = {}) {
    out_ += "<text x=\"" + mm(x) + "\" y=\"" + mm(y) + "\"";
    if (!attributes.empty()) out_ += " " + std::string(attributes);
    out_ += ">" + xml_text(content) + "</text>\n";
  }

  // A label beside a point, to its right, or to its left where it would leave the plot area.
  void label(double x, double y, std::string_view content, std::string_view colour) {
    constexpr double character_width = 1.8;  // of the labels' 3 mm letters, generously
    const double width = character_width * static_cast<double>(content.size());
    const bool left = x + 1.5 + width > plot_left + plot_width;
    // A white edge around the letters keeps them legible where a curve runs through them.
    text(left ? x - 1.5 : x + 1.5, y, content,
         "fill=\"" + std::string(colour) +
             "\" stroke=\"#ffffff\" stroke-width=\"0.8\" paint-order=\"stroke\"" +
             (left ? " text-anchor=\"end\"" : ""));
  }

  void headings() {
    text(plot_left, 14, chart_.title, "font-size=\"6\" font-weight=\"bold\"");
    double y = 20;
    for (const std::string& line : chart_.subtitle) {
      text(plot_left, y, line);
      y += 5;
    }
  }

  // The panel's grid, frame and ticks; the x axis's ticks and name below the last panel.
  void grid(const Panel& panel, bool last) {
    const double bottom = panel.top + panel.height;
    out_ += "<g class=\"axes\" stroke=\"#c8c8c8\" stroke-width=\"0.2\">\n";
    for (std::int64_t i = x_.lowest; i <= x_.highest; ++i) {
      const double at = page_x(static_cast<double>(i) * x_.step());
      out_ += "<line x1=\"" + mm(at) + "\" y1=\"" + mm(panel.top) + "\" x2=\"" + mm(at) +
              "\" y2=\"" + mm(bottom) + "\"/>\n";
    }
    for (std::int64_t i = panel.y.lowest; i <= panel.y.highest; ++i) {
      const double at = page_y(panel, static_cast<double>(i) * panel.y.step());
      out_ += "<line x1=\"" + mm(plot_left) + "\" y1=\"" + mm(at) + "\" x2=\"" +
              mm(plot_left + plot_width) + "\" y2=\"" + mm(at) + "\"" +
              (i == 0 ? " stroke=\"#808080\"" : "") + "/>\n";
    }
    out_ += "</g>\n";
    out_ += "<rect x=\"" + mm(plot_left) + "\" y=\"" + mm(panel.top) + "\" width=\"" +
            mm(plot_width) + "\" height=\"" + mm(panel.height) +
            "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"0.3\"/>\n";
    out_ += "<g class=\"ticks\">\n";
    for (std::int64_t i = panel.y.lowest; i <= panel.y.highest; ++i) {
      text(plot_left - 2, page_y(panel, static_cast<double>(i) * panel.y.step()) + 1.2,
           panel.y.text(i), "text-anchor=\"end\"");
    }
    if (last) {
      for (std::int64_t i = x_.lowest; i <= x_.highest; ++i) {
        text(page_x(static_cast<double>(i) * x_.step()), bottom + 5, x_.text(i),
             "text-anchor=\"middle\"");
      }
    }
    out_ += "</g>\n";
    if (last) {
      text(plot_left + plot_width / 2, bottom + 13, chart_.x_axis,
           "text-anchor=\"middle\" font-size=\"4.2\"");
    }
    const double middle = panel.top + panel.height / 2;
    text(12, middle, panel.y_name,
         "text-anchor=\"middle\" font-size=\"4.2\" transform=\"rotate(-90 " + mm(12) + " " +
             mm(middle) + ")\"");
  }

  // The group of a panel's figures: the axes' ranges and the area, from which every place
  // follows: x = left + (figure - from) / (to - from) x width.
  void open_plot(const Panel& panel, std::string_view kind) {
    out_ += "<g class=\"" + std::string(kind) + "\" data-x=\"" + x_.text(x_.lowest) + " " +
            x_.text(x_.highest) + "\" data-y=\"" + panel.y.text(panel.y.lowest) + " " +
            panel.y.text(panel.y.highest) + "\" data-area=\"" + mm(plot_left) + " " +
            mm(panel.top) + " " + mm(plot_width) + " " + mm(panel.height) +
            "\" fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
  }

  void curves(const Panel& panel) {
    open_plot(panel, "plot");
    for (std::size_t i = 0; i < chart_.curves.size(); ++i) {
      const ChartCurve& curve = chart_.curves[i];
      const std::string colour(curve_colours[i % curve_colours.size()]);
      std::string figures;
      std::string places;
      for (std::size_t p = 0; p < curve.points.size(); ++p) {
        if (p > 0) {
          figures += ' ';
          places += ' ';
        }
        figures += curve.points[p].x_text + "," + curve.points[p].y_text;
        places += place(panel, curve.points[p]);
      }
      out_ += "<polyline class=\"curve\" data-name=\"" + xml_text(curve.name) +
              "\" data-points=\"" + figures + "\" points=\"" + places + "\" stroke=\"" + colour +
              "\" stroke-width=\"0.5\"/>\n";
      if (curve.ends && !curve.points.empty()) {
        dot(panel, "end", curve.points.back(), colour, 0.9);
      }
    }
    out_ += "</g>\n";
    // The names at the tapes' ends.
    for (std::size_t i = 0; i < chart_.curves.size(); ++i) {
      const ChartCurve& curve = chart_.curves[i];
      if (!curve.ends || curve.points.empty()) continue;
      const ChartPoint& end = curve.points.back();
      label(page_x(end.x), page_y(panel, end.y) - 1.5, curve.end_name,
            curve_colours[i % curve_colours.size()]);
    }
  }

  // The measured points, each with a line to the model's figure at its reading.
  void marks(const Panel& panel) {
    if (chart_.marks.empty()) return;
    open_plot(panel, "marks");
    for (const ChartMark& mark : chart_.marks) {
      out_ += "<line class=\"deviation\" data-measured=\"" + mark.measured.x_text + "," +
              mark.measured.y_text + "\" data-model=\"" + mark.model.x_text + "," +
              mark.model.y_text + "\" x1=\"" + mm(page_x(mark.measured.x)) + "\" y1=\"" +
              mm(page_y(panel, mark.measured.y)) + "\" x2=\"" + mm(page_x(mark.model.x)) +
              "\" y2=\"" + mm(page_y(panel, mark.model.y)) + "\" stroke=\"" +
              std::string(deviation_colour) + "\" stroke-width=\"0.5\"/>\n";
      dot(panel, "measured", mark.measured, std::string(mark_colour), 1.1);
    }
    out_ += "</g>\n";
  }

  // The differences at their own scale: a bar from zero per point, labelled as the text shows it.
  void deviations(const Panel& panel) {
    open_plot(panel, "deviations");
    for (const ChartMark& mark : chart_.marks) {
      const ChartPoint zero = chart_point(mark.measured.x_text, "0");
      const ChartPoint tip = chart_point(mark.measured.x_text, mark.residual_text);
      out_ += "<line class=\"residual\" data-at=\"" + tip.x_text + "," + tip.y_text + "\" x1=\"" +
              mm(page_x(zero.x)) + "\" y1=\"" + mm(page_y(panel, 0)) + "\" x2=\"" +
              mm(page_x(tip.x)) + "\" y2=\"" + mm(page_y(panel, tip.y)) + "\" stroke=\"" +
              std::string(deviation_colour) + "\" stroke-width=\"1.6\" stroke-linecap=\"butt\"/>\n";
    }
    out_ += "</g>\n";
    for (const ChartMark& mark : chart_.marks) {
      const double tip = page_y(panel, chart_point(mark.measured.x_text, mark.residual_text).y);
      label(page_x(mark.measured.x) + 0.5, tip + 1, mark.label, deviation_colour);
      label(page_x(mark.measured.x) + 0.5, page_y(panels_.front(), mark.measured.y) + 1, mark.label,
            deviation_colour);
    }
  }

  void legend() {
    out_ += "<g class=\"legend\">\n";
    double y = panels_.front().top + 4;
    for (std::size_t i = 0; i < chart_.curves.size(); ++i) {
      out_ += "<line x1=\"" + mm(legend_left) + "\" y1=\"" + mm(y - 1.2) + "\" x2=\"" +
              mm(legend_left + 8) + "\" y2=\"" + mm(y - 1.2) + "\" stroke=\"" +
              std::string(curve_colours[i % curve_colours.size()]) + "\" stroke-width=\"0.8\"/>\n";
      text(legend_left + 10, y, chart_.curves[i].name);
      y += 6;
    }
    if (!chart_.marks.empty()) {
      out_ += "<circle cx=\"" + mm(legend_left + 4) + "\" cy=\"" + mm(y - 1.2) +
              "\" r=\"1.1\" fill=\"" + std::string(mark_colour) + "\"/>\n";
      text(legend_left + 10, y, chart_.marks_name);
      y += 6;
      out_ += "<line x1=\"" + mm(legend_left + 4) + "\" y1=\"" + mm(y - 3) + "\" x2=\"" +
              mm(legend_left + 4) + "\" y2=\"" + mm(y + 0.6) + "\" stroke=\"" +
              std::string(deviation_colour) + "\" stroke-width=\"0.5\"/>\n";
      text(legend_left + 10, y, texts::residual);
    }
    out_ += "</g>\n";
  }

  void dot(const Panel& panel, std::string_view kind, const ChartPoint& at,
           const std::string& colour, double radius) {
    out_ += "<circle class=\"" + std::string(kind) + "\" data-at=\"" + at.x_text + "," + at.y_text +
            "\" cx=\"" + mm(page_x(at.x)) + "\" cy=\"" + mm(page_y(panel, at.y)) + "\" r=\"" +
            mm(radius) + "\" fill=\"" + colour + "\"/>\n";
  }

  const Chart& chart_;
  Axis x_;
  std::vector<Panel> panels_;  // the figures' panel, then the deviations' if there are marks
  std::string out_;
};

}  // namespace

ChartPoint chart_point(std::string x_text, std::string y_text) {
  const std::optional<float> x = parse_reading(x_text);
  const std::optional<float> y = parse_reading(y_text);
  assert(x && y && "a chart's figure that is no number");
  return {x.value_or(0.0f), y.value_or(0.0f), std::move(x_text), std::move(y_text)};
}

std::string svg_chart(const Chart& chart) {
  double low_x = 0, high_x = 0, low_y = 0, high_y = 0, widest_residual = 0;
  const auto take = [&](const ChartPoint& point) {
    low_x = std::min<double>(low_x, point.x);
    high_x = std::max<double>(high_x, point.x);
    low_y = std::min<double>(low_y, point.y);
    high_y = std::max<double>(high_y, point.y);
  };
  for (const ChartCurve& curve : chart.curves) {
    for (const ChartPoint& point : curve.points) take(point);
  }
  for (const ChartMark& mark : chart.marks) {
    take(mark.measured);
    take(mark.model);
    widest_residual = std::max<double>(
        widest_residual, std::fabs(chart_point(mark.measured.x_text, mark.residual_text).y));
  }
  std::vector<Panel> panels;
  const std::string y_name = chart.y_axis;
  if (chart.marks.empty()) {
    panels.push_back({plot_top, plot_bottom - plot_top, axis_over(low_y, high_y), y_name});
  } else {
    // The differences are small beside the minutes: below the figures at their own scale.
    const double split = plot_bottom - deviation_height;
    panels.push_back({plot_top, split - panel_gap - plot_top, axis_over(low_y, high_y), y_name});
    const double widest = widest_residual > 0 ? widest_residual : 1;
    panels.push_back({split, deviation_height, axis_over(-widest, widest),
                      std::string(texts::residual) + " (" + std::string(texts::minutes) + ")"});
  }
  return Drawing(chart, axis_over(low_x, high_x), std::move(panels)).document();
}

}  // namespace cli
