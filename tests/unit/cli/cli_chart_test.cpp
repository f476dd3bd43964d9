// The charts' axes: ticks in steps of 1, 2 or 5 times a power of ten, from zero (or below) to
// the largest figure, their labels exact decimals; and text that XML would read as markup.
#include "cli/chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tick labels of the chart, in the order written: the y axis's, then the x axis's.
std::vector<std::string> tick_labels(const std::string& svg) {
  std::vector<std::string> labels;
  const std::string group = "<g class=\"ticks\">";
  const std::size_t start = svg.find(group) + group.size();
  const std::size_t end = svg.find("</g>", start);
  for (std::size_t at = svg.find("\">", start); at < end; at = svg.find("\">", at + 1)) {
    const std::size_t close = svg.find("</text>", at);
    if (close > end) break;
    labels.push_back(svg.substr(at + 2, close - at - 2));
  }
  return labels;
}

TEST(Chart, axes_in_round_steps) {
  struct Case {
    const char* name;
    cli::ChartPoint largest;
    cli::ChartPoint smallest;
    std::vector<std::string> labels;  // y from the bottom, then x from the left
  };
  const Case cases[] = {
      {"whole",
       cli::chart_point("1550", "241.3"),
       cli::chart_point("0", "0.0"),
       {"0", "50", "100", "150", "200", "250",  // y
        "0", "200", "400", "600", "800", "1000", "1200", "1400", "1600"}},
      {"tenths",
       cli::chart_point("20.0", "1.9"),
       cli::chart_point("-2.0", "0.0"),
       {"0", "0.2", "0.4", "0.6", "0.8", "1", "1.2", "1.4", "1.6", "1.8", "2",  // y
        "-5", "0", "5", "10", "15", "20"}},
      {"hundredths",
       cli::chart_point("0.04", "0.07"),
       cli::chart_point("0", "-0.03"),
       {"-0.04", "-0.02", "0", "0.02", "0.04", "0.06", "0.08",  // y
        "0", "0.005", "0.01", "0.015", "0.02", "0.025", "0.03", "0.035", "0.04"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cli::Chart chart;
    chart.curves.push_back({"K", {c.smallest, c.largest}, false, ""});
    EXPECT_EQ(tick_labels(cli::svg_chart(chart)), c.labels);
  }
}

TEST(Chart, text_is_escaped) {
  cli::Chart chart;
  chart.title = "Laufzeit <Band> & \"Rest\"";
  chart.curves.push_back(
      {"A&B", {cli::chart_point("0", "0"), cli::chart_point("1", "1")}, true, "Ende A&B"});
  const std::string svg = cli::svg_chart(chart);
  EXPECT_NE(svg.find("<title>Laufzeit &lt;Band&gt; &amp; &quot;Rest&quot;</title>"),
            std::string::npos);
  EXPECT_NE(svg.find("data-name=\"A&amp;B\""), std::string::npos);
  EXPECT_NE(svg.find(">Ende A&amp;B</text>"), std::string::npos);
  EXPECT_EQ(svg.find("A&B"), std::string::npos);
}

}  // namespace
