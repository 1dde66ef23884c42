#pragma once

#include "platform/ui/Ctx.h"
#include "platform/ui/View.h"

namespace QuelloraHost {

// The screen demo's own sample until the verification screens land: a list of
// documents, a name field, a scan button showing an animated ring, and a help alert.
struct SampleScreen {
  Quellora::platform::ui::View body(Quellora::platform::ui::Ctx& ctx) const;
};

}  // namespace QuelloraHost
