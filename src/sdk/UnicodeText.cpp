/*
 * Wraps ICU for the text helpers. Each UTF-8 input is converted to an ICU UnicodeString, the work
 * is done on UTF-16 indices, and results are converted back to UTF-8. The grapheme operations
 * share one character break iterator per thread, rebound to the current text on each call; when
 * ICU cannot create it, they fall back to code points. Regular expressions are compiled once per
 * distinct pattern text and cached per thread, failed compiles included. Because the iterator and
 * the cache are thread_local, no locking is needed.
 */
#include "sdk/UnicodeText.h"

#include <map>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include "platform/foundation/Console.h"

namespace Quellora::UnicodeText {

namespace {

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// One grapheme iterator per thread, set on `text`; null when ICU cannot make one.
icu::BreakIterator* characters(const icu::UnicodeString& text) {
  // Created on the first use in each thread. setText rebinds it and resets its position to the
  // start, so each caller's local text must stay alive while the caller walks it.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  if (iterator) iterator->setText(text);
  return iterator.get();
}

char32_t firstCodePoint(std::string_view character) {
  const icu::UnicodeString text = unicode(character);
  // Empty input gives U+0000; the string_view overloads never reach that case because they test
  // for emptiness first.
  return text.isEmpty() ? U'\0' : char32_t(text.char32At(0));
}

struct CompiledPattern {
  std::unique_ptr<icu::RegexPattern> pattern;  // null when it does not compile
  UErrorCode status = U_ZERO_ERROR;
};

// Compiled patterns, per thread (the kit's patterns are few and fixed).
const CompiledPattern& compiled(std::string_view pattern) {
  // std::less<> lets find take the string_view without building a std::string.
  thread_local std::map<std::string, CompiledPattern, std::less<>> cache;
  if (auto it = cache.find(pattern); it != cache.end()) return it->second;
  // At 512 entries the whole cache is dropped rather than one entry being evicted. Earlier
  // references become invalid then, so callers use the result before compiling another pattern.
  if (cache.size() >= 512) cache.clear();
  CompiledPattern made;
  UParseError error;
  made.pattern.reset(icu::RegexPattern::compile(unicode(pattern), 0, error, made.status));
  // A failed compile is cached too, together with its status, so matches() can name the error
  // without compiling again.
  if (U_FAILURE(made.status)) made.pattern.reset();
  return cache.emplace(std::string(pattern), std::move(made)).first->second;
}

}  // namespace

size_t characterCount(std::string_view text) {
  const icu::UnicodeString u = unicode(text);
  icu::BreakIterator* it = characters(u);
  // Without an iterator, every code point counts as a character, so a combining mark counts
  // separately.
  if (!it) return size_t(u.countChar32());
  size_t count = 0;
  // Each next() returns the following boundary, and counting them gives the clusters. Example: "e"
  // + U+0301 + "x" has boundaries at 2 and 3, so the count is 2.
  for (int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next()) ++count;
  return count;
}

std::string prefix(std::string_view text, size_t count) {
  const icu::UnicodeString u = unicode(text);
  icu::BreakIterator* it = characters(u);
  // The fallback advances count code points and stops at the end. min keeps the count inside
  // int32_t.
  if (!it) return utf8(u.tempSubString(0, u.moveIndex32(0, int32_t(std::min<size_t>(count, INT32_MAX)))));
  int32_t end = 0;
  // end stays at the last boundary reached. A count beyond the clusters returns the whole text,
  // and a count of 0 returns the empty text.
  for (size_t taken = 0; taken < count; ++taken) {
    const int32_t next = it->next();
    if (next == icu::BreakIterator::DONE) break;
    end = next;
  }
  return utf8(u.tempSubString(0, end));
}

std::string lastCharacter(std::string_view text) {
  const icu::UnicodeString u = unicode(text);
  icu::BreakIterator* it = characters(u);
  // On empty text, moveIndex32(0, -1) stays at 0, so the result is empty.
  if (!it) return utf8(u.tempSubString(u.moveIndex32(u.length(), -1)));
  it->last();
  // last() moves to the end; previous() then gives the start of the final cluster, or DONE for
  // empty text, which maps to 0.
  const int32_t start = it->previous();
  return utf8(u.tempSubString(start == icu::BreakIterator::DONE ? 0 : start));
}

bool isLetter(char32_t codePoint) { return u_hasBinaryProperty(UChar32(codePoint), UCHAR_ALPHABETIC); }
bool isNumber(char32_t codePoint) {
  return u_getIntPropertyValue(UChar32(codePoint), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
bool isUppercase(char32_t codePoint) { return u_hasBinaryProperty(UChar32(codePoint), UCHAR_UPPERCASE); }
bool isAlphanumeric(char32_t codePoint) {
  // Unlike isLetter, this test goes by general category, not by the Alphabetic property.
  const int32_t mask = U_GET_GC_MASK(UChar32(codePoint));
  return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isLetter(std::string_view character) { return !character.empty() && isLetter(firstCodePoint(character)); }
bool isNumber(std::string_view character) { return !character.empty() && isNumber(firstCodePoint(character)); }
bool isUppercase(std::string_view character) {
  return !character.empty() && isUppercase(firstCodePoint(character));
}

std::string uppercased(std::string_view text) { return utf8(unicode(text).toUpper(icu::Locale::getRoot())); }
std::string lowercased(std::string_view text) { return utf8(unicode(text).toLower(icu::Locale::getRoot())); }

std::string trimming(std::string_view text, const std::function<bool(char32_t)>& trim) {
  const icu::UnicodeString u = unicode(text);
  int32_t start = 0;
  int32_t end = u.length();
  while (start < end && trim(char32_t(u.char32At(start)))) start = u.moveIndex32(start, 1);
  while (end > start) {
    const int32_t before = u.moveIndex32(end, -1);
    if (!trim(char32_t(u.char32At(before)))) break;
    end = before;
  }
  return utf8(u.tempSubString(start, end - start));
}

bool isWhitespaceOrNewline(char32_t codePoint) { return u_isUWhiteSpace(static_cast<UChar32>(codePoint)) != 0; }

std::string trimmingWhitespaceAndNewlines(std::string_view text) { return trimming(text, isWhitespaceOrNewline); }

std::string nfcNormalized(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // When ICU gives no NFC instance, the text comes back unchanged.
  if (U_FAILURE(status)) return std::string(text);
  const icu::UnicodeString normalized = nfc->normalize(unicode(text), status);
  return U_SUCCESS(status) ? utf8(normalized) : std::string(text);
}

// When normalisation fails, both sides come back unchanged, so the test falls back to byte
// equality.
bool canonicallyEqual(std::string_view a, std::string_view b) { return nfcNormalized(a) == nfcNormalized(b); }

bool containsMatch(std::string_view text, std::string_view pattern) {
  const icu::RegexPattern* compiledPattern = compiled(pattern).pattern.get();
  if (!compiledPattern) return false;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString input = unicode(text);
  // Each call gets its own matcher, so the shared compiled pattern is never altered. input is
  // declared first, so it outlives the matcher.
  std::unique_ptr<icu::RegexMatcher> matcher(compiledPattern->matcher(input, status));
  if (U_FAILURE(status)) return false;
  const bool found = matcher->find(status);
  return U_SUCCESS(status) && found;
}

std::vector<std::string> matches(std::string_view text, std::string_view pattern) {
  const CompiledPattern& compiledPattern = compiled(pattern);
  if (!compiledPattern.pattern) {
    platform::print(std::string("Invalid regex: ") + u_errorName(compiledPattern.status));
    return {};
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString input = unicode(text);
  std::unique_ptr<icu::RegexMatcher> matcher(compiledPattern.pattern->matcher(input, status));
  std::vector<std::string> found;
  while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) found.push_back(utf8(matcher->group(status)));
  return found;
}

}  // namespace Quellora::UnicodeText
