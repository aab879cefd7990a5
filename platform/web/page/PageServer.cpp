/*
 * Serves one page over a socket: each frame brings a PageUpdate, and PageServer keeps its page,
 * style sheets, picture sizes and view layout, then answers with a LaidOutPage. take only marks
 * what changed, so layOut rebuilds the engine's document only when the page or a style sheet
 * changed, and lays it out again only when that, a picture size or the layout changed. build reads
 * the form controls once into Fields, whose elements, fields and numbers share one index; collect
 * fills in their frames, fonts and colours after each layout, along with links, anchors, pictures
 * and lines. A process CPU timer bounds the work of each update.
 */
#include "platform/web/page/PageServer.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <new>

#include "platform/web/PageAddress.h"
#include "platform/web/PageDescription.h"
#include "platform/web/PageDocument.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageSource.h"
#include "platform/web/PageWire.h"

namespace platform {

namespace {

// Lowers ASCII letters through unsigned char, so bytes above 127 never reach tolower as negative
// values; used to compare type attributes without regard to case.
std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Walks up the ancestors to the nearest form, and gives null for a control outside any form.
const litehtml::element* formOf(const litehtml::element& e) {
  for (auto p = e.parent(); p; p = p->parent())
    if (PageDocument::tagName(*p) == "form") return p.get();
  return nullptr;
}

// Every kind not listed counts as a text field, so "email", "password" and types the code does not
// know are all edited as text.
bool isTextField(const std::string& kind) {
  return kind != "hidden" && kind != "checkbox" && kind != "submit" && kind != "reset" &&
         kind != "button" && kind != "select" && kind != "textarea";
}

// What a link reads: its text, else its pictures' alt or name.
std::string linkText(const litehtml::element& a) {
  std::string text = PageDocument::textOf(a);
  if (!text.empty()) return text;
  for (const auto& img : PageDocument::descendants(a, "img")) {
    std::string alt = PageDocument::attribute(*img, "alt");
    if (alt.empty()) alt = pictureName(PageDocument::attribute(*img, "src"));
    // Alts are joined with single spaces: two pictures with alts "a" and "b" read "a b".
    if (!alt.empty()) text += (text.empty() ? "" : " ") + alt;
  }
  return text;
}

// Where a tap reaches a link: its box and the boxes of all it holds, those of one line made one.
std::vector<Rect> hitBoxes(const litehtml::element& a) {
  // Collects boxes in a walk that skips the whole subtree of any element shown as none, so hidden
  // children add no tap area.
  std::vector<Rect> boxes;
  PageDocument::walk(
      a,
      [&](const litehtml::element& e) {
        if (e.get_display() == litehtml::display_none) return false;
        const Rect box = PageDocument::borderBox(e);
        if (!box.isEmpty()) boxes.push_back(box);
        return true;
      },
      [](const litehtml::element&) {});
  // Sorted by top, then bottom, then left, so boxes of the same line lie side by side and in order
  // for the merge below.
  std::sort(boxes.begin(), boxes.end(), [](const Rect& x, const Rect& y) {
    return x.minY() != y.minY()   ? x.minY() < y.minY()
           : x.maxY() != y.maxY() ? x.maxY() < y.maxY()
                                  : x.minX() < y.minX();
  });
  std::vector<Rect> merged;
  for (const auto& b : boxes) {
    // Two boxes merge only with the same top and bottom and when they touch or overlap: 0..20 and
    // 15..35 on one line become 0..35, while a gap between them keeps them apart.
    if (!merged.empty() && merged.back().minY() == b.minY() && merged.back().maxY() == b.maxY() &&
        b.minX() <= merged.back().maxX()) {
      Rect& m = merged.back();
      m = Rect(m.x(), m.y(), std::max(m.maxX(), b.maxX()) - m.x(), m.height());
      continue;
    }
    merged.push_back(b);
  }
  return merged;
}

Color textColorOf(litehtml::element& e) {
  // Inherited colour, black when nothing sets one; the engine's 0 to 255 alpha becomes the 0 to 1
  // that Color takes.
  auto c = e.get_color("color", true, litehtml::web_color(0, 0, 0));
  return Color::rgb(c.red, c.green, c.blue, c.alpha / 255.0);
}

// One frame holding the Failed tag, a reason byte and the text; gives whether the whole frame went
// out.
bool sendFailure(int fd, PageFailure why, const std::string& detail) {
  WireWriter out;
  out.u8(static_cast<std::uint8_t>(PageMessage::Failed));
  out.u8(static_cast<std::uint8_t>(why));
  out.text(detail);
  return sendWhole(fd, out.frame());
}

// The timer of the CPU time an update may take, made once.
struct CpuTimer {
  timer_t timer{};
  bool made = false;
};

// Made on first use and kept: it counts this process's CPU time and raises SIGXCPU when it runs
// out. If timer_create fails, made stays false and allowCpu does nothing.
CpuTimer& cpuTimer() {
  static CpuTimer timer = [] {
    CpuTimer t;
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGXCPU;
    t.made = ::timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &t.timer) == 0;
    return t;
  }();
  return timer;
}

// The CPU time this update may take: past it the process ends with SIGXCPU, as past its
// limit for all its life.
void allowCpu(double seconds) {
  const auto& [timer, made] = cpuTimer();
  if (!made) return;
  // One-shot, since it_interval stays zero: 2.5 seconds gives 2 s and 500000000 ns, and 0 seconds
  // disarms the timer.
  itimerspec budget{};
  budget.it_value.tv_sec = static_cast<time_t>(seconds);
  budget.it_value.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  ::timer_settime(timer, 0, &budget, nullptr);
}

}  // namespace

