#include "chip/base/LocalizedErrorText.h"

#include <mutex>

namespace Quellora {

namespace {
std::mutex translatorMutex;
ErrorTextTranslator currentTranslator;
}  // namespace

void setErrorTextTranslator(ErrorTextTranslator translator) {
  std::lock_guard lock(translatorMutex);
  currentTranslator = std::move(translator);
}

std::string localizedErrorText(const std::string& text, const std::string& comment) {
  ErrorTextTranslator translator;
  {
    std::lock_guard lock(translatorMutex);
    translator = currentTranslator;
  }
  if (!translator) return text;
  return translator(text, comment).value_or(text);
}

}  // namespace Quellora
