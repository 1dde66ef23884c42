#pragma once

// The host's entry for its theme and configuration (ThemeManager::shared()).
// No drawing-library headers or types come with it.
#include "customization/ThemeManager.h"
