#pragma once

// Texts by key with host overrides (LocalizationManager::shared()).
// No drawing-library headers or types come with it.
#include "customization/LocalizationManager.h"
