#pragma once

// The theme records a host builds and hands to ThemeManager: the theme
// configuration with its colour scheme, typography and other sub-records, and
// the two AppTheme kinds. No drawing-library headers or types come with them.
#include "quellora/AppTheme.h"
#include "quellora/DefaultTheme.h"
#include "quellora/EnhancedSDKThemeConfiguration.h"
#include "quellora/EnhancedTheme.h"
