#include "platform/services/location/Gazetteer.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"
#include "platform/services/location/Geodesy.h"

namespace platform {

const Gazetteer& Gazetteer::shared() {
  static const Gazetteer gazetteer = [] {
    auto file = Sandbox::resource(kResourceName);
    auto loaded = load(file);
    if (!loaded) {
      log("gazetteer: cannot read " + file.string());
      return Gazetteer({});
    }
    return std::move(*loaded);
  }();
  return gazetteer;
}

std::optional<Gazetteer> Gazetteer::load(const std::filesystem::path& file) {
  auto text = readFile(file);
  if (!text) return std::nullopt;
  auto json = parseJson(*text);
  if (!json || !json->is_array()) return std::nullopt;
  std::vector<Place> places;
  for (const auto& entry : *json) {
    if (!entry.is_object() || !entry.contains("name") || !entry.contains("lat") ||
        !entry.contains("lon") || !entry["lat"].is_number() || !entry["lon"].is_number())
      return std::nullopt;
    Place place;
    place.id = entry.value("id", 0LL);
    place.name = entry.value("name", "");
    place.shortName = entry.value("short", "");
    place.level = entry.value("level", 0);
    place.province = entry.value("province", place.name);
    place.centre = {entry["lat"].get<double>(), entry["lon"].get<double>()};
    places.push_back(std::move(place));
  }
  return Gazetteer(std::move(places));
}

Gazetteer::Gazetteer(std::vector<Place> places) : places_(std::move(places)) {
  for (const auto& place : places_)
    if (place.level == 2) provincesWithCities_.insert(place.province);
}

const Place* Gazetteer::find(std::string_view name) const {
  auto text = trim(name);
  if (text.empty()) return nullptr;
  const Place* best = nullptr;
  int bestScore = 0;
  for (const auto& place : places_) {
    int score = place.name == text          ? 3
                : place.name == text + "市" ? 2
                : place.shortName == text   ? 1
                                            : 0;
    if (score == 0) continue;
    if (score > bestScore || (score == bestScore && place.level > best->level)) {
      best = &place;
      bestScore = score;
    }
  }
  return best;
}

const Place* Gazetteer::findInText(std::string_view text) const {
  const Place* best = nullptr;
  std::size_t bestLength = 0;
  auto consider = [&](const Place& place, const std::string& name) {
    if (name.empty() || !contains(text, name)) return;
    if (name.size() > bestLength || (name.size() == bestLength && place.level > best->level)) {
      best = &place;
      bestLength = name.size();
    }
  };
  for (const auto& place : places_) {
    consider(place, place.name);
    consider(place, place.shortName);
  }
  return best;
}

bool Gazetteer::hasCities(const Place& place) const {
  return provincesWithCities_.count(place.name) > 0;
}

const Place* Gazetteer::nearestCity(const Coordinate& point, double maxMetres) const {
  const Place* best = nullptr;
  double bestDistance = maxMetres;
  for (const auto& place : places_) {
    if (place.level != 2 && hasCities(place)) continue;
    double metres = Geodesy::distance(point, place.centre);
    if (metres <= bestDistance) {
      best = &place;
      bestDistance = metres;
    }
  }
  return best;
}

}  // namespace platform
