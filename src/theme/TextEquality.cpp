/*
 * Compares theme texts by canonical Unicode equivalence. A single pair tries plain byte equality
 * before the normalising comparison. Optional texts also match when both are absent. Maps are
 * compared as sorted lists of NFC entries, and a lookup falls back from the exact key to a linear
 * scan for an equivalent one.
 */
#include "theme/TextEquality.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "sdk/UnicodeText.h"

namespace Quellora {

namespace {

// The map's entries with key and value in NFC, sorted: canonically equal maps give equal lists.
std::vector<std::pair<std::string, std::string>> canonicalEntries(const std::map<std::string, std::string>& map) {
  std::vector<std::pair<std::string, std::string>> entries;
  entries.reserve(map.size());
  for (const auto& [key, value] : map) {
    entries.emplace_back(UnicodeText::nfcNormalized(key), UnicodeText::nfcNormalized(value));
  }
  // The map's own byte order cannot be reused: two keys that differ in bytes but share an NFC form
  // may sit apart in one map and together in the other.
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace

bool sameText(const std::string& a, const std::string& b) { return a == b || UnicodeText::canonicallyEqual(a, b); }

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return !a && !b;
  return sameText(*a, *b);
}

bool sameTexts(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  // Comparing sizes first skips normalising both maps when their entry counts already differ.
  return a.size() == b.size() && canonicalEntries(a) == canonicalEntries(b);
}

const std::string* valueForText(const std::map<std::string, std::string>& map, const std::string& key) {
  if (auto exact = map.find(key); exact != map.end()) return &exact->second;
  // The byte-ordered map cannot locate an equivalent key, so every entry is checked. When several
  // keys are equivalent, the one first in byte order wins.
  const auto equal = std::find_if(map.begin(), map.end(), [&](const auto& entry) { return sameText(entry.first, key); });
  return equal == map.end() ? nullptr : &equal->second;
}

}  // namespace Quellora
