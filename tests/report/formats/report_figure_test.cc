// The figures: tick choice, colours, the texts they carry and where, and
// the files as the renderers of SVG, PNG and PDF read them.
#include "report/formats/curves_figure.h"
#include "report/formats/space_time_figure.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/program_run.h"

namespace corrsum::report {
namespace {

using corrsum::testing::TempDir;

TEST(ReportFigure, NiceTicks) {
  struct Case {
    double lo, hi;
    int target;
    std::vector<double> values;
    int decimals;
  };
  const Case cases[] = {
      {-5.6, 0.4, 6, {-5, -4, -3, -2, -1, 0}, 0},
      {0.0, 1.8, 6, {0.0, 0.5, 1.0, 1.5}, 1},
      {-0.37, 0.02, 8, {-0.35, -0.30, -0.25, -0.20, -0.15, -0.10, -0.05, 0.0}, 2},
      {-9.3, -0.2, 8, {-8, -6, -4, -2}, 0},
      {0.0, 2.0, 4, {0.0, 0.5, 1.0, 1.5, 2.0}, 1},
      {120.0, 980.0, 5, {200, 400, 600, 800}, 0},
  };
  for (const Case& c : cases) {
    const AxisTicks t = niceTicks(c.lo, c.hi, c.target);
    ASSERT_EQ(t.values.size(), c.values.size()) << c.lo << " " << c.hi;
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(t.values[i], c.values[i], 1e-12);
    EXPECT_EQ(t.decimals, c.decimals) << c.lo << " " << c.hi;
  }
  EXPECT_TRUE(niceTicks(1.0, 1.0, 6).values.empty());
}

PlotInput twoCurves(std::optional<double> converged = 1.2) {
  PlotInput input;
  input.title = "h<1>.tms: N = 300, T = 1";
  input.convergedValue = converged;
  for (const int m : {2, 3}) {
    PlotCurve c;
    c.ndim = m;
    for (int i = 0; i < 300; ++i) {
      const double x = -5.0 + 0.02 * i;
      c.points.push_back({x, std::min(0.0, 1.2 * (x - 0.5))});
      c.slopes.push_back(i < 5 || i > 294 ? std::nan("") : (x < 0.5 ? 1.2 : 0.0));
    }
    c.slopes[100] = std::nan("");  // a gap inside the slopes
    DimensionEstimate e;
    e.dimension = 1.2;
    e.uncertainty = 0.01;
    e.lnRLow = c.points[50].lnR;
    e.lnRHigh = c.points[200].lnR;
    e.points = 151;
    c.estimate = e;
    input.curves.push_back(c);
    // Two surrogates: slopes m + 1 and m + 2 where the data's are defined.
    for (int s = 1; s <= 2; ++s) {
      PlotSlopes slopes{m, c.points, c.slopes};
      for (double& v : slopes.slopes) v = std::isfinite(v) ? m + s : v;
      input.surrogateSlopes.push_back(slopes);
    }
  }
  return input;
}

// The figure drawn; a failure of cairo fails the test with its message.
RenderedFigure drawn(const Outcome<RenderedFigure>& figure) {
  EXPECT_TRUE(figure) << (figure ? std::string() : figure.why());
  return *figure;
}

const PlacedText* findText(const RenderedFigure& f, const std::string& text) {
  for (const PlacedText& t : f.texts) {
    if (t.text == text) return &t;
  }
  return nullptr;
}

// Every text lies wholly on the page.
void expectTextsInside(const RenderedFigure& f) {
  ASSERT_FALSE(f.texts.empty());
  for (const PlacedText& t : f.texts) {
    EXPECT_GE(t.x, 0.0) << t.text;
    EXPECT_LE(t.x + t.width, f.width) << t.text;
    EXPECT_GE(t.y, 0.0) << t.text;
    EXPECT_LE(t.y + t.height, f.height) << t.text;
  }
}

TEST(ReportFigure, FormatFromTheExtension) {
  const struct {
    const char* path;
    std::optional<FigureFormat> format;
  } cases[] = {{"f.svg", FigureFormat::kSvg},   {"run/F.SVG", FigureFormat::kSvg}, {"a.b.png", FigureFormat::kPng},
               {"x.Pdf", FigureFormat::kPdf},   {"f.eps", std::nullopt},         {"svg", std::nullopt},
               {"dir.png/f", std::nullopt},     {"f.svg.txt", std::nullopt},     {"", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(figureFormatOf(c.path), c.format) << c.path;
}

TEST(ReportFigure, CarriesTitlePanelsBandsRegionsAndLegendsAllOnThePage) {
  const RenderedFigure f = drawn(renderPlot(twoCurves(), FigureFormat::kSvg));
  EXPECT_EQ(f.width, 900.0);
  for (const char* text : {"h<1>.tms: N = 300, T = 1", "ln r", "ln C(r)", "local slope", "NDIM 2", "NDIM 3",
                           "IAAFT surrogates, NDIM 2 to 3", "converged D = 1.200", "-5", "0", "1.200 +- 0.010"}) {
    EXPECT_NE(findText(f, text), nullptr) << text;
  }
  expectTextsInside(f);
  // The SVG names its title in text, escaped, and is the same for the
  // same input.
  EXPECT_EQ(f.bytes.rfind("<?xml", 0), 0u);
  EXPECT_NE(f.bytes.find("<title>h&lt;1&gt;.tms: N = 300, T = 1</title>"), std::string::npos);
  EXPECT_EQ(f.bytes.substr(f.bytes.size() - 7), "</svg>\n");
  // Nothing that one renderer draws and another drops: no clipping, no
  // translucency, no glyphs by reference, nothing fetched or run.
  for (const char* risky : {"clip-path", "clipPath", "opacity:0", "<use", "<script", "<image", "nan", "inf"}) {
    EXPECT_EQ(f.bytes.find(risky), std::string::npos) << risky;
  }
  EXPECT_EQ(renderPlot(twoCurves(), FigureFormat::kSvg)->bytes, f.bytes);
}

TEST(ReportFigure, RegionLabelsAtTheRightEdgeStayWhole) {
  // A region reaching the top of ln r, with the longest label there is:
  // it moves left of its bar rather than off the page.
  PlotInput input = twoCurves();
  for (PlotCurve& c : input.curves) {
    c.estimate->lnRLow = c.points[150].lnR;
    c.estimate->lnRHigh = c.points.back().lnR;
    c.estimate->drifting = true;
    c.estimate->changingBelow = true;
  }
  const RenderedFigure f = drawn(renderPlot(input, FigureFormat::kSvg));
  const PlacedText* label = findText(f, "1.200 +- 0.010 (drifting) (changing below)");
  ASSERT_NE(label, nullptr);
  expectTextsInside(f);
  // A region over the whole axis leaves no room either side: the label
  // still ends on the page.
  for (PlotCurve& c : input.curves) c.estimate->lnRLow = c.points.front().lnR;
  expectTextsInside(drawn(renderPlot(input, FigureFormat::kSvg)));
}

TEST(ReportFigure, OptionalMarksAreDrawnWhenGiven) {
  PlotInput input = twoCurves();
  input.noiseLnR = -4.25;
  input.commonRange = LnRRange{-4.0, -1.0};
  input.theilerWindow = 12;
  input.conclusion = std::string(40, 'x') + " " + std::string(200, 'y') +
                     " low-dimensional: the words of a long conclusion are wrapped to the width of the page so "
                     "that none of them is cut at its edge, however long the sentence grows in the end";
  const RenderedFigure f = drawn(renderPlot(input, FigureFormat::kSvg));
  for (const char* text : {"noise scale, ln r = -4.25", "range common to all dimensions", "Theiler window W = 12"}) {
    EXPECT_NE(findText(f, text), nullptr) << text;
  }
  int conclusionLines = 0;
  for (const PlacedText& t : f.texts) conclusionLines += t.text.find("low-dimensional") != std::string::npos ||
                                                         t.text.find("however long") != std::string::npos;
  EXPECT_GE(conclusionLines, 1);
  expectTextsInside(f);
  // The page grows by the lines above the panels.
  EXPECT_GT(f.height, renderPlot(twoCurves(), FigureFormat::kSvg)->height + 3 * 18.0 - 1.0);
}
TEST(ReportFigure, TwelveDimensionsGetTwelveColoursInOrder) {
  std::vector<std::string> colours;
  for (std::size_t i = 0; i < 12; ++i) colours.push_back(colourOf(i, 12));
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(colours[i].size(), 7u);
    for (std::size_t j = i + 1; j < 12; ++j) {
      // Apart by a visible step in some channel.
      const auto channel = [](const std::string& c, int k) { return std::stoi(c.substr(1 + 2 * k, 2), nullptr, 16); };
      int largest = 0;
      for (int k = 0; k < 3; ++k) largest = std::max(largest, std::abs(channel(colours[i], k) - channel(colours[j], k)));
      EXPECT_GT(largest, 24) << colours[i] << " " << colours[j];
    }
  }
  // The first is blue, the last red: the order reads as a progression.
  EXPECT_GT(std::stoi(colours.front().substr(5, 2), nullptr, 16), std::stoi(colours.front().substr(1, 2), nullptr, 16));
  EXPECT_GT(std::stoi(colours.back().substr(1, 2), nullptr, 16), std::stoi(colours.back().substr(5, 2), nullptr, 16));
}

TEST(ReportFigure, WithoutConvergenceOrPointsTheFigureIsStillWhole) {
  const RenderedFigure noConvergence = drawn(renderPlot(twoCurves(std::nullopt), FigureFormat::kSvg));
  for (const PlacedText& t : noConvergence.texts) EXPECT_EQ(t.text.find("converged"), std::string::npos);

  PlotInput empty;
  empty.title = "s\xff\x01<.tms";  // a file name that is neither UTF-8 nor fit for XML
  empty.curves.resize(1);
  empty.curves[0].ndim = 4;
  const RenderedFigure blank = drawn(renderPlot(empty, FigureFormat::kSvg));
  EXPECT_NE(findText(blank, "NDIM 4"), nullptr);
  EXPECT_NE(findText(blank, "no scaling region"), nullptr);
  EXPECT_EQ(blank.bytes.find("nan"), std::string::npos);
  EXPECT_NE(blank.bytes.find("<title>s??&lt;.tms</title>"), std::string::npos);
  expectTextsInside(blank);
}

// An image read through cairo, for its pixels.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  bool read(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return false;
    }
    cairo_surface_flush(s);
    width = cairo_image_surface_get_width(s);
    height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint32_t v = 0;
        std::memcpy(&v, data + y * stride + 4 * x, 4);
        rgb.push_back(v & 0xffffff);
      }
    }
    cairo_surface_destroy(s);
    return true;
  }
  // Pixels of the colour "#rrggbb" in rows y0 to y1, antialiased or not:
  // the colour mixed with the white page at a share of at least `least`,
  // the same share in every channel (within 0.15).
  int near(const std::string& colour, int y0, int y1, double least = 0.4) const {
    const int c[3] = {std::stoi(colour.substr(1, 2), nullptr, 16), std::stoi(colour.substr(3, 2), nullptr, 16),
                      std::stoi(colour.substr(5, 2), nullptr, 16)};
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t v = rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)];
        const int p[3] = {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
                          static_cast<int>(v & 0xff)};
        double lo = 2.0, hi = -1.0;
        bool match = true;
        for (int k = 0; k < 3; ++k) {
          if (255 - c[k] < 40) {
            match = match && std::abs(p[k] - c[k]) <= 30;  // a channel near white stays near white
            continue;
          }
          const double share = static_cast<double>(255 - p[k]) / (255 - c[k]);
          lo = std::min(lo, share);
          hi = std::max(hi, share);
        }
        n += match && lo >= least && hi <= 1.1 && hi - lo <= 0.15;
      }
    }
    return n;
  }
};

