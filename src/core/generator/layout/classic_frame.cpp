#include "generator/layout/classic_frame.h"

#include <string>

#include "generator/classic_assets.h"
#include "generator/clock_texts.h"
#include "generator/page_writer.h"
#include "generator/run/subdirectory_plan.h"
#include "options/page_options.h"
#include "options/page_texts.h"
#include "ports/clock.h"

namespace mp3tohtml {

namespace {

constexpr std::string_view kTableStart = "<TABLE BORDER=10% PADDING=0%>";

// A script file, one page line for each of its lines.
void writeScript(PageWriter& page, std::string_view open, std::string_view script, std::string_view close) {
  page.line(open);
  while (!script.empty()) {
    const std::size_t end = script.find('\n');
    page.line(script.substr(0, end));
    script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
  }
  page.line(close);
}

// Six hex digits without "#": browsers take it all the same.
std::string_view linkColourLine(LinkColour colour) {
  switch (colour) {
    case LinkColour::red: return "a:link    { color: FF4444; }";
    case LinkColour::blue: return "a:link    { color: 4444FF; }";
    case LinkColour::black: break;
  }
  return "a:link    { color: 000000; }";
}

// Blue hover is blue and red hover is red, as the captions promise.
std::string_view hoverLine(HoverColour colour) {
  switch (colour) {
    case HoverColour::blue: return "a.three:hover {background: #6666ff}";
    case HoverColour::red: return "a.three:hover {background: #ff6666}";
    case HoverColour::green: break;
  }
  return "a.three:hover {background: #66ff66}";
}

std::string keyRow(TableKeyColour key) {
  // "&H" notation, kept: browsers still read the digits as the colour.
  const std::string cell = key == TableKeyColour::blue ? "<TD BGCOLOR=\"&H0000FF\">" : "<TD BGCOLOR=\"&H00FF00\">";
  return "<TR>" + cell + "Number</TD>" + cell + "Song</TD>" + cell + "Size in bytes</TD></TR>";
}

}  // namespace

void writeClassicOpening(PageWriter& page, const PageOptions& options, const PageTexts& texts,
                         std::optional<std::string_view> playAll) {
  page.line(texts.title.empty() ? std::string("<HTML>") : "<HTML><HEAD><TITLE>" + texts.title + "</TITLE>");

  // Percent-escapes of UTF-8 bytes are read right whatever the page's charset, but the names
  // shown are not: a page that says nothing is read in the browser's locale.
  if (options.advanced.utf8) {
    page.line(R"(<meta charset="utf-8">)");
  } else if (options.advanced.standardLinks) {
    page.line(R"(<meta charset="windows-1252">)");
  }

  const bool fadeOut = options.javascript && options.fadeOut;
  const bool fadeIn = options.javascript && options.fadeIn;
  std::string body = "<BODY";
  if (fadeOut) body += " onUnload=\"fade(255, 255, 255, 0, 0, 0, 64)\"";
  if (fadeIn) body += " onLoad=\"fade(0, 0, 0, 255, 255, 255, 64)\"";
  page.line(body + ">");

  // The pop-up box "topdeck", empty and hidden until a row's pointer fills it.
  if (options.javascript && options.id3Popup) {
    writeScript(page,
                R"(<div ID="topdeck" STYLE="position:absolute; visibility:hide;"></div><script LANGUAGE="JavaScript">)",
                kClassicPopupScript, "</script><P>");
  }
  if (fadeIn || fadeOut) writeScript(page, R"(<SCRIPT LANGUAGE="JavaScript">)", kClassicFadeScript, "</SCRIPT>");

  if (options.css) {
    page.line(R"(<style type="text/css">)");
    page.line(linkColourLine(options.linkColour));
    page.line("a.three:visited {color: #0000ff}");
    page.line(hoverLine(options.hoverColour));
    page.line("</style>");
  }

  // The heading and the table's start share a line; "Play all" goes on lines of its own, so that it
  // stays outside the table.
  const std::string heading = texts.head.empty() ? "" : "<H1><CENTER>" + texts.head + "</CENTER></H1><P>";
  if (playAll) {
    if (!heading.empty()) page.line(heading);
    page.line("<P><A HREF=\"" + std::string(*playAll) + "\">Play all</A></P>");
    page.line(kTableStart);
  } else {
    page.line(heading + std::string(kTableStart));
  }

  if (options.marquee && options.marqueePosition == MarqueePosition::top) {
    page.line("<P><CENTER><MARQUEE>" + options.marqueeText + "</MARQUEE></CENTER><P>");
  }
  page.line(keyRow(options.tableKeyColour));
}

void writeClassicClosing(PageWriter& page, const PageOptions& options, const PageTexts& texts, Clock& clock,
                         bool recognised) {
  page.line(texts.foot.empty() ? std::string("</TABLE>")
                               : "</TABLE><P><CENTER>" + texts.foot + "</CENTER></BODY></HTML>");
  // Not centred, unlike the top one.
  if (options.marquee && options.marqueePosition == MarqueePosition::bottom) {
    page.line("<P><MARQUEE>" + options.marqueeText + "</MARQUEE><P>");
  }
  if (options.creationTime) {
    const DateTime when = clock.now();
    page.timeLine("<P><CENTER><TT>Page Created on " + formatDate(when) + " at " + formatTime(when) +
                  "</TT></CENTER><P>");
  }
  // Also after a footer that closed them already.
  page.line("</BODY></HTML>");
  if (recognised) page.line(kRecognitionComment);
}

}  // namespace mp3tohtml
