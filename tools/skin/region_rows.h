#pragma once
// Region data from an outline given row by row: each pixel row of a shape
// is one span [left, right); neighbouring rows with the same span form one
// band, so the rectangles come out in the banded order the window system's
// read-back produces (sorted by top, bands not overlapping, none empty).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace regions {

struct Span {
  int left, right;
};

struct Rect {
  int32_t left, top, right, bottom;
  bool operator==(const Rect&) const = default;
};

inline std::vector<Rect> bandedRects(int top, int bottom, const std::function<Span(int)>& row) {
  std::vector<Rect> rects;
  for (int y = top; y < bottom; ++y) {
    const Span s = row(y);
    if (s.right <= s.left) continue;
    if (!rects.empty() && rects.back().bottom == y && rects.back().left == s.left &&
        rects.back().right == s.right)
      rects.back().bottom = y + 1;
    else
      rects.push_back({s.left, y, s.right, y + 1});
  }
  return rects;
}

// The same for outlines with any number of spans in a row (left to right,
// not touching): rows with equal spans form one band of rectangles.
inline std::vector<Rect> bandedRectsOfSpans(int top, int bottom,
                                            const std::function<std::vector<Span>(int)>& row) {
  std::vector<Rect> rects;
  std::vector<Span> band;
  int bandTop = top;
  auto close = [&](int y) {
    for (const Span& s : band)
      rects.push_back({s.left, bandTop, s.right, y});
  };
  for (int y = top; y < bottom; ++y) {
    std::vector<Span> spans = row(y);
    const bool same = spans.size() == band.size() &&
                      std::equal(spans.begin(), spans.end(), band.begin(), [](Span a, Span b) {
                        return a.left == b.left && a.right == b.right;
                      });
    if (same) continue;
    close(y);
    band = std::move(spans);
    bandTop = y;
  }
  close(bottom);
  return rects;
}

inline Rect boundOf(const std::vector<Rect>& rects) {
  if (rects.empty()) return {0, 0, 0, 0};
  Rect b = rects.front();
  for (const Rect& r : rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// One RGNDATA block: the 32-byte header and the rectangles, little-endian.
inline std::string regionData(const std::vector<Rect>& rects) {
  std::string out;
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const Rect b = boundOf(rects);
  put(32);
  put(1);
  put(static_cast<uint32_t>(rects.size()));
  put(static_cast<uint32_t>(16 * rects.size()));
  for (int32_t v : {b.left, b.top, b.right, b.bottom})
    put(static_cast<uint32_t>(v));
  for (const Rect& r : rects)
    for (int32_t v : {r.left, r.top, r.right, r.bottom})
      put(static_cast<uint32_t>(v));
  return out;
}

} // namespace regions
