#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <litehtml/litehtml.h>

#include <cairo.h>
#include <pango/pango.h>

#include "platform/graphics/Image.h"

namespace platform {

class PageResources;

// What litehtml asks of the screen, answered with Pango (fonts in the Noto CJK families, text
// measured and drawn unhinted, as labels are) and Cairo (colours, borders, backgrounds and
// pictures). Pictures and style sheets come from the shared page resources; one that is not
// there yet is asked for through the hooks, and the page is built or laid out again when it
// arrives. Drawing goes to the cairo_t passed as litehtml's hdc.
class PageContainer final : public litehtml::document_container {
 public:
  struct Hooks {
    std::function<void(const std::string& url)> wantsPicture;
    std::function<void(const std::string& url)> wantsStyleSheet;
    std::function<void(const std::string& url)> anchorClicked;
  };

  PageContainer(std::string pageURL, PageResources& resources, Hooks hooks);
  ~PageContainer();
  PageContainer(const PageContainer&) = delete;
  PageContainer& operator=(const PageContainer&) = delete;

  void setViewport(int width, int height);
  // The part of the page being drawn (page points): what lies far outside it is drawn cut to
  // it, as Cairo's coordinates reach only some millions of device pixels.
  void setDrawnArea(const litehtml::position& area) { drawnArea_ = area; }
  const std::string& title() const { return title_; }
  // The address relative addresses are taken against: the page's, or its <base href>.
  const std::string& baseURL() const { return baseURL_; }
  std::string resolve(const char* src, const char* baseurl) const;

  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                 litehtml::font_style italic, unsigned int decoration,
                                 litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr hFont) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override;
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                  bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                      litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                    const litehtml::position& draw_pos, bool root) override;
  void set_caption(const litehtml::tchar_t* caption) override;
  void set_base_url(const litehtml::tchar_t* base_url) override;
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                  litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius,
                bool valid_x, bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(
      const litehtml::tchar_t*, const litehtml::string_map&,
      const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

 private:
  struct Face {
    PangoFontDescription* description = nullptr;
    litehtml::font_metrics metrics;
    unsigned decoration = 0;
    // Widths of the words measured in this face: a page repeats most of its words, and the
    // engine measures each word (each CJK character) on its own.
    std::unordered_map<std::string, int> widths;
  };
  struct Clip {
    litehtml::position box;
    litehtml::border_radiuses radius;
  };
  PangoLayout* layoutFor(const char* text, const Face& face) const;
  // A box cut to the drawn area with a margin (boxes far larger than the screen).
  litehtml::position bounded(const litehtml::position& box) const;
  // The picture at an address, asked for again when the cache let it go.
  ImagePtr pictureToDraw(const std::string& url);
  // Clips to a box with its rounded corners; one far larger than the screen is cut to the
  // drawn area, square.
  void clipTo(cairo_t* cr, const litehtml::position& box,
              const litehtml::border_radiuses& radius) const;
  // Saves the context and applies the clips in force; the caller restores it.
  void beginDrawing(cairo_t* cr) const;

  std::string pageURL_, baseURL_, title_;
  PageResources& resources_;
  Hooks hooks_;
  PangoContext* context_ = nullptr;
  int width_ = 320, height_ = 480;
  std::vector<Clip> clips_;
  litehtml::position drawnArea_;
};

}  // namespace platform
