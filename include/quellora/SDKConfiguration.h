#pragma once

// The host's configuration record (presets, validation, JSON).
// No drawing-library headers or types come with it.
#include "customization/SDKConfiguration.h"
