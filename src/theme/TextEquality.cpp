#include "theme/TextEquality.h"

#include "sdk/UnicodeText.h"

namespace Quellora {

bool sameText(const std::string& a, const std::string& b) { return a == b || UnicodeText::canonicallyEqual(a, b); }

bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return !a && !b;
  return sameText(*a, *b);
}

bool sameTexts(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  if (a.size() != b.size()) return false;
  for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
    if (!sameText(left->first, right->first) || !sameText(left->second, right->second)) return false;
  }
  return true;
}

}  // namespace Quellora
