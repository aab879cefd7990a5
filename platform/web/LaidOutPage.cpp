/*
 * Serializes a laid-out page to the wire format and reads it back, trims a page to its size caps,
 * and turns its lines and links into readable text and tap targets. encode and decode walk the
 * fields in one fixed order, with each list written as a u32 count followed by its items, so any
 * change to one must be mirrored in the other. decode checks indices, counts and ranges as it
 * reads, and it resets the page to empty on any failure. keepToCaps trims on the sending side to
 * the same caps that decode enforces. describe and linkAt work on the decoded lines and links, in
 * page points.
 */
#include "platform/web/LaidOutPage.h"

#include <algorithm>
#include <cmath>

#include "platform/web/PageWire.h"

namespace platform {

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A rect list is its u32 count, then each rect in order; decodeRects reads the same shape back.
void encodeRects(WireWriter& out, const std::vector<Rect>& rects) {
  out.u32(static_cast<std::uint32_t>(rects.size()));
  for (const auto& r : rects) out.rect(r);
}

// `left` is an allowance shared across calls: each list's size is taken out of it, so all the
// lists read through one allowance together stay within its starting value.
std::vector<Rect> decodeRects(WireReader& in, std::size_t& left) {
  std::vector<Rect> rects(in.count(32, sizeof(Rect), left));
  left -= rects.size();
  for (auto& r : rects) r = in.rect();
  return rects;
}

void encodePlaces(WireWriter& out, const std::vector<std::pair<std::string, double>>& places) {
  out.u32(static_cast<std::uint32_t>(places.size()));
  for (const auto& [name, top] : places) {
    out.text(name);
    out.f64(top);
  }
}

// Each of the two place lists read through here gets its own kMaxPlaces, unlike hit boxes, options
// and pieces, which share one allowance across their holders.
std::vector<std::pair<std::string, double>> decodePlaces(WireReader& in) {
  std::vector<std::pair<std::string, double>> places(
      in.count(12, sizeof(std::pair<std::string, double>), LaidOutPage::kMaxPlaces));
  for (auto& [name, top] : places) {
    name = in.text();
    top = in.f64();
  }
  return places;
}

void encodeTexts(WireWriter& out, const std::vector<std::string>& texts) {
  out.u32(static_cast<std::uint32_t>(texts.size()));
  for (const auto& t : texts) out.text(t);
}

std::vector<std::string> decodeTexts(WireReader& in) {
  std::vector<std::string> texts(in.count(4, sizeof(std::string), LaidOutPage::kMaxWanted));
  for (auto& t : texts) t = in.text();
  return texts;
}

}  // namespace

void LaidOutPage::encode(WireWriter& out) const {
  // An answer may be tens of megabytes: counted first, it is written once into one block rather
  // than copied each time it outgrows its room.
  WireWriter counted = WireWriter::counter();
  encodeBody(counted);
  // The counting pass must see exactly what the real pass writes, so both call encodeBody on the
  // same unchanged page.
  out.reserve(counted.size());
  encodeBody(out);
}

