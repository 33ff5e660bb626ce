/*
 * Asks the engine to lay out the sheet and copies the result into plain JavaScript objects for the
 * canvas to draw. While placing texts the engine calls back into the page's measure, so that must
 * use the font PageSheetFont gives, or the widths will not match what is drawn. No state is kept
 * between calls.
 */
#include "Sheet.h"

#include <cstdio>

#include "kit/Sheet.h"

using emscripten::val;

namespace {

// The painter's font: the page's, at the engine's size.
constexpr const char* FontFamily = "\"Liberation Sans\", Arial, sans-serif";

std::string Css(const SheetColour& colour) {
  // Room for the hash, six hex digits and the closing zero: 255, 128, 0 becomes "#ff8000".
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.Red, colour.Green, colour.Blue);
  return text;
}

val Rect(const SheetRect& rect) {
  val r = val::object();
  r.set("left", rect.Left);
  r.set("top", rect.Top);
  r.set("width", rect.Width);
  r.set("height", rect.Height);
  return r;
}

}  // namespace

val SheetLayoutOf(const std::string& title, const val& measure) {
  // One plain sample supplies the ascent and descent for the whole sheet, bold texts included;
  // with 12 and 3, the third figure passed to the layout is 15.
  const val plain = measure(std::string("Mg"), false);
  const int ascent = plain["ascent"].as<int>(), descent = plain["descent"].as<int>();
  const SheetLayout layout = LayOutSheet(title, SheetDefaultZoom, {ascent, descent, ascent + descent,
                                                                   [&](const std::string& text, bool bold) {
                                                                     return measure(text, bold)["width"].as<int>();
                                                                   }});
  val sheet = val::object();
  sheet.set("width", layout.Width);
  sheet.set("height", layout.Height);
  sheet.set("background", Css(SheetBackground));
  sheet.set("frame", Css(SheetFrame));
  sheet.set("frameWidth", SheetFrameWidth);
  sheet.set("rangeMark", Css(SheetRangeMark));
  sheet.set("rangeFrameWidth", SheetRangeFrameWidth);
  sheet.set("swatchSize", SheetSwatchSize);
  sheet.set("swatchesPerRow", SheetSwatchesPerRow);
  val texts = val::array();
  for (const SheetText& text : layout.Texts) {
    val t = val::object();
    t.set("text", text.Text);
    t.set("left", text.Left);
    t.set("baseline", text.Baseline);
    t.set("bold", text.Bold);
    t.set("colour", Css(text.Colour));
    texts.call<void>("push", t);
  }
  sheet.set("texts", texts);
  val images = val::array();
  for (const SheetImage& image : layout.Images) {
    val i = Rect(image.Place);
    // The slot index is found by comparing offsets; an image whose offset matches no entry goes
    // out without a slot key.
    for (std::size_t s = 0; s < KitLayout.size(); ++s)
      if (KitLayout[s].Offset == image.Slot.Offset) i.set("slot", int(s));
    images.call<void>("push", i);
  }
  sheet.set("images", images);
  sheet.set("swatches", Rect(layout.Swatches));
  sheet.set("rangeFrame", Rect(layout.RangeFrame));
  return sheet;
}

val PageSheetFont() {
  val font = val::object();
  font.set("pixels", SheetFontPixels);
  font.set("family", std::string(FontFamily));
  return font;
}