bool onPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The curves and the band show up in the figure's pixels: the first
// dimension's colour along its curve in the upper panel (not just its
// legend key), the second's in the lower, and the band's grey.
void expectCurvesDrawn(const Pixels& p, const RenderedFigure& f, const std::string& where) {
  ASSERT_EQ(p.width, static_cast<int>(f.width)) << where;
  ASSERT_EQ(p.height, static_cast<int>(f.height)) << where;
  const int upper = static_cast<int>(findText(f, "Correlation integral C(r)")->y);
  const int lower = static_cast<int>(findText(f, "Local slopes d ln C / d ln r")->y);
  const int strip = static_cast<int>(findText(f, "Scaling regions (bar: ln r range; label: D)")->y);
  // The legend's key is 28 units long; a curve across the panel many times that.
  EXPECT_GT(p.near(colourOf(0, 2), upper, lower), 400) << where;
  EXPECT_GT(p.near(colourOf(1, 2), lower, strip), 400) << where;
  // The band is filled: its full grey, which the paler grid lines are not.
  EXPECT_GT(p.near("#cccccc", lower, strip, 0.9), 2000) << where;
}

// Two curves apart from each other and from the converged line, so that
// each can be seen.
PlotInput twoVisibleCurves() {
  PlotInput input = twoCurves();
  for (CurvePoint& p : input.curves[1].points) p.lnC -= 1.0;
  for (double& s : input.curves[1].slopes) s = std::isfinite(s) ? s + 0.4 : s;
  return input;
}