void LaidOutPage::encodeBody(WireWriter& out) const {
  out.f64(width);
  out.f64(contentWidth);
  out.f64(height);
  out.f64(scale);
  out.text(title);
  out.text(baseURL);
  out.text(text);
  out.boolean(refresh.has_value());
  if (refresh) {
    out.f64(refresh->delay);
    out.text(refresh->url);
  }
  out.u32(static_cast<std::uint32_t>(links.size()));
  for (const auto& l : links) {
    out.text(l.url);
    out.text(l.text);
    out.rect(l.box);
    encodeRects(out, l.hits);
  }
  encodePlaces(out, ids);
  encodePlaces(out, names);
  out.u32(static_cast<std::uint32_t>(forms.size()));
  for (const auto& f : forms) {
    out.text(f.action);
    out.text(f.method);
  }
  out.u32(static_cast<std::uint32_t>(fields.size()));
  for (const auto& f : fields) {
    for (const auto* t : {&f.kind, &f.name, &f.value, &f.label, &f.placeholder, &f.buttonText})
      out.text(*t);
    // A field's form index is sent one higher, so none (-1) goes out as 0 and the first form goes
    // out as 1.
    out.u32(static_cast<std::uint32_t>(f.form + 1));
    out.boolean(f.disabled);
    out.boolean(f.checked);
    out.boolean(f.shown);
    out.u32(static_cast<std::uint32_t>(f.selected));
    out.f64(f.fontSize);
    out.color(f.color);
    out.rect(f.frame);
    out.u32(static_cast<std::uint32_t>(f.options.size()));
    for (const auto& [optionText, value] : f.options) {
      out.text(optionText);
      out.text(value);
    }
  }
  out.u32(static_cast<std::uint32_t>(pictures.size()));
  for (const auto& p : pictures) {
    out.text(p.name);
    out.rect(p.box);
  }
  out.u32(static_cast<std::uint32_t>(lines.size()));
  for (const auto& line : lines) {
    out.text(line.prefix);
    out.rect(line.box);
    out.u32(static_cast<std::uint32_t>(line.pieces.size()));
    for (const auto& piece : line.pieces) {
      // The kind goes out as one byte, and decode rejects any value past CellEnd.
      out.u8(static_cast<std::uint8_t>(piece.kind));
      out.text(piece.text);
      // A text, a picture and a field show by their own box.
      if (piece.kind == Piece::Kind::Text || piece.kind == Piece::Kind::Picture ||
          piece.kind == Piece::Kind::Field)
        out.box(piece.box);
      // Only a text carries a line height, narrowed to float on the wire, and only a field carries
      // its index into fields.
      if (piece.kind == Piece::Kind::Text) out.f32(static_cast<float>(piece.lineHeight));
      if (piece.kind == Piece::Kind::Field) out.u32(piece.field);
    }
  }
  drawing.encode(out);
  encodeTexts(out, wantedPictures);
  encodeTexts(out, wantedStyleSheets);
}

bool LaidOutPage::decode(WireReader& in) {
  *this = LaidOutPage();
  width = in.f64();
  contentWidth = in.f64();
  height = in.f64();
  scale = in.f64();
  title = in.text();
  baseURL = in.text();
  text = in.text();
  if (in.boolean()) {
    Refresh r;
    r.delay = in.f64();
    r.url = in.text();
    refresh = r;
  }
  // Each list's length comes from in.count, given a per-item figure, the item's in-memory size and
  // the most allowed, before the vector is sized by it.
  links.resize(in.count(44, sizeof(Link), kMaxLinks));
  // The hit boxes of all links draw on one allowance of kMaxHitBoxes, spent link by link in
  // decodeRects.
  std::size_t hitsLeft = kMaxHitBoxes;
  for (auto& l : links) {
    l.url = in.text();
    l.text = in.text();
    l.box = in.rect();
    l.hits = decodeRects(in, hitsLeft);
  }
  ids = decodePlaces(in);
  names = decodePlaces(in);
  forms.resize(in.count(8, sizeof(Form), kMaxForms));
  for (auto& f : forms) {
    f.action = in.text();
    f.method = in.text();
  }
  fields.resize(in.count(83, sizeof(Field), kMaxFields));
  std::size_t optionsLeft = kMaxOptions;
  for (auto& f : fields) {
    for (auto* t : {&f.kind, &f.name, &f.value, &f.label, &f.placeholder, &f.buttonText})
      *t = in.text();
    // Its form's number + 1, 0 for none: past the forms it reads as none, then fails below.
    const std::uint32_t form = in.u32();
    // With 3 forms, 0 gives -1, 3 gives 2 and 4 gives -2.
    f.form = form <= forms.size() ? static_cast<int>(form) - 1 : -2;
    f.disabled = in.boolean();
    f.checked = in.boolean();
    f.shown = in.boolean();
    f.selected = static_cast<int>(in.u32());
    f.fontSize = in.f64();
    f.color = in.color();
    f.frame = in.rect();
    // The options of all fields share kMaxOptions, as hit boxes do across links.
    f.options.resize(in.count(8, sizeof(f.options[0]), optionsLeft));
    optionsLeft -= f.options.size();
    for (auto& [optionText, value] : f.options) {
      optionText = in.text();
      value = in.text();
    }
    // A selected index of 0 passes even with no options, but any higher one must name an existing
    // option; a form of -2 marks a number past the forms.
    if (f.form < -1 || f.selected < 0 ||
        (f.selected > 0 && static_cast<std::size_t>(f.selected) >= f.options.size()))
      in.fail();
  }
  pictures.resize(in.count(36, sizeof(Picture), kMaxPictures));
  for (auto& p : pictures) {
    p.name = in.text();
    p.box = in.rect();
  }
  lines.resize(in.count(40, sizeof(Line), kMaxLines));
  std::size_t piecesLeft = kMaxPieces;
  for (auto& line : lines) {
    line.prefix = in.text();
    line.box = in.rect();
    // The pieces of all lines share kMaxPieces.
    line.pieces.resize(in.count(5, sizeof(Piece), piecesLeft));
    piecesLeft -= line.pieces.size();
    for (auto& piece : line.pieces) {
      const std::uint8_t kind = in.u8();
      // An unknown kind fails the reader, but reading goes on; the ok() check at the end then
      // drops the page.
      if (kind > static_cast<std::uint8_t>(Piece::Kind::CellEnd)) in.fail();
      piece.kind = static_cast<Piece::Kind>(kind);
      piece.text = in.text();
      if (piece.kind == Piece::Kind::Text || piece.kind == Piece::Kind::Picture ||
          piece.kind == Piece::Kind::Field)
        piece.box = in.box();
      // std::max returns its first argument when the comparison is false, so a NaN line height
      // becomes 0, as does any negative one.
      if (piece.kind == Piece::Kind::Text) piece.lineHeight = std::max(0.0f, in.f32());
      if (piece.kind == Piece::Kind::Field) piece.field = in.u32();
    }
  }
  drawing.decode(in);
  wantedPictures = decodeTexts(in);
  wantedStyleSheets = decodeTexts(in);
  // The page must also use up every byte, have no negative width or height, and have a scale in
  // (0, 1]; because the test is written as !(scale > 0), a NaN scale fails too.
  if (!in.ok() || !in.atEnd() || width < 0 || height < 0 || !(scale > 0) || scale > 1) {
    *this = LaidOutPage();
    return false;
  }
  return true;
}

