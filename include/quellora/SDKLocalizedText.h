#pragma once

// A text view by key for the host's own screens.
// No drawing-library headers or types come with it.
#include "customization/SDKLocalizedText.h"