// Entry i of elements and fields describe the same control, numbers maps a control back to i, and
// a field's form is an index into forms.
struct PageServer::Fields {
  std::vector<litehtml::element::ptr> elements;
  std::vector<LaidOutPage::Field> fields;
  std::vector<const litehtml::element*> forms;
  std::map<const litehtml::element*, std::uint32_t> numbers;
};

PageServer::PageServer() : fields_(std::make_unique<Fields>()) {}
PageServer::~PageServer() = default;

LaidOutPage PageServer::apply(const PageUpdate& update) {
  take(update);
  return layOut();
}

// Only records what the update brings and which work it calls for; layOut does the work.
void PageServer::take(const PageUpdate& update) {
  if (update.page) {
    html_ = update.page->html;
    url_ = update.page->url;
    rebuild_ = true;
  }
  for (const auto& sheet : update.styleSheets) {
    // The sheet's raw size counts toward weight and so toward the CPU budget; a sheet with no text
    // is still stored, as empty.
    if (sheet.text) styleSheetBytes_ += sheet.text->size();
    resources_.storeStyleSheet(sheet.url,
                               sheet.text ? PageSource::boundedStyleSheet(*sheet.text) : "");
    rebuild_ = true;
  }
  for (const auto& picture : update.pictures) {
    resources_.storePictureSize(picture.url, picture.size);
    relayout_ = true;
  }
  if (update.layout) {
    // A layout equal to the current one leaves relayout_ as it was.
    relayout_ = relayout_ || !(*update.layout == layout_);
    layout_ = *update.layout;
  }
}

LaidOutPage PageServer::layOut() {
  if (rebuild_ || !document_) build();
  // width_ is 0 only before the first layout, so a new server always lays out once.
  if (rebuild_ || relayout_ || width_ == 0) layout();
  rebuild_ = relayout_ = false;
  return collect();
}

