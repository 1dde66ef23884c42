#include "DemoIndex.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace QuelloraHost {

namespace {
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

std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", s);
  return text;
}

constexpr const char* style = R"(<style>
body { font-family: sans-serif; margin: 16px; background: #f4f4f6; color: #111; }
.frame { display: none; }
.frame:target, .frame.shown { display: block; }
.bar { margin: 8px 0; }
.bar button { font-size: 15px; margin-right: 8px; }
.event { font-weight: bold; }
.error { color: #b00020; white-space: pre-wrap; }
img { border: 1px solid #ccc; }
</style>)";

// Shows one frame at a time; the hash names the frame, so image-map links work.
constexpr const char* script = R"(<script>
const frames = document.querySelectorAll('.frame');
let current = 0;
function show(index) {
  current = Math.max(0, Math.min(frames.length - 1, index));
  frames.forEach((f, i) => f.classList.toggle('shown', i === current));
  if (location.hash !== '#f' + current) history.replaceState(null, '', '#f' + current);
}
function fromHash() {
  const m = /^#f(\d+)$/.exec(location.hash);
  show(m ? Number(m[1]) : current);
}
window.addEventListener('hashchange', fromHash);
document.addEventListener('keydown', e => {
  if (e.key === 'ArrowRight') show(current + 1);
  if (e.key === 'ArrowLeft') show(current - 1);
});
document.getElementById('prev').onclick = () => show(current - 1);
document.getElementById('next').onclick = () => show(current + 1);
fromHash();
</script>)";
}  // namespace

void writeDemoIndex(const std::filesystem::path& folder, const std::vector<DemoFrame>& frames,
                    const std::optional<std::string>& error) {
  std::ofstream out(folder / "index.html", std::ios::binary);
  if (!out) throw std::runtime_error("cannot write " + (folder / "index.html").string());
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Quellora screens</title>\n"
      << style << "\n</head>\n<body>\n<h1>Quellora screens</h1>\n";
  if (error) out << "<p class=\"error\">" << escaped(*error) << "</p>\n";
  out << "<div class=\"bar\"><button id=\"prev\">&larr; Previous</button><button id=\"next\">Next &rarr;</button>"
      << "<span>" << frames.size() << " frames; arrow keys step</span></div>\n";
  for (size_t i = 0; i < frames.size(); ++i) {
    const DemoFrame& frame = frames[i];
    out << "<div class=\"frame\" id=\"f" << i << "\">\n<p>Frame " << i + 1 << " of " << frames.size() << " at "
        << seconds(frame.seconds) << ": <span class=\"event\">" << escaped(frame.event) << "</span></p>\n"
        << "<img src=\"" << escaped(frame.file) << "\" usemap=\"#map" << i << "\" alt=\"frame " << i + 1 << "\">\n"
        << "<map name=\"map" << i << "\">\n";
    for (const FrameArea& area : frame.areas) {
      out << "<area shape=\"rect\" coords=\"" << area.x0 << ',' << area.y0 << ',' << area.x1 << ',' << area.y1
          << "\" alt=\"" << escaped(area.label) << "\" title=\"" << escaped(area.label);
      if (area.link) out << " (tapped: frame " << *area.link + 1 << ")\" href=\"#f" << *area.link;
      out << "\">\n";
    }
    out << "</map>\n</div>\n";
  }
  out << script << "\n</body>\n</html>\n";
}

}  // namespace QuelloraHost
