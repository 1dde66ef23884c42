/*
 * Builds and caches font libraries, each a private fontconfig configuration over the Lato files,
 * the colour emoji file and a host font folder, wrapped in a PangoCairo font map at 72 dpi.
 * Libraries are kept per host folder in a map that is never freed. Face lookups match exact
 * PostScript or full names through fontconfig and cache each hit in faces_. One process-wide mutex
 * guards library creation and that cache.
 */
#include "platform/ui/FontLibrary.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Services.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Defaults.h"

namespace Quellora::platform::ui {

namespace fs = std::filesystem;

namespace {
// Only these exact extensions count, so a file ending in .TTC or .Ttf is not added.
bool isFontFile(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".ttf" || ext == ".otf" || ext == ".TTF" || ext == ".OTF" || ext == ".ttc";
}

void addFile(FcConfig* config, const fs::path& file) {
  FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
}

// Gives the style part of the Lato file and face names, for example semibold gives
// Lato-Semibold.ttf and "Lato Semibold".
const char* weightName(FontWeight weight) {
  switch (weight) {
    case FontWeight::ultraLight: return "Hairline";
    case FontWeight::thin: return "Thin";
    case FontWeight::light: return "Light";
    case FontWeight::regular: return "Regular";
    case FontWeight::medium: return "Medium";
    case FontWeight::semibold: return "Semibold";
    case FontWeight::bold: return "Bold";
    case FontWeight::heavy: return "Heavy";
    case FontWeight::black: return "Black";
  }
  return "Regular";
}

// A bitmap face (the colour emoji) has fixed strikes: its glyphs are scaled from
// the strike to the size asked for, as fontconfig's 10-scale-bitmap-fonts.conf does.
constexpr const char* kScaleBitmapFaces = R"(<?xml version="1.0"?>
<fontconfig><match target="font">
  <test name="outline" compare="eq"><bool>false</bool></test>
  <edit name="pixelsizefixupfactor" mode="assign">
    <divide><name target="pattern">pixelsize</name><name target="font">pixelsize</name></divide>
  </edit>
  <edit name="matrix" mode="assign">
    <times><name>matrix</name>
      <matrix><name>pixelsizefixupfactor</name><double>0</double><double>0</double><name>pixelsizefixupfactor</name></matrix>
    </times>
  </edit>
  <edit name="size" mode="assign"><divide><name>size</name><name>pixelsizefixupfactor</name></divide></edit>
</match></fontconfig>)";

// A function-local static, so the mutex exists on first use whatever the static initialization
// order.
std::mutex& libraryMutex() {
  static std::mutex mutex;
  return mutex;
}
}  // namespace

FcConfig* makePrivateFontConfig(const std::vector<fs::path>& filesAndFolders) {
  FcConfig* config = FcConfigCreate();
  // Loads the bitmap scaling rule into this configuration, so the fonts added below are matched
  // under it.
  FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kScaleBitmapFaces), FcTrue);
  for (const fs::path& path : filesAndFolders) {
    // The error_code overloads make a missing or unreadable path get skipped instead of throwing,
    // and an empty path is neither folder nor file, which is how a library without host fonts adds
    // nothing.
    std::error_code error;
    if (fs::is_directory(path, error)) {
      std::vector<fs::path> files;
      // Only the folder's top level is read, and subfolders are not searched.
      for (const auto& entry : fs::directory_iterator(path, error)) {
        if (entry.is_regular_file(error) && isFontFile(entry.path())) files.push_back(entry.path());
      }
      // Sorted so the fonts are added in the same order whatever order the directory lists them
      // in.
      std::sort(files.begin(), files.end());
      for (const auto& file : files) addFile(config, file);
    } else if (fs::is_regular_file(path, error)) {
      addFile(config, path);
    }
  }
  return config;
}

std::vector<fs::path> systemFontFiles() {
  std::vector<fs::path> files;
  // One file per FontWeight value from 0 up to black, taken through its int value.
  for (int w = 0; w <= static_cast<int>(FontWeight::black); ++w) {
    files.push_back(fs::path(defaults::latoFontFolder) /
                    (std::string("Lato-") + weightName(static_cast<FontWeight>(w)) + ".ttf"));
  }
  return files;
}

FontLibrary& FontLibrary::current() {
  // Hosts without fonts of their own share one library.
  const fs::path folder = Services::current().mainBundle()->bundlePath() / defaults::bundleFontFolder;
  std::error_code error;
  // The error_code overload makes an unreadable bundle path count as no folder too.
  return forHostFonts(fs::is_directory(folder, error) ? folder : fs::path());
}

