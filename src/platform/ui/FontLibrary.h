#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quellora/platform/ui/Font.h"

// Opaque C types: callers that use them include fontconfig or Pango themselves.
typedef struct _FcConfig FcConfig;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoContext PangoContext;

namespace Quellora::platform::ui {

// A fontconfig configuration that knows only the given font files and the font
// files in the given folders (never the machine's fonts); glyphs of bitmap faces
// are scaled to the size asked for. The caller owns it (FcConfigDestroy).
// Fixtures that draw text use this too.
FcConfig* makePrivateFontConfig(const std::vector<std::filesystem::path>& filesAndFolders);

// The system face files (Lato) the kit draws with.
std::vector<std::filesystem::path> systemFontFiles();

// A face chosen for a Font: exact names only.
struct ResolvedFace {
  std::string fullName;       // for example "Lato Semibold"
  PangoFontDescription* description = nullptr;  // owned by the library; no size set
};

// The fonts the UI measures and draws with: one PangoCairo font map at 72 dpi
// (1 pt = 1 unit) over Lato and the font files of a host font folder. Lives to
// the end of the process; one library per host font folder.
class FontLibrary {
 public:
  // The library for the current main bundle's Fonts/ folder (an empty path: none).
  static FontLibrary& current();
  static FontLibrary& forHostFonts(const std::filesystem::path& folder);

  PangoFontMap* fontMap() const { return fontMap_; }
  // A new context on the font map with hint metrics off, as the UI measures with
  // (the caller unrefs it). Pango objects are used from one thread at a time.
  PangoContext* createContext() const;
  // A custom font matches an exact PostScript or full name; an unknown one, or a
  // system font, gives the Lato face of its weight.
  ResolvedFace resolve(const Font& font);
  // Whether a face of that exact PostScript or full name is available.
  bool hasFace(const std::string& name);
  // The Lato face for a weight ("Lato Hairline" ... "Lato Black").
  ResolvedFace systemFace(FontWeight weight);

  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

 private:
  explicit FontLibrary(const std::filesystem::path& hostFonts);
  std::optional<ResolvedFace> findExact(const std::string& name);

  FcConfig* config_ = nullptr;
  PangoFontMap* fontMap_ = nullptr;
  std::vector<std::pair<std::string, ResolvedFace>> faces_;  // by requested name
};

}  // namespace Quellora::platform::ui
