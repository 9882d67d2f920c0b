// A figure's file made in memory: a cairo surface of the format, the page
// drawn on it, and the bytes finished so that the same figure always gives
// the same file.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "report/formats/figure.h"
#include "report/formats/figure_page.h"
#include "report/outcome.h"

namespace corrsum::report::drawing {

/// The file of a page `width` by `height` (each rounded up) in `format`:
/// `draw` draws on cairo's context (recording any text it places), then the
/// file is finished, an SVG's surface ids made the same (sameSurfaceIds).
/// The page is as `draw` leaves it, with no background of its own. Fails
/// with "cannot draw the figure: " and cairo's reason.
Outcome<RenderedFigure> drawnFile(FigureFormat format, double width, double height,
                                  const std::function<void(cairo_t*, std::vector<PlacedText>&)>& draw);

/// Runs `draw` on a white page kWidth wide and `height` high (rounded up)
/// in `format` and gives the file's bytes, with every text placed; an SVG
/// is finished by finishSvg with `title`. Fails with "cannot draw the
/// figure: " and cairo's reason.
Outcome<RenderedFigure> renderedFigure(FigureFormat format, double height, const std::string& title,
                                       const std::function<void(Page&)>& draw);

/// Every surface id of cairo's SVG as "surface0": cairo numbers them across
/// the process, so a second figure would differ. `<g id="surface7">`
/// becomes `<g id="surface0">`.
void sameSurfaceIds(std::string& bytes);

/// Finishes cairo's SVG: its surface ids made the same, and `title` (as
/// valid UTF-8, escaped for XML) as the document's <title> after the <svg>
/// tag, for a viewer's tab and for search, as the drawn letters are
/// outlines. `<svg ...><g id="surface7">` with title "a<b" becomes
/// `<svg ...>\n<title>a&lt;b</title><g id="surface0">`.
void finishSvg(std::string& bytes, const std::string& title);

}  // namespace corrsum::report::drawing
