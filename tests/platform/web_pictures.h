#pragma once

// Pictures for the web views' pages, and the replies that serve them.

#include <string>
#include <utility>

#include "platform/graphics/BitmapContext.h"
#include "sim/HttpServer.h"

namespace webtest {

// A picture of one colour, as PNG bytes.
inline std::string solidPng(double width, double height, const platform::Color& color) {
  platform::BitmapContext context({width, height}, 1, true);
  context.fillRect(platform::Rect(0, 0, width, height), color);
  return context.makeImage()->pngData();
}

// The reply that serves `png` as a picture.
inline sim::HttpReply pngReply(std::string png) {
  sim::HttpReply r = sim::HttpReply::text(std::move(png));
  r.contentType = "image/png";
  return r;
}

}  // namespace webtest
