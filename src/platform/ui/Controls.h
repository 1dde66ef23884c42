#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Node.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace Quellora::platform::ui {

// The node of a TextField: what ScreenHost::type writes to.
class TextFieldNode final : public Node {
 public:
  TextFieldNode(NodePtr content, Binding<std::string> boundText);
  bool isOpaqueToTaps() const override { return true; }  // the whole line takes taps
  Binding<std::string> text;

 protected:
  Size measure(const Proposal& p) override;
  void placeChildren() override;
};

// An alert over the whole screen: a dimmed backdrop and a card (node kind
// "Alert") with the title, message and buttons; each button runs `dismiss`, then its action.
View AlertView(const std::string& title, const std::string& message, const std::vector<AlertButton>& buttons,
               std::function<void()> dismiss);

}  // namespace Quellora::platform::ui
