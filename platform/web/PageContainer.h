#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <litehtml/litehtml.h>

#include <cairo.h>
#include <pango/pango.h>

#include "platform/web/DrawingList.h"
#include "platform/web/PageSource.h"

namespace platform {

class PageResources;

// What litehtml asks of the screen, answered with Pango (fonts in the Noto CJK families, text
// measured unhinted, as the app sets it) and recorded into a drawing list (colours, borders,
// backgrounds, texts and pictures by address) rather than drawn. Style sheets and the sizes of
// pictures come from the page's resources; one that is not there yet is asked for through the
// hooks, and the page is built or laid out again when it arrives.
class PageContainer final : public litehtml::document_container {
 public:
  struct Hooks {
    std::function<void(const std::string& url)> wantsPicture;
    std::function<void(const std::string& url)> wantsStyleSheet;
  };
  // Style sheets a page may bring in, however they are linked or imported; each is read once.
  static constexpr std::size_t kMaxStyleSheets = 64;
  // Elements the engine makes of a page, those the parser adds and reopens included: as many as
  // a page may write (PageSource::kMaxElements) and room for what the parser puts around them.
  // Past them the page ends.
  static constexpr std::size_t kMaxElements = PageSource::kMaxElements + 1024;
  // Larger fonts are set at this size.
  static constexpr int kMaxFontSize = 1000;

  PageContainer(std::string pageURL, PageResources& resources, Hooks hooks);
  ~PageContainer();
  PageContainer(const PageContainer&) = delete;
  PageContainer& operator=(const PageContainer&) = delete;

  void setViewport(int width, int height);
  // Drawing goes into `list` until it is set to none.
  void recordInto(DrawingList* list);
  const std::string& title() const { return title_; }
  // The address relative addresses are taken against: the page's, or its <base href>.
  const std::string& baseURL() const { return baseURL_; }
  std::string resolve(const char* src, const char* baseurl) const;
  // Whether the parser made more elements of the page than it keeps, and whether an element is
  // one of those past the bound (empty, to be taken out of the page).
  bool endedEarly() const { return created_ > kMaxElements; }
  static bool isPastTheEnd(const litehtml::element& e);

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
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                  litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius,
                bool valid_x, bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(
      const litehtml::tchar_t* tag, const litehtml::string_map& attributes,
      const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

 private:
  // Words are looked up as the engine hands them, without a copy.
  struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view word) const {
      return std::hash<std::string_view>()(word);
    }
  };
  struct Measured {
    int width = 0;        // as the engine lays it out: whole points up
    double exact = 0;     // as Pango sets it
    double baseline = 0;  // of its layout's first line
  };
  struct Face {
    PangoFontDescription* description = nullptr;
    DrawingList::Face face;
    litehtml::font_metrics metrics;
    unsigned decoration = 0;
    // Words measured in this face: a page repeats most of its words, and the engine measures
    // each word (each CJK character) on its own.
    std::unordered_map<std::string, Measured, WordHash, std::equal_to<>> words;
    // Its number in the list being recorded.
    std::uint32_t listFace = 0;
    std::uint64_t listGeneration = 0;
  };
  PangoLayout* layoutFor(const char* text, const Face& face) const;
  const Measured& measure(const char* text, Face& face);
  // The clip drawing is inside now.
  std::uint32_t clip() const { return clips_.empty() ? 0 : clips_.back(); }
  // Whether a picture is known with pixels to draw; one not known yet is asked for.
  bool hasPicture(const std::string& url);

  std::string pageURL_, baseURL_, title_;
  PageResources& resources_;
  Hooks hooks_;
  int width_ = 320, height_ = 480;
  DrawingList* list_ = nullptr;
  std::uint64_t listGeneration_ = 0;
  std::vector<std::uint32_t> clips_;
  std::set<std::string> imported_;
  std::size_t created_ = 0;
};

}  // namespace platform