void PageServer::build() {
  PageContainer::Hooks hooks;
  // These hooks gather the URLs the engine asks for while building; collect reports the ones still
  // unknown.
  hooks.wantsPicture = [this](const std::string& url) { wantedPictures_.insert(url); };
  hooks.wantsStyleSheet = [this](const std::string& url) { wantedStyleSheets_.insert(url); };
  // Frees the old document before the new one is made, so the two are never held at once.
  document_.reset();
  document_ = std::make_unique<PageDocument>(html_, url_, resources_, std::move(hooks));
  // The form controls as the app shows them: a text area's text goes into its field, and a
  // submit input shows its value.
  *fields_ = Fields();
  for (const auto& element : document_->formControls()) {
    LaidOutPage::Field f;
    const std::string tag = PageDocument::tagName(*element);
    // An input with no type becomes "text". A button's kind is "reset" or "button" only when it
    // says so, and "submit" otherwise.
    f.kind = tag == "input" ? lowered(PageDocument::attribute(*element, "type")) : tag;
    if (tag == "input" && f.kind.empty()) f.kind = "text";
    if (tag == "button") {
      f.kind = lowered(PageDocument::attribute(*element, "type"));
      if (f.kind != "reset" && f.kind != "button") f.kind = "submit";
      f.buttonText = PageDocument::textOf(*element);
    }
    f.name = PageDocument::attribute(*element, "name");
    f.value = PageDocument::attribute(*element, "value");
    f.placeholder = PageDocument::attribute(*element, "placeholder");
    if (tag == "textarea") {
      f.value = PageDocument::textOf(*element);
      // The field shows the text; the page keeps only its box.
      while (element->get_children_count() > 0) element->removeChild(element->get_child(0));
    }
    if (tag == "select") {
      for (const auto& option : PageDocument::descendants(*element, "option")) {
        std::string text = PageDocument::textOf(*option);
        std::string value = PageDocument::hasAttribute(*option, "value")
                                ? PageDocument::attribute(*option, "value")
                                : text;
        // When several options are selected, the last one counts.
        if (PageDocument::hasAttribute(*option, "selected"))
          f.selected = static_cast<int>(f.options.size());
        f.options.push_back({text, value});
      }
    }
    if (f.kind == "checkbox") f.checked = PageDocument::hasAttribute(*element, "checked");
    if (tag == "input" && (f.kind == "submit" || f.kind == "reset" || f.kind == "button")) {
      // A submit or reset input with no value gets a fixed label. The value is added to the page
      // as text, so the engine gives the button a box that fits it.
      if (f.value.empty() && f.kind != "button") f.value = f.kind == "reset" ? "重置" : "提交";
      document_->appendText(*element, f.value);
      f.buttonText = f.value;
    }
    // The label a player reads for it: its <label>, else its title.
    const std::string id = PageDocument::attribute(*element, "id");
    // The label is the text of a <label> whose for matches the id (the last such label wins).
    // Failing that, it is an enclosing <label>, and failing that, the title.
    if (!id.empty())
      for (const auto& label : document_->select("label"))
        if (PageDocument::attribute(*label, "for") == id) f.label = PageDocument::textOf(*label);
    for (auto p = element->parent(); f.label.empty() && p; p = p->parent())
      if (PageDocument::tagName(*p) == "label") f.label = PageDocument::textOf(*p);
    if (f.label.empty()) f.label = PageDocument::attribute(*element, "title");
    f.disabled = PageDocument::hasAttribute(*element, "disabled");
    // Each form is listed once, in the order its first control appears; collect reports forms in
    // that same order, so f.form indexes page.forms.
    if (const auto* form = formOf(*element)) {
      auto at = std::find(fields_->forms.begin(), fields_->forms.end(), form);
      if (at == fields_->forms.end()) at = fields_->forms.insert(fields_->forms.end(), form);
      f.form = static_cast<int>(at - fields_->forms.begin());
    }
    // Taken before the push, so the number equals the field's index.
    fields_->numbers[element.get()] = static_cast<std::uint32_t>(fields_->fields.size());
    fields_->elements.push_back(element);
    fields_->fields.push_back(std::move(f));
  }
}

void PageServer::layout() {
  // Rounded to whole pixels, with a width of at least 1.
  const int width = std::max(1, static_cast<int>(std::lround(layout_.width)));
  const int height = static_cast<int>(std::lround(layout_.height));
  document_->layout(width, height);
  scale_ = 1;
  width_ = contentWidth_ = width;
  if (!layout_.scalesToFit) return;
  const double shown = std::ceil(document_->shownWidth());
  // A page that asks for the device's width keeps scale 1, and contentWidth covers whatever is
  // wider.
  if (document_->wantsDeviceWidth()) {
    // Laid out at the view's width: what is wider scrolls sideways.
    contentWidth_ = std::max<double>(width, shown);
    return;
  }
  if (shown <= width) return;
  // As wide as the page wants, then scaled down to the view's width; never smaller than the
  // least scale, so never laid out wider than shows at it.
  const double minimum = std::clamp(layout_.minimumScale, 0.01, 1.0);
  // View 360, page 980, least scale 0.25: 360/0.25 = 1440, so wide = 980 and scale = 360/980 ≈
  // 0.367. A page 2000 wide gives wide = 1440 and scale 0.25. The height is divided by the scale
  // so the view stays filled.
  const int wide = static_cast<int>(std::min(shown, std::ceil(width / minimum)));
  scale_ = std::max(double(width) / wide, minimum);
  document_->layout(wide, static_cast<int>(std::lround(height / scale_)));
  width_ = wide;
  contentWidth_ = std::max<double>(wide, std::ceil(document_->shownWidth()));
}