TEST(ReportFigure, RenderersOfSvgAndPngShowTheCurves) {
  TempDir dir;
  const RenderedFigure png = drawn(renderPlot(twoVisibleCurves(), FigureFormat::kPng));
  dir.write("f.png", png.bytes);
  Pixels own;
  ASSERT_TRUE(own.read((dir / "f.png").string()));
  expectCurvesDrawn(own, png, "PNG");

  const RenderedFigure svg = drawn(renderPlot(twoVisibleCurves(), FigureFormat::kSvg));
  dir.write("f.svg", svg.bytes);
  const std::string in = (dir / "f.svg").string();
  int renderers = 0;
  for (const auto& [program, command] :
       {std::pair<std::string, std::string>{"rsvg-convert", "rsvg-convert -o '" + (dir / "r.png").string() + "' '" + in + "'"},
        std::pair<std::string, std::string>{"convert", "convert 'MSVG:" + in + "' '" + (dir / "m.png").string() + "'"}}) {
    if (!onPath(program)) continue;
    ++renderers;
    ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
    Pixels p;
    ASSERT_TRUE(p.read((dir / (program == "convert" ? "m.png" : "r.png")).string())) << program;
    expectCurvesDrawn(p, svg, program);
  }
  if (renderers < 2) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or convert (imagemagick) is not installed";
}