void LaidOutPage::keepToCaps() {
  // cap cuts a list to its own limit.
  auto cap = [](auto& items, std::size_t most) {
    if (items.size() > most) items.resize(most);
  };
  // capAll spends one limit across the holders in order: with kMaxHitBoxes at 600000, a first link
  // with 500000 hit boxes keeps them all, a second with 200000 keeps 100000, and any later link
  // keeps none.
  auto capAll = [](auto& holders, auto member, std::size_t most) {
    for (auto& holder : holders) {
      auto& items = holder.*member;
      if (items.size() > most) items.resize(most);
      most -= items.size();
    }
  };
  cap(links, kMaxLinks);
  capAll(links, &Link::hits, kMaxHitBoxes);
  cap(ids, kMaxPlaces);
  cap(names, kMaxPlaces);
  cap(forms, kMaxForms);
  cap(fields, kMaxFields);
  capAll(fields, &Field::options, kMaxOptions);
  // Once forms and options are cut, a field that pointed past the kept forms gets none, and a
  // selection past its kept options goes back to 0; a negative selection, cast to size_t, becomes
  // huge and is reset too.
  for (auto& f : fields) {
    if (f.form >= static_cast<int>(forms.size())) f.form = -1;
    if (static_cast<std::size_t>(f.selected) >= f.options.size()) f.selected = 0;
  }
  cap(pictures, kMaxPictures);
  cap(lines, kMaxLines);
  capAll(lines, &Line::pieces, kMaxPieces);
  cap(wantedPictures, kMaxWanted);
  cap(wantedStyleSheets, kMaxWanted);
}

