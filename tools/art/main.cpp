// Writes the app's stand-in pictures from the manifest, or checks resources/ against it:
//   varsk-art MANIFEST DIR [FILE...]           draws every picture (or the named ones) into DIR
//   ... --words FILE                           also writes (or checks) what each picture says:
//                                              the words drawn in it and where, in JSON, by the
//                                              name the app asks for
//   varsk-art --check MANIFEST DIR             fails when a picture in DIR is not what the
//                                              manifest draws, another scale of it shadows it,
//                                              or a PNG under DIR is drawn by no line of it
//   varsk-art --sheet MANIFEST OUT.png [FILE...] one page with every picture (or the named ones)
//                                              and its name, to review the art at a glance
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/art/ArtCanvas.h"
#include "tools/art/ArtManifest.h"
#include "tools/art/ArtPainter.h"

namespace fs = std::filesystem;

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

Surface render(const art::ArtEntry& e, std::string& error,
               std::vector<art::ArtWord>* words = nullptr) {
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, e.pixelWidth(), e.pixelHeight()),
            cairo_surface_destroy);
  cairo_t* cr = cairo_create(s.get());
  cairo_scale(cr, e.scale, e.scale);
  const bool ok = art::ArtPainter::paint(cr, e, error, words);
  cairo_destroy(cr);
  if (!ok) return Surface(nullptr, cairo_surface_destroy);
  cairo_surface_flush(s.get());
  return s;
}

// Pixels differing by more than a renderer's rounding: a few are allowed, so that another
// build of Cairo or Pango still passes while a changed colour, caption or shape does not.
std::string compare(cairo_surface_t* drawn, cairo_surface_t* stored) {
  const int w = cairo_image_surface_get_width(drawn), h = cairo_image_surface_get_height(drawn);
  if (cairo_image_surface_get_width(stored) != w || cairo_image_surface_get_height(stored) != h)
    return "is " + std::to_string(cairo_image_surface_get_width(stored)) + "x" +
           std::to_string(cairo_image_surface_get_height(stored)) + " pixels, the manifest draws " +
           std::to_string(w) + "x" + std::to_string(h);
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(argb);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, stored, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(argb);
  const unsigned char* a = cairo_image_surface_get_data(drawn);
  const unsigned char* b = cairo_image_surface_get_data(argb);
  const int sa = cairo_image_surface_get_stride(drawn), sb = cairo_image_surface_get_stride(argb);
  long off = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 4; x += 4) {
      int most = 0;
      for (int c = 0; c < 4; ++c)
        most = std::max(most, std::abs(a[y * sa + x + c] - b[y * sb + x + c]));
      if (most > 24) ++off;
    }
  cairo_surface_destroy(argb);
  const long allowed = std::max(4L, static_cast<long>(w) * h / 1000);
  if (off > allowed) return std::to_string(off) + " pixels differ from what the manifest draws";
  return {};
}

std::string stemOf(const std::string& file) {
  std::string stem = file.substr(0, file.size() - 4);
  for (const char* s : {"@2x", "@3x"})
    if (stem.ends_with(s)) stem.resize(stem.size() - 3);
  return stem;
}

// Lines of a caption run on as one text, as the player reads them: with a blank between
// latin words, none between Chinese characters.
std::string oneLine(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      out += text[i];
      continue;
    }
    const bool latin = !out.empty() && static_cast<unsigned char>(out.back()) < 0x80 &&
                       i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0x80;
    if (latin) out += ' ';
  }
  return out;
}

double rounded(double points) { return std::round(points * 10) / 10; }

// The words file: a line a picture that says anything, by the name the app asks for.
std::string wordsFile(const std::vector<art::ArtEntry>& entries,
                      const std::map<std::string, std::vector<art::ArtWord>>& words) {
  std::string out = "{\n";
  bool first = true;
  for (const auto& e : entries) {
    auto it = words.find(e.file);
    if (it == words.end() || it->second.empty()) continue;
    nlohmann::json said = nlohmann::json::array();
    for (const auto& w : it->second) {
      nlohmann::json word{{"says", oneLine(w.text)},
                          {"box", {rounded(w.x), rounded(w.y), rounded(w.w), rounded(w.h)}}};
      if (w.chosen) word["chosen"] = true;
      said.push_back(std::move(word));
    }
    nlohmann::json picture{{"size", {e.width, e.height}}, {"words", said}};
    out += (first ? "" : ",\n") + nlohmann::json(stemOf(e.file) + ".png").dump() + ": " +
           picture.dump();
    first = false;
  }
  return out + "\n}\n";
}