FontLibrary& FontLibrary::forHostFonts(const fs::path& folder) {
  std::lock_guard lock(libraryMutex());
  // Never deleted, so references handed out stay valid even while static objects are destroyed at
  // exit.
  static auto* libraries = new std::map<fs::path, std::unique_ptr<FontLibrary>>();  // lives to the end
  auto& slot = (*libraries)[folder];
  if (!slot) slot.reset(new FontLibrary(folder));
  return *slot;
}

FontLibrary::FontLibrary(const fs::path& hostFonts) {
  std::vector<fs::path> sources = systemFontFiles();
  sources.push_back(defaults::emojiFontFile);  // the fallback for emoji, drawn in colour
  sources.push_back(hostFonts);
  config_ = makePrivateFontConfig(sources);
  fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config_);
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap_), defaults::fontResolutionDpi);
}

PangoContext* FontLibrary::createContext() const {
  PangoContext* context = pango_font_map_create_context(fontMap_);
  cairo_font_options_t* options = cairo_font_options_create();
  // Unhinted metrics and unrounded glyph positions keep measured widths fractional instead of
  // snapped to whole pixels.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
  return context;
}

bool FontLibrary::hasFace(const std::string& name) { return findExact(name).has_value(); }

// The caller must hold libraryMutex, which guards faces_.
std::optional<ResolvedFace> FontLibrary::findExact(const std::string& name) {
  // The cache is searched linearly, and only successful lookups are stored, so an unknown name
  // queries fontconfig again on each call.
  for (const auto& [requested, face] : faces_) {
    if (requested == name) return face;
  }
  std::optional<ResolvedFace> found;
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FULLNAME,
                                          FC_POSTSCRIPT_NAME, FC_FILE, nullptr);
  // PostScript names are tried first, and full names only when no PostScript name matched.
  for (const char* property : {FC_POSTSCRIPT_NAME, FC_FULLNAME}) {
    // The pattern is built here, never parsed from the name.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcFontSet* set = FcFontList(config_, pattern, objects);
    FcPatternDestroy(pattern);
    for (int i = 0; set && i < set->nfont && !found; ++i) {
      FcChar8* value = nullptr;
      // A font can hold several values for the property, and each is compared byte for byte with
      // the requested name before the font is accepted.
      for (int n = 0; FcPatternGetString(set->fonts[i], property, n, &value) == FcResultMatch; ++n) {
        if (std::strcmp(reinterpret_cast<const char*>(value), name.c_str()) != 0) continue;
        FcChar8* family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
            std::strchr(reinterpret_cast<const char*>(family), ',')) {
          break;  // a family list would not name one face
        }
        FcChar8* fullName = nullptr;
        FcPatternGetString(set->fonts[i], FC_FULLNAME, 0, &fullName);
        // The face is named by its full name, or by the requested name when the font has none.
        found = ResolvedFace{fullName ? reinterpret_cast<const char*>(fullName) : name,
                             pango_fc_font_description_from_pattern(set->fonts[i], FALSE)};
        break;
      }
    }
    if (set) FcFontSetDestroy(set);
    if (found) break;
  }
  FcObjectSetDestroy(objects);
  if (found) faces_.emplace_back(name, *found);
  return found;
}

ResolvedFace FontLibrary::systemFace(FontWeight weight) {
  std::lock_guard lock(libraryMutex());
  // Looks up the full name, for example "Lato Semibold", through the same cache as custom fonts.
  if (auto face = findExact(std::string(defaults::systemFontFamily) + " " + weightName(weight))) return *face;
  // Without the Lato files: a family description still measures with some face.
  static PangoFontDescription* fallback = pango_font_description_from_string(defaults::systemFontFamily);
  return {defaults::systemFontFamily, fallback};
}

ResolvedFace FontLibrary::resolve(const Font& font) {
  // An empty custom name, or any system or text-style font, goes straight to the Lato face of its
  // resolved weight.
  if (font.kind == Font::Kind::custom && !font.name.empty()) {
    // The lock ends with this block, before systemFace, which takes the same non-recursive mutex
    // itself.
    std::unique_lock lock(libraryMutex());
    if (auto face = findExact(font.name)) return *face;
  }
  return systemFace(font.resolvedWeight());
}

}  // namespace Quellora::platform::ui