LaidOutPage PageServer::collect() {
  LaidOutPage page;
  page.drawing = document_->record();
  page.width = width_;
  page.contentWidth = contentWidth_;
  page.height = document_->height();
  page.scale = scale_;
  page.title = document_->title();
  page.baseURL = document_->baseURL();
  page.text = document_->text();
  if (auto refresh = document_->refresh())
    page.refresh = LaidOutPage::Refresh{refresh->delay, refresh->url};
  for (const auto& link : document_->links())
    page.links.push_back({link.url, linkText(*link.element), PageDocument::borderBox(*link.element),
                          hitBoxes(*link.element)});
  for (const auto& e : document_->select("[id]"))
    page.ids.emplace_back(PageDocument::attribute(*e, "id"), PageDocument::borderBox(*e).y());
  for (const auto& e : document_->select("a[name]"))
    page.names.emplace_back(PageDocument::attribute(*e, "name"), PageDocument::borderBox(*e).y());
  for (const auto* form : fields_->forms)
    page.forms.push_back(
        {PageDocument::attribute(*form, "action"), PageDocument::attribute(*form, "method")});
  // The fields built once are copied here and given fresh geometry on every layout.
  page.fields = fields_->fields;
  for (std::size_t i = 0; i < page.fields.size(); ++i) {
    auto& f = page.fields[i];
    auto& e = *fields_->elements[i];
    // Text fields, text areas and selects are inset by border and padding on each side, because
    // their text is drawn within that area; buttons and checkboxes keep the whole border box.
    Rect box = PageDocument::borderBox(e);
    // A field writes inside the page's padding, a button takes taps on its whole box.
    if (isTextField(f.kind) || f.kind == "textarea" || f.kind == "select")
      box = box.inset({static_cast<double>(e.border_top() + e.padding_top()),
                       static_cast<double>(e.border_left() + e.padding_left()),
                       static_cast<double>(e.border_bottom() + e.padding_bottom()),
                       static_cast<double>(e.border_right() + e.padding_right())});
    f.frame = box;
    // Counts as not shown when hidden or when its box is empty.
    f.shown = PageDocument::isShown(e) && !box.isEmpty();
    // The font size is at least 1.
    f.fontSize = std::max(1, e.get_font_size());
    f.color = textColorOf(e);
  }
  for (const auto& img : document_->select("img"))
    if (PageDocument::isShown(*img))
      page.pictures.push_back(
          {pictureName(PageDocument::attribute(*img, "src")), PageDocument::borderBox(*img)});
  // Lets the described lines refer to form fields by number; an element that is not a field gets
  // the largest uint32.
  page.lines = describePage(*document_, [this](const litehtml::element& e) {
    auto it = fields_->numbers.find(&e);
    return it == fields_->numbers.end() ? std::uint32_t(-1) : it->second;
  });
  // Reports only URLs with no stored answer yet, then forgets them all, so a later answer repeats
  // a request only if a new build asks for it again.
  for (const auto& url : wantedPictures_)
    if (!resources_.pictureSize(url)) page.wantedPictures.push_back(url);
  for (const auto& url : wantedStyleSheets_)
    if (!resources_.styleSheet(url)) page.wantedStyleSheets.push_back(url);
  wantedPictures_.clear();
  wantedStyleSheets_.clear();
  page.keepToCaps();
  return page;
}

// Only calls cpuTimer, which makes the static timer now; later calls reuse it without calling
// timer_create again.
void PageServer::prepare() { cpuTimer(); }

int PageServer::serve(int fd) {
  PageServer server;
  for (;;) {
    char header[4];
    // Each frame is a 4-byte length followed by the body. A read that fails, such as when the app
    // closes the socket, ends serving with 0.
    if (!readWhole(fd, header, sizeof header)) return 0;
    const std::uint32_t length = frameLength(header);
    // Checked before the body is allocated, so an oversized length never causes an allocation.
    if (length > PageLimits::kMaxUpdateBytes) {
      sendFailure(fd, PageFailure::TooLarge, "update too large");
      return 1;
    }
    std::string body(length, '\0');
    if (!readWhole(fd, body.data(), length)) return 0;
    WireReader in(body);
    PageUpdate update;
    // The first byte must be the Update tag; anything else, or an update that does not decode,
    // ends the process with 1.
    if (static_cast<PageMessage>(in.u8()) != PageMessage::Update || !update.decode(in)) {
      sendFailure(fd, PageFailure::Other, "malformed update");
      return 1;
    }
    try {
      server.take(update);
      // The budget grows with the bytes of the page and its sheets and covers take's successor
      // layOut only; it is disarmed before encoding.
      allowCpu(PageLimits::cpuSecondsFor(server.weight()));
      const LaidOutPage page = server.layOut();
      allowCpu(0);
      WireWriter out;
      out.u8(static_cast<std::uint8_t>(PageMessage::LaidOut));
      page.encode(out);
      if (out.size() > PageLimits::kMaxAnswerBytes) {
        sendFailure(fd, PageFailure::TooLarge, "page too large to hand over");
        return 1;
      }
      // A failed send ends with 0, the same as a closed socket.
      if (!sendWhole(fd, out.frame())) return 0;
    } catch (const std::bad_alloc&) {
      // What it holds may be half made: it says why and ends.
      sendFailure(fd, PageFailure::Memory, "out of memory");
      // Ends with its own exit code after the failure is sent, since the server's state may be
      // only partly built.
      return PageLimits::kOutOfMemoryExit;
    }
  }
}

}  // namespace platform
