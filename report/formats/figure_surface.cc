/*
 * Turns a drawing function into the bytes of an SVG, PDF or PNG file held in memory. drawnFile
 * creates the cairo surface for the format with output sent to a string, runs the caller's
 * drawing, and checks cairo's status after drawing and after finishing the surface. renderedFigure
 * wraps it with a Page on a white background and, for SVG, inserts a title. sameSurfaceIds
 * renumbers cairo's surface ids, and the PDF creation date is left empty, so that a repeated run
 * gives the same bytes.
 */
#include "report/formats/figure_surface.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cctype>
#include <cmath>
#include <memory>

namespace corrsum::report::drawing {
namespace {

using namespace layout;

// Text as XML character data.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') out += '?';  // not allowed in XML
    else out += c;
  }
  return out;
}

Failed figureError(cairo_status_t status) {
  return Failed{std::string("cannot draw the figure: ") + cairo_status_to_string(status)};
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  // The closure is the std::string the surface was created with; appending cannot fail, so success
  // is always reported.
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void sameSurfaceIds(std::string& bytes) {
  for (std::size_t at = bytes.find("id=\"surface"); at != std::string::npos; at = bytes.find("id=\"surface", at + 1)) {
    // 11 is the length of `id="surface`, so `digits` is where the number begins; `id="surface12"`
    // becomes `id="surface0"`.
    const std::size_t digits = at + 11;
    std::size_t stop = digits;
    while (stop < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[stop]))) ++stop;
    bytes.replace(digits, stop - digits, "0");
  }
}

void finishSvg(std::string& bytes, const std::string& title) {
  sameSurfaceIds(bytes);
  const std::size_t open = bytes.find("<svg");
  const std::size_t end = open == std::string::npos ? open : bytes.find('>', open);
  // Without an <svg tag, or a '>' closing it, no title is inserted.
  if (end != std::string::npos) bytes.insert(end + 1, "\n<title>" + escaped(validUtf8(title)) + "</title>");
}

Outcome<RenderedFigure> drawnFile(FigureFormat format, double width, double height,
                                  const std::function<void(cairo_t*, std::vector<PlacedText>&)>& draw) {
  RenderedFigure figure;
  // Rounded up to whole units, so the surface is never smaller than asked; 400.2 gives 401.
  figure.width = std::ceil(width);
  figure.height = std::ceil(height);
  cairo_surface_t* surface = nullptr;
  switch (format) {
    case FigureFormat::kSvg:
      surface = cairo_svg_surface_create_for_stream(appendBytes, &figure.bytes, figure.width, figure.height);
      if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        // Version and unit are only set on a surface that was created without error.
        cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
        // Pixels, as the PNG: every viewer then shows the SVG at the PNG's size.
        cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
      }
      break;
    case FigureFormat::kPdf:
      surface = cairo_pdf_surface_create_for_stream(appendBytes, &figure.bytes, figure.width, figure.height);
      // No creation date: the same figure gives the same bytes.
      if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
      }
      break;
    case FigureFormat::kPng:
      // RGB24 has no alpha channel, so the PNG is opaque.
      surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(figure.width),
                                           static_cast<int>(figure.height));
      break;
  }
  // Owns the surface from here on, so it is destroyed on every return, including the error ones.
  const std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> owned(surface, cairo_surface_destroy);
  if (const cairo_status_t s = cairo_surface_status(surface); s != CAIRO_STATUS_SUCCESS) return figureError(s);
  cairo_t* cr = cairo_create(surface);
  draw(cr, figure.texts);
  // The context's status is read before it is destroyed, because any drawing error is lost with
  // it.
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS && format == FigureFormat::kPng) {
    // The PNG is written while the surface is still unfinished; SVG and PDF bytes reach the string
    // only as the surface finishes.
    status = cairo_surface_write_to_png_stream(surface, appendBytes, &figure.bytes);
  }
  cairo_surface_finish(surface);
  // Finishing can itself fail, for instance while writing the stream, so the surface's status is
  // checked afterward.
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) return figureError(status);
  if (format == FigureFormat::kSvg) sameSurfaceIds(figure.bytes);
  return figure;
}

Outcome<RenderedFigure> renderedFigure(FigureFormat format, double height, const std::string& title,
                                       const std::function<void(Page&)>& draw) {
  Outcome<RenderedFigure> figure =
      drawnFile(format, kWidth, height, [&](cairo_t* cr, std::vector<PlacedText>& texts) {
        Page page(cr, texts);
        // The white background fills the whole rounded-up page before `draw` runs, so nothing
        // drawn is covered by it.
        page.rect(0, 0, kWidth, std::ceil(height), kWhite, true);
        draw(page);
      });
  // The title is added only to an SVG that rendered successfully.
  if (figure && format == FigureFormat::kSvg) finishSvg(figure->bytes, title);
  return figure;
}

}  // namespace corrsum::report::drawing