// Every picture on a grey page, each in a cell with its name under it.
int sheet(const std::vector<art::ArtEntry>& entries, const std::string& out) {
  constexpr double cell = 170, label = 16, columns = 6;
  const int rows = static_cast<int>((entries.size() + columns - 1) / columns);
  cairo_surface_t* page =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(cell * columns),
                                 static_cast<int>((cell + label) * rows));
  cairo_t* cr = cairo_create(page);
  cairo_set_source_rgb(cr, 0.55, 0.57, 0.6);
  cairo_paint(cr);
  art::ArtCanvas canvas(cr);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    const double x = (i % 6) * cell, y = (i / 6) * (cell + label);
    // Small pictures enlarged (up to three times), large ones reduced to the cell.
    const double k = std::min({3.0, (cell - 10) / e.width, (cell - 10) / e.height});
    cairo_save(cr);
    cairo_translate(cr, x + (cell - e.width * k) / 2, y + (cell - e.height * k) / 2);
    cairo_scale(cr, k, k);
    cairo_rectangle(cr, 0, 0, e.width, e.height);
    cairo_clip(cr);
    std::string error;
    art::ArtPainter::paint(cr, e, error);
    cairo_restore(cr);
    canvas.text(e.file, x + 2, y + cell, cell - 4, label, {1, 1, 1, 1}, 11, false);
  }
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(page, out.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(page);
  return ok ? 0 : 1;
}

int usage() {
  std::cerr << "usage: varsk-art MANIFEST DIR [FILE...]\n"
               "       varsk-art --check MANIFEST DIR\n"
               "       varsk-art --sheet MANIFEST OUT.png [FILE...]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool check = !args.empty() && args[0] == "--check";
  const bool contact = !args.empty() && args[0] == "--sheet";
  if (check || contact) args.erase(args.begin());
  std::string wordsPath;
  if (auto at = std::find(args.begin(), args.end(), "--words"); at != args.end()) {
    if (at + 1 == args.end()) return usage();
    wordsPath = *(at + 1);
    args.erase(at, at + 2);
  }
  if (args.size() < 2) return usage();
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    std::cerr << "varsk-art: cannot read " << args[0] << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  auto entries = art::ArtManifest::parse(text.str(), error);
  if (!entries) {
    std::cerr << args[0] << ": " << error << "\n";
    return 1;
  }
  const fs::path dir = args[1];
  const std::set<std::string> only(args.begin() + 2, args.end());
  if (contact) {
    std::vector<art::ArtEntry> shown;
    for (const auto& e : *entries)
      if (only.empty() || only.count(e.file)) shown.push_back(e);
    return sheet(shown, args[1]);
  }
  int problems = 0, written = 0;
  std::map<std::string, std::vector<art::ArtWord>> words;
  for (const auto& e : *entries) {
    auto* said = wordsPath.empty() ? nullptr : &words[e.file];
    if (!only.empty() && !only.count(e.file)) {
      if (said) render(e, error, said);
      continue;
    }
    auto drawn = render(e, error, said);
    if (!drawn) {
      std::cerr << args[0] << ":" << e.line << ": " << e.file << ": " << error << "\n";
      ++problems;
      continue;
    }
    const fs::path path = dir / e.file;
    if (check) {
      // The phone's lookup takes the screen's scale first: another scale of the same name
      // would show instead of this picture, or in its place on another screen.
      for (const char* suffix : {"", "@2x", "@3x"}) {
        const std::string other = stemOf(e.file) + suffix + ".png";
        if (other != e.file && fs::exists(dir / other)) {
          std::cerr << other << ": another scale of " << e.file << " is in " << dir.string()
                    << "\n";
          ++problems;
        }
      }
      Surface stored(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
      if (cairo_surface_status(stored.get()) != CAIRO_STATUS_SUCCESS) {
        std::cerr << e.file << ": missing or unreadable in " << dir.string()
                  << " (regenerate with the art target)\n";
        ++problems;
        continue;
      }
      if (auto why = compare(drawn.get(), stored.get()); !why.empty()) {
        std::cerr << e.file << ": " << why << " (regenerate with the art target)\n";
        ++problems;
      }
      continue;
    }
    fs::create_directories(path.parent_path());
    const fs::path temp = path.string() + ".tmp";
    if (cairo_surface_write_to_png(drawn.get(), temp.c_str()) != CAIRO_STATUS_SUCCESS) {
      std::cerr << "varsk-art: cannot write " << temp << "\n";
      ++problems;
      continue;
    }
    fs::rename(temp, path);
    ++written;
  }
  if (check && only.empty()) {
    // A picture left behind by an earlier manifest would be served or shown undrawn.
    std::set<std::string> drawn;
    for (const auto& e : *entries) drawn.insert(e.file);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (!it->is_regular_file() || it->path().extension() != ".png") continue;
      const std::string file = it->path().lexically_relative(dir).generic_string();
      if (!drawn.count(file)) {
        std::cerr << file << ": in " << dir.string() << " but drawn by no line of the manifest\n";
        ++problems;
      }
    }
  }
  if (!wordsPath.empty()) {
    const std::string text = wordsFile(*entries, words);
    std::ifstream stored(wordsPath, std::ios::binary);
    std::ostringstream held;
    held << stored.rdbuf();
    if (check && held.str() != text) {
      std::cerr << wordsPath
                << ": not what the manifest's pictures say (regenerate with the art "
                   "target)\n";
      ++problems;
    } else if (!check && !(std::ofstream(wordsPath, std::ios::binary) << text)) {
      std::cerr << "varsk-art: cannot write " << wordsPath << "\n";
      ++problems;
    }
  }
  if (!check)
    std::cout << "varsk-art: wrote " << written << " pictures into " << dir.string() << "\n";
  if (check && !problems) std::cout << "varsk-art: " << entries->size() << " pictures match\n";
  return problems ? 1 : 0;
}