namespace {

// The start of the UTF-8 character at or before `at`.
std::size_t characterStart(const std::string& text, std::size_t at) {
  // An offset past the end is held at the end, where no stepping back happens; otherwise
  // continuation bytes are skipped backward so a cut never splits a character.
  at = std::min(at, text.size());
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

// The part of a text that lies in view, by its share of the text's box (its lines run evenly
// through it), "…" where it is cut; nothing when none of its lines is in view. A line shows
// when its middle does, as its glyphs are drawn there.
std::string shareInView(const LaidOutPage::Piece& piece, const Rect& visible) {
  const Rect& box = piece.box;
  // from and to give the top and bottom of the view as shares of the box, with 0 at its top and 1
  // at its bottom.
  double from = std::clamp((visible.minY() - box.minY()) / box.height(), 0.0, 1.0);
  double to = std::clamp((visible.maxY() - box.minY()) / box.height(), 0.0, 1.0);
  if (piece.lineHeight > 0) {
    // With a known line height, the shares snap to whole lines. For example, a box at y 100 with
    // height 100 and lineHeight 20 has 5 lines, and a view from 150 down gives from 0.5, first =
    // ceil(2.5 - 0.5) = 2 and last = 4. So from becomes 0.4 and to becomes 1, and the line from
    // 140 to 160 counts because its middle, 150, is in view.
    const double lines = std::max(1.0, std::round(box.height() / piece.lineHeight));
    const double first = std::max(0.0, std::ceil(from * lines - 0.5));
    const double last = std::min(lines - 1, std::floor(to * lines - 0.5));
    if (last < first) return {};
    from = first / lines;
    to = (last + 1) / lines;
  }
  // The shares then pick bytes in proportion: in a 100-byte text, from 0.4 starts at byte 40,
  // moved back to the start of its character, and "…" marks each end that was cut.
  const std::size_t size = piece.text.size();
  const std::size_t begin = characterStart(piece.text, static_cast<std::size_t>(from * size));
  const std::size_t end = characterStart(
      piece.text, static_cast<std::size_t>(std::ceil(to * static_cast<double>(size))));
  if (begin == 0 && end == size) return piece.text;
  return (begin > 0 ? "…" : "") + piece.text.substr(begin, end - begin) + (end < size ? "…" : "");
}

}  // namespace

std::vector<std::string> LaidOutPage::describe(
    const Rect& visible, const std::function<std::string(std::size_t)>& field) const {
  std::vector<std::string> out;
  // A box shows when it overlaps the view at all.
  auto shows = [&](const Rect& box) { return !box.intersection(visible).isEmpty(); };
  for (const auto& line : lines) {
    if (!shows(line.box)) continue;
    std::vector<std::string> pieces;
    std::string run;
    bool cut = false;
    // A run joins consecutive text pieces. Ending it trims spaces at both ends, quotes it, and
    // marks it "(cut)" if any of its texts was shortened; an all-space run adds nothing.
    auto endRun = [&] {
      auto b = run.find_first_not_of(' ');
      if (b != std::string::npos)
        pieces.push_back(quoted(run.substr(b, run.find_last_not_of(' ') - b + 1)) +
                         (cut ? " (cut)" : ""));
      run.clear();
      cut = false;
    };
    // Any other piece closes the current run first, so texts on either side of it are quoted
    // separately; an empty text adds nothing.
    auto piece = [&](const std::string& text) {
      endRun();
      if (!text.empty()) pieces.push_back(text);
    };
    for (const auto& p : line.pieces) {
      switch (p.kind) {
        case Piece::Kind::Text: {
          // What the page draws out of sight (a giant font's words far down its line) is not
          // on screen, however much of its block is.
          if (!p.box.isEmpty() && !shows(p.box)) break;
          // A text the edge of the view cuts shows only the lines of it in view.
          const bool whole = p.box.minY() >= visible.minY() && p.box.maxY() <= visible.maxY();
          const std::string text = whole ? p.text : shareInView(p, visible);
          if (text.empty()) break;
          cut = cut || text != p.text;
          // Spaces, tabs and line breaks collapse into one space, and none of them can open a run.
          for (char c : text) {
            const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            if (!space)
              run += c;
            else if (!run.empty() && run.back() != ' ')
              run += ' ';
          }
          break;
        }
        case Piece::Kind::Picture:
          // A picture that did not come (missing, or refused for its size) takes no room but
          // is still named where it would show.
          if (shows(p.box) || (p.box.isEmpty() && visible.contains(p.box.origin)))
            piece("picture " + p.text);
          break;
        case Piece::Kind::Field:
          // With no callback, a field still closes the run but adds nothing.
          if (shows(p.box)) piece(field ? field(p.field) : std::string());
          break;
        case Piece::Kind::Link:
          // Links carry no box on the wire, so their text is listed whenever the line shows.
          piece(p.text);
          break;
        case Piece::Kind::CellStart:
          endRun();
          // A cell after the first is set off by "|", so a line that starts with a cell gets no
          // leading bar.
          if (!pieces.empty()) pieces.push_back("|");
          break;
        case Piece::Kind::CellEnd:
          endRun();
          break;
      }
    }
    endRun();
    if (pieces.empty()) continue;
    // For example, the prefix "- ", a text "Hello   world" and a field described as "[box]" give -
    // "Hello world" [box].
    std::string text = line.prefix;
    for (std::size_t i = 0; i < pieces.size(); ++i) text += (i ? " " : "") + pieces[i];
    out.push_back(std::move(text));
  }
  return out;
}

std::optional<std::size_t> LaidOutPage::linkAt(Point p) const {
  // Counting down from the last link lets a later link win where hit boxes overlap.
  for (std::size_t i = links.size(); i-- > 0;)
    for (const auto& box : links[i].hits)
      if (box.contains(p)) return i;
  return std::nullopt;
}

}  // namespace platform
