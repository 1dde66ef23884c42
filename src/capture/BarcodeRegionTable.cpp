// The reader's 65 region rows, in the order region recognition tries them.
#include "capture/BarcodeReader.h"

namespace Quellora {

namespace {

using platform::imaging::Orientation;
using Strategy = ImageProcessingStrategy;

// Orientation orders of the rows.
enum class Order { upRightDownLeft, upRightLeftDown, rightUpDownLeft, rightUpLeftDown };

// Maps a row's order tag to its four orientations, e.g. rightUpLeftDown gives right, up, left,
// down.
std::vector<Orientation> orientations(Order order) {
  using enum Orientation;
  switch (order) {
    case Order::upRightDownLeft: return {up, right, down, left};
    case Order::upRightLeftDown: return {up, right, left, down};
    case Order::rightUpDownLeft: return {right, up, down, left};
    case Order::rightUpLeftDown: return {right, up, left, down};
  }
  // Reached only for a value outside the four enumerators; such a row would get an empty
  // orientation list.
  return {};
}

// Strategies by letter: o original, e enhancedContrast, g grayscale,
// h highContrast, d denoised, s sharpened.
std::vector<Strategy> strategies(const char* letters) {
  // Walks the NUL-terminated letter string in order, so "oeh" gives original, enhancedContrast,
  // highContrast; unknown letters are skipped and a repeated letter would add its strategy twice.
  std::vector<Strategy> out;
  for (const char* c = letters; *c; ++c) {
    switch (*c) {
      case 'o': out.push_back(Strategy::original); break;
      case 'e': out.push_back(Strategy::enhancedContrast); break;
      case 'g': out.push_back(Strategy::grayscale); break;
      case 'h': out.push_back(Strategy::highContrast); break;
      case 'd': out.push_back(Strategy::denoised); break;
      case 's': out.push_back(Strategy::sharpened); break;
      default: break;
    }
  }
  return out;
}

// One compact table row; shortest and longest bound the payload length in characters that a read
// must have to pass the payload check.
struct Row {
  const char* key;
  Order order;
  float minConfidence;
  int64_t shortest, longest;
  const char* strategies;
};

// One-letter aliases for the four orders, so each row fits on a third of a line.
constexpr Order A = Order::upRightDownLeft, B = Order::upRightLeftDown, C = Order::rightUpDownLeft,
                D = Order::rightUpLeftDown;

// Row order is the order region recognition tries, with DC placed by state name among the states
// and DEFAULT last as the fallback row. Every row's strategies start with 'o', so the untreated
// picture is always tried first. Example: "QC" tries right, up, left, down, needs confidence 0.15,
// accepts 95 to 400 characters and uses original, enhancedContrast, highContrast, grayscale.
constexpr Row kRows[] = {
    {"CA", D, 0.15f, 80, 300, "oeh"}, {"TX", A, 0.12f, 90, 350, "oge"}, {"FL", C, 0.18f, 70, 280, "ohd"},
    {"NY", B, 0.14f, 85, 320, "oes"}, {"AL", A, 0.13f, 85, 310, "oeg"}, {"AK", D, 0.16f, 75, 290, "ohd"},
    {"AZ", A, 0.14f, 80, 305, "oes"}, {"AR", B, 0.12f, 85, 315, "oge"}, {"CO", A, 0.13f, 90, 330, "oeg"},
    {"CT", B, 0.15f, 75, 295, "ohs"}, {"DE", A, 0.14f, 70, 285, "oed"}, {"DC", B, 0.16f, 80, 300, "ohe"},
    {"GA", A, 0.13f, 85, 320, "oeg"}, {"HI", D, 0.15f, 75, 290, "ohs"}, {"ID", A, 0.12f, 80, 305, "oge"},
    {"IL", B, 0.14f, 90, 340, "oed"}, {"IN", A, 0.13f, 85, 315, "oeg"}, {"IA", B, 0.12f, 80, 310, "ogs"},
    {"KS", A, 0.13f, 85, 320, "oeh"}, {"KY", B, 0.14f, 80, 305, "oed"}, {"LA", A, 0.15f, 85, 325, "ohg"},
    {"ME", B, 0.13f, 75, 295, "oes"}, {"MD", A, 0.14f, 80, 310, "oed"}, {"MA", B, 0.15f, 85, 320, "ohe"},
    {"MI", A, 0.13f, 90, 335, "oeg"}, {"MN", B, 0.14f, 85, 315, "oes"}, {"MS", A, 0.12f, 80, 300, "oge"},
    {"MO", B, 0.13f, 85, 320, "oed"}, {"MT", C, 0.14f, 75, 290, "ohg"}, {"NE", A, 0.13f, 80, 305, "oes"},
    {"NV", B, 0.15f, 85, 315, "ohd"}, {"NH", A, 0.14f, 75, 295, "oeg"}, {"NJ", B, 0.16f, 85, 325, "ohe"},
    {"NM", A, 0.13f, 80, 310, "oes"}, {"NC", A, 0.13f, 90, 330, "oed"}, {"ND", B, 0.12f, 75, 295, "oge"},
    {"OH", A, 0.14f, 85, 320, "oeh"}, {"OK", B, 0.13f, 80, 305, "oeg"}, {"OR", C, 0.15f, 85, 315, "ohs"},
    {"PA", B, 0.14f, 90, 335, "oed"}, {"RI", A, 0.15f, 70, 285, "ohe"}, {"SC", B, 0.13f, 85, 320, "oeg"},
    {"SD", A, 0.12f, 75, 295, "ogs"}, {"TN", B, 0.14f, 85, 315, "oed"}, {"UT", B, 0.13f, 80, 305, "oeh"},
    {"VT", A, 0.14f, 75, 290, "oes"}, {"VA", B, 0.15f, 85, 325, "ohg"}, {"WA", C, 0.14f, 90, 330, "oed"},
    {"WV", B, 0.13f, 80, 300, "oeg"}, {"WI", A, 0.14f, 85, 320, "oes"}, {"WY", B, 0.12f, 75, 290, "oge"},
    {"ON", A, 0.16f, 90, 380, "oegh"}, {"BC", D, 0.14f, 85, 350, "ohed"}, {"AB", A, 0.13f, 80, 320, "oges"},
    {"QC", D, 0.15f, 95, 400, "oehg"}, {"MB", A, 0.12f, 75, 300, "oed"}, {"SK", B, 0.13f, 70, 280, "oge"},
    {"NS", C, 0.14f, 80, 320, "ohe"}, {"NB", A, 0.13f, 75, 300, "oeg"}, {"NL", B, 0.15f, 80, 320, "oeh"},
    {"PE", C, 0.14f, 70, 280, "oed"}, {"NT", A, 0.12f, 70, 300, "oge"}, {"YT", B, 0.13f, 70, 290, "oeh"},
    {"NU", A, 0.12f, 70, 280, "oeg"}, {"DEFAULT", A, 0.12f, 50, 400, "oehg"},
};

}  // namespace

// Expands each compact row into a StateConfig, keeping kRows order, which is the order
// stateConfigs() exposes.
std::vector<std::pair<std::string, StateConfig>> BarcodeReader::regionTable() {
  std::vector<std::pair<std::string, StateConfig>> table;
  for (const Row& row : kRows) {
    table.emplace_back(row.key, StateConfig{orientations(row.order), row.minConfidence,
                                            {row.shortest, row.longest}, strategies(row.strategies)});
  }
  return table;
}

}  // namespace Quellora
