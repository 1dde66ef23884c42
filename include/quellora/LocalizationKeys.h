#pragma once

// The keys of the host-customisable texts.
// No drawing-library headers or types come with it.
#include "customization/LocalizationKeys.h"