TEST(ReportFigure, PdfIsOnePageOfTheFiguresSize) {
  const RenderedFigure pdf = drawn(renderPlot(twoCurves(), FigureFormat::kPdf));
  EXPECT_EQ(pdf.bytes.rfind("%PDF-1.", 0), 0u);
  EXPECT_NE(pdf.bytes.find("%%EOF", pdf.bytes.size() - 8), std::string::npos);
  const std::string box = "/MediaBox [ 0 0 900 " + std::to_string(static_cast<int>(pdf.height)) + " ]";
  EXPECT_NE(pdf.bytes.find(box), std::string::npos) << box;
  EXPECT_NE(pdf.bytes.find("/Count 1"), std::string::npos);
  EXPECT_EQ(renderPlot(twoCurves(), FigureFormat::kPdf)->bytes, pdf.bytes);  // no date or other run state
}

TEST(ReportFigure, SpaceTimePlotCarriesContoursAndTheTheilerWindow) {
  SpaceTimePlotInput input;
  input.title = "s.tms, NDIM 3: space-time separation";
  for (int dt = 1; dt <= 100; ++dt) input.separation.separations.push_back(dt);
  for (double p : kSpaceTimePercents) {
    std::vector<double> d;
    for (int dt = 1; dt <= 100; ++dt) d.push_back(p / 50.0 * (1.0 + 0.5 * std::sin(dt / 8.0)));
    input.separation.distances.push_back(d);
  }
  input.theilerWindow = 25;
  const RenderedFigure f = drawn(renderSpaceTimePlot(input, FigureFormat::kPng));
  for (const char* text : {"1 % of pairs", "5 % of pairs", "10 % of pairs", "50 % of pairs", "W = 25",
                           "time separation dt (samples)", "distance r"}) {
    EXPECT_NE(findText(f, text), nullptr) << text;
  }
  expectTextsInside(f);
  TempDir dir;
  dir.write("s.png", f.bytes);
  Pixels p;
  ASSERT_TRUE(p.read((dir / "s.png").string()));
  EXPECT_EQ(p.width, 900);
  EXPECT_GT(p.near(colourOf(0, 4), 0, p.height), 400);  // the 1 % contour, not only its key
}
}  // namespace
}  // namespace corrsum::report
