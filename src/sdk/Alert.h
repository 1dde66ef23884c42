#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Quellora {

// An alert for the top-most screen: a title, a message and its buttons.
struct Alert {
  struct Action {
    enum class Style { defaultStyle, cancel };
    std::string title;
    Style style = Style::defaultStyle;
    std::function<void()> handler{};  // runs on the main queue when tapped
  };

  std::string title;
  std::string message;
  std::vector<Action> actions;
};

// Shows alerts on the top-most screen; the screen layer provides it.
class AlertPresenter {
 public:
  virtual ~AlertPresenter() = default;
  // Presents the alert when a screen can show it; does nothing otherwise.
  virtual void present(const Alert& alert) = 0;
};

}  // namespace Quellora
