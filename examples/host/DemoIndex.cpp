/*
 * Writes index.html for a folder of demo frames: one block per frame with its image, time, event
 * and an image map of labelled areas, plus a bar and a script that show one frame at a time. Each
 * image is given its point size, read from the PNG header, so the script can scale the image and
 * its map areas together. Areas that carry a link point at the frame a tap led to as #fN with N
 * counted from 0, the form the script's hash handler reads.
 */
#include "DemoIndex.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace QuelloraHost {

namespace {
constexpr int snapshotScale = 2;  // ScreenHost::snapshot draws at scale 2

// Escapes the five characters that matter in HTML text and quoted attributes; every value taken
// from a frame passes through it.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Three decimals and a unit: 1.5 gives "1.500 s".
std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", s);
  return text;
}

struct PointSize {
  int width = 0, height = 0;
};

// The size a PNG frame shows at: its pixels over the snapshot scale (0 x 0 when unreadable).
PointSize pointSizeOf(const std::filesystem::path& png) {
  // A PNG starts with an 8-byte signature and then the IHDR chunk, whose width and height sit
  // big-endian at bytes 16 and 20; a file shorter than 24 bytes gives 0 x 0, and a height of 0
  // makes the page script leave that image unscaled.
  unsigned char header[24] = {};
  std::ifstream in(png, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return {};
  auto big = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  // A frame of 750 x 1624 pixels shows at 375 x 812 points.
  return {big(16) / snapshotScale, big(20) / snapshotScale};
}

constexpr const char* style = R"(<style>
html, body { margin: 0; }
body { font-family: sans-serif; background: #f4f4f6; color: #111; }
.bar { position: sticky; top: 0; z-index: 1; display: flex; flex-wrap: wrap; align-items: center; gap: 8px;
       padding: 8px 16px; background: #e8e8ecf0; border-bottom: 1px solid #ccc; }
.bar h1 { font-size: 16px; margin: 0 8px 0 0; }
.bar button { font-size: 15px; }
.frame { display: none; padding: 8px 16px; }
.frame.shown { display: block; }
.frame p { margin: 0 0 8px; }
.event { font-weight: bold; }
.error { color: #b00020; white-space: pre-wrap; margin: 8px 16px; }
img { display: block; border: 1px solid #ccc; }
</style>)";

// One frame at a time: the buttons and arrow keys step, a tapped button's link
// (#fN) opens the frame it led to. A frame fits the window's height (never above its
// point size), and its image map's areas (written in points) follow its scale.
constexpr const char* script = R"(<script>
const frames = document.querySelectorAll('.frame');
document.querySelectorAll('area').forEach(a => { a.dataset.points = a.coords; });
let current = 0;
function fit() {
  const image = frames[current].querySelector('img');
  const height = Number(image.getAttribute('height'));
  if (!height) return;
  const top = image.getBoundingClientRect().top + window.scrollY + image.clientTop;
  const scale = Math.min(1, Math.max(0.25, (innerHeight - top - 12) / height));  // below: its border and padding
  image.style.width = image.getAttribute('width') * scale + 'px';
  image.style.height = height * scale + 'px';
  frames[current].querySelectorAll('area').forEach(a => {
    a.coords = a.dataset.points.split(',').map(v => Math.round(v * scale)).join(',');
  });
}
function show(index) {
  current = Math.max(0, Math.min(frames.length - 1, index));
  frames.forEach((f, i) => f.classList.toggle('shown', i === current));
  document.getElementById('position').textContent = 'frame ' + (current + 1) + ' of ' + frames.length;
  window.scrollTo(0, 0);
  fit();
}
function step(delta) {
  show(current + delta);
  history.replaceState(null, '', '#f' + current);
}
function fromHash() {
  const m = /^#f(\d+)$/.exec(location.hash);
  show(m ? Number(m[1]) : 0);
}
window.addEventListener('hashchange', fromHash);
document.addEventListener('keydown', e => {
  if (e.key !== 'ArrowRight' && e.key !== 'ArrowLeft') return;
  e.preventDefault();
  step(e.key === 'ArrowRight' ? 1 : -1);
});
document.getElementById('prev').onclick = () => step(-1);
document.getElementById('next').onclick = () => step(1);
window.addEventListener('DOMContentLoaded', fromHash);
window.addEventListener('resize', fit);
</script>)";
}  // namespace

void writeDemoIndex(const std::filesystem::path& folder, const std::vector<DemoFrame>& frames,
                    const std::optional<std::string>& error) {
  // Binary mode keeps the "\n" line ends as written; a folder that cannot be written throws before
  // anything is output.
  std::ofstream out(folder / "index.html", std::ios::binary);
  if (!out) throw std::runtime_error("cannot write " + (folder / "index.html").string());
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Quellora screens</title>\n"
      << style << "\n</head>\n<body>\n";
  // The position span shows only the frame count until the script replaces it with the current
  // position.
  out << "<div class=\"bar\"><h1>Quellora screens</h1><button id=\"prev\">&larr; Previous</button>"
      << "<button id=\"next\">Next &rarr;</button><span id=\"position\">" << frames.size()
      << " frames</span><span>(arrow keys step; a tapped button links the frame it led to)</span></div>\n";
  // The error goes above all frames, escaped, in the style's red pre-wrapped paragraph.
  if (error) out << "<p class=\"error\">" << escaped(*error) << "</p>\n";
  // Frame i's image uses the map named map<i>, so areas never apply to another frame.
  for (size_t i = 0; i < frames.size(); ++i) {
    // Only the first frame gets the shown class, so the page shows one frame even before the
    // script runs.
    const DemoFrame& frame = frames[i];
    const PointSize size = pointSizeOf(folder / frame.file);
    // No element carries the id a link names (#fN), so following one never scrolls the page.
    out << "<div class=\"frame" << (i == 0 ? " shown" : "") << "\">\n<p>Frame " << i + 1 << " of "
        << frames.size() << " at " << seconds(frame.seconds) << ": <span class=\"event\">" << escaped(frame.event)
        << "</span></p>\n<img src=\"" << escaped(frame.file) << "\" width=\"" << size.width << "\" height=\""
        << size.height << "\" usemap=\"#map" << i << "\" alt=\"" << escaped(frame.texts.empty() ? "frame " + std::to_string(i + 1) : frame.texts)
        << "\">\n<map name=\"map" << i << "\">\n";
    // A point in two areas follows the first: the tapped buttons' links come first.
    std::vector<FrameArea> areas = frame.areas;
    // stable_partition keeps the original order within each group, linked areas before unlinked
    // ones.
    std::stable_partition(areas.begin(), areas.end(), [](const FrameArea& area) { return area.link.has_value(); });
    for (const FrameArea& area : areas) {
      out << "<area shape=\"rect\" coords=\"" << area.x0 << ',' << area.y0 << ',' << area.x1 << ',' << area.y1
          << "\" alt=\"" << escaped(area.label) << "\" title=\"" << escaped(area.label);
      // The link is zero-based: the title counts from 1 while the href keeps the #fN that fromHash
      // reads, so link 2 shows as "frame 3" and goes to #f2.
      if (area.link) out << " (tapped: frame " << *area.link + 1 << ")\" href=\"#f" << *area.link;
      out << "\">\n";
    }
    out << "</map>\n</div>\n";
  }
  // The script comes last, after the prev and next buttons and all frames it looks up when it
  // runs.
  out << script << "\n</body>\n</html>\n";
}

}  // namespace QuelloraHost
