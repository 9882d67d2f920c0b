// The figures' page layout and colours, in page units (1/72 inch for SVG
// and PDF, one pixel for PNG), named once so that both figures and all
// their panels line up alike.
#pragma once

namespace corrsum::report::layout {

/// The page: its width, and the panels' left and right edges (room on the
/// left for the y tick labels and the axis title).
inline constexpr double kWidth = 900.0;
inline constexpr double kLeft = 80.0;
inline constexpr double kRight = 870.0;
/// No text comes closer to the page's edge.
inline constexpr double kMargin = 6.0;

/// Type: labels, panel headings and the title.
inline constexpr const char* kFont = "DejaVu Sans";
inline constexpr double kFontSize = 13.0;
inline constexpr double kHeadingSize = 15.0;
inline constexpr double kTitleSize = 17.0;

/// The title's baseline, the first line under it, and the step from one
/// line of text (under the title, or in a legend) to the next.
inline constexpr double kTitleBaseline = 28.0;
inline constexpr double kFirstHeadLine = 50.0;
inline constexpr double kLineStep = 18.0;

/// The first panel's top when no line stands under the title.
inline constexpr double kPanelsTop = 80.0;
/// The main panels' height and the room below one for its ticks, its axis
/// title and the next panel's heading.
inline constexpr double kPanelHeight = 350.0;
inline constexpr double kPanelGap = 100.0;
/// The delay's and Cao's panels: their height, the room above one for its
/// heading, and the room below the page's last panel for ticks and axis
/// title.
inline constexpr double kSmallPanelHeight = 220.0;
inline constexpr double kSmallPanelGap = 40.0;
inline constexpr double kPanelFoot = 60.0;
/// A panel heading's baseline above its panel; the slopes' heading sits
/// higher, clear of the upper panel's axis title.
inline constexpr double kHeadingRaise = 14.0;
inline constexpr double kSlopesHeadingRaise = 20.0;

/// The regions' strip: below the slopes' panel by kPanelFoot, one row per
/// dimension, its heading's baseline above it, and the room under it.
inline constexpr double kStripRow = 16.0;
inline constexpr double kStripHeadingRaise = 10.0;
inline constexpr double kStripFoot = 30.0;

/// Axes: the tick marks, their labels' baseline below the panel (and gap
/// left of it), the x axis title's baseline below the panel, and the
/// upward y axis title's centre from the page's left edge.
inline constexpr double kTickLength = 5.0;
inline constexpr double kTickLabelDrop = 19.0;
inline constexpr double kTickLabelGap = 8.0;
inline constexpr double kAxisTitleDrop = 38.0;
inline constexpr double kAxisTitleX = 22.0;

/// Legends: inside a panel's upper-left corner by these, or at kRight less
/// kRightLegendInset; each entry a sample line of kLegendLine with its text
/// kLegendTextGap after the line's start. A label's baseline lies kTextDrop
/// below the line or tick it names, which centres it there.
inline constexpr double kLegendInset = 14.0;
inline constexpr double kLegendFirstRow = 20.0;
inline constexpr double kRightLegendInset = 200.0;
inline constexpr double kLegendLine = 28.0;
inline constexpr double kLegendTextGap = 36.0;
inline constexpr double kTextDrop = 4.0;

/// The space-time plot's panel: taller than the main panels by this, as it
/// is the page's only one.
inline constexpr double kSpaceTimeExtraHeight = 100.0;
/// Its legend's white card: the card's and the entries' left edges before
/// kRight, the card's width, its top below the panel's and its padding.
inline constexpr double kCardInset = 160.0;
inline constexpr double kCardEntryInset = 150.0;
inline constexpr double kCardWidth = 150.0;
inline constexpr double kCardTop = 8.0;
inline constexpr double kCardPadding = 6.0;

/// A colour as cairo takes it, each channel 0 .. 1.
struct Rgb {
  double r = 0.0, g = 0.0, b = 0.0;
};

inline constexpr Rgb kWhite{1.0, 1.0, 1.0};
inline constexpr Rgb kBlack{0.0, 0.0, 0.0};
inline constexpr Rgb kGrid{0xdd / 255.0, 0xdd / 255.0, 0xdd / 255.0};
inline constexpr Rgb kBand{0xcc / 255.0, 0xcc / 255.0, 0xcc / 255.0};
inline constexpr Rgb kCommon{0xee / 255.0, 0xf4 / 255.0, 0xe6 / 255.0};
inline constexpr Rgb kMuted{0x77 / 255.0, 0x77 / 255.0, 0x77 / 255.0};

/// Dashed lines: 6 on, 4 off.
inline constexpr double kDash[2] = {6.0, 4.0};

}  // namespace corrsum::report::layout
