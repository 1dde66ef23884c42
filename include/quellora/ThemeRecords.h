#pragma once

// The theme records a host builds and hands to ThemeManager: the theme
// configuration with its colour scheme, typography and other sub-records, and
// the two AppTheme kinds. No drawing-library headers or types come with them.
#include "theme/AppTheme.h"
#include "theme/DefaultTheme.h"
#include "theme/EnhancedSDKThemeConfiguration.h"
#include "theme/EnhancedTheme.h"
