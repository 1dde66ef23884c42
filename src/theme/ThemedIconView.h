#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "quellora/AppTheme.h"
#include "quellora/IconCategory.h"

namespace Quellora {

// A hosted image view showing a host image as a template, sized by a theme's
// medium icon size and tinted with its primary icon colour.
class ThemedIconView : public platform::ui::ImageView {
 public:
  explicit ThemedIconView(platform::imaging::Image shown = {}) : ImageView(std::move(shown)) {}
  ThemedIconView(platform::imaging::Image shown, std::optional<platform::imaging::Image> highlighted);
  explicit ThemedIconView(const platform::ui::Rect& initialFrame) : frame(initialFrame) {}

  // Origin and size, as the view asks for them.
  platform::ui::Rect frame{};

  // An empty theme is refused (the view keeps what it has; a line is printed) by both.
  // Keeps the role and theme; with a host image of that name, shows it as a
  // template and sizes the frame to the theme's medium icon size (tint untouched).
  void setIcon(const std::string& named, IconCategory category, std::shared_ptr<const AppTheme> theme);
  // Keeps the theme and tints with its primary icon colour.
  void updateTheme(std::shared_ptr<const AppTheme> theme);

  IconCategory iconCategory() const { return iconCategory_; }
  const std::shared_ptr<const AppTheme>& iconTheme() const { return iconTheme_; }

  std::optional<platform::ui::Size> intrinsicSize() const override;

 private:
  static bool refuses(const std::shared_ptr<const AppTheme>& theme);

  IconCategory iconCategory_ = IconCategory::primary;
  std::shared_ptr<const AppTheme> iconTheme_;
};

}  // namespace Quellora
