/*
 * Narrows a monitor's mode list to one target for a change, or to the list a menu offers. A change
 * request goes either to an exact-size search or to a fit search; both filter the modes first,
 * then rank the rest with a tuple key through the greatest or least helper, so the order of the
 * tuple members is the order of the preferences. The menu list instead merges rates per size,
 * sorts by area and filters last. An empty optional means that no mode qualified.
 */
#include "display/mode_choice.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
std::uint64_t area(const DisplayMode& m) { return std::uint64_t{m.w} * m.h; }

// Greatest mode by `key`; on equal keys the later one wins.
template <class Key>
std::optional<DisplayMode> greatest_by(const std::vector<DisplayMode>& modes, Key key) {
  std::optional<DisplayMode> best;
  for (const auto& m : modes) {
    if (!best || key(m) >= key(*best)) best = m;
  }
  return best;
}

// Least mode by `key`; on equal keys the earlier one wins.
template <class Key>
std::optional<DisplayMode> least_by(const std::vector<DisplayMode>& modes, Key key) {
  std::optional<DisplayMode> best;
  for (const auto& m : modes) {
    if (!best || key(m) < key(*best)) best = m;
  }
  return best;
}

std::optional<DisplayMode> choose_exact(const std::vector<DisplayMode>& modes, std::uint32_t w,
                                        std::uint32_t h, const DisplayMode& starting) {
  std::vector<DisplayMode> same_size;
  for (const auto& m : modes) {
    if (m.w == w && m.h == h) same_size.push_back(m);
  }
  // True ranks above false, so a starting rate of 60 beats 144; with a starting rate of 75 and
  // only 60 and 144 listed, the second member picks 144.
  return greatest_by(same_size, [&](const DisplayMode& m) {
    return std::make_tuple(m.hz == starting.hz, m.hz);
  });
}

std::optional<DisplayMode> choose_fitting(const std::vector<DisplayMode>& modes, ModeSize fit,
                                          const DisplayMode& starting) {
  std::vector<DisplayMode> candidates, fitting;
  for (const auto& m : modes) {
    if (m.w >= 800 && m.w <= starting.w && m.h >= 600 && m.h <= starting.h) candidates.push_back(m);
  }
  if (candidates.empty()) return std::nullopt;
  const double aspect = double(starting.w) / (starting.h == 0 ? 1.0 : double(starting.h));
  // Candidates are at least 600 high, so the division is safe.
  const auto aspect_matches = [&](const DisplayMode& m) {
    // The tolerance absorbs rounded sizes: 1366x768 (1.779) matches 16:9 (1.778), while 1680x1050
    // (1.6) does not.
    return std::fabs(double(m.w) / double(m.h) - aspect) < 0.03;
  };
  for (const auto& m : candidates) {
    if (m.w <= fit.w && m.h <= fit.h) fitting.push_back(m);
  }
  if (!fitting.empty()) {
    return greatest_by(fitting, [&](const DisplayMode& m) {
      return std::make_tuple(aspect_matches(m), area(m), m.hz == starting.hz, m.hz);
    });
  }
  // The flags are negated because the least key wins and false sorts first. Aspect outranks area:
  // from a 16:9 start, 1280x720 beats the smaller 800x600.
  return least_by(candidates, [&](const DisplayMode& m) {
    return std::make_tuple(!aspect_matches(m), area(m), m.hz != starting.hz);
  });
}

}  // namespace

std::optional<DisplayMode> choose_display_mode(const std::vector<DisplayMode>& modes,
                                               std::optional<std::uint32_t> w,
                                               std::optional<std::uint32_t> h,
                                               std::optional<ModeSize> fit,
                                               const DisplayMode& starting) {
  // A lone dimension is ignored, so w with a fit is treated as a fit request.
  if (w && h) return choose_exact(modes, *w, *h, starting);
  if (fit) return choose_fitting(modes, *fit, starting);
  return std::nullopt;
}

std::vector<DisplayMode> offered_display_modes(const std::vector<DisplayMode>& modes,
                                               std::optional<ModeSize> limit,
                                               std::uint32_t preferred_rate) {
  std::vector<DisplayMode> sizes;
  for (const auto& m : modes) {
    auto entry = std::find_if(sizes.begin(), sizes.end(),
                              [&](const DisplayMode& s) { return s.same_size(m); });
    if (entry == sizes.end()) {
      // Once an entry holds the preferred rate, no other rate replaces it. With 60 preferred, 50,
      // 144, 75 ends at 144, and 75, 60, 144 ends at 60.
      sizes.push_back(m);
    } else if (m.hz == preferred_rate || (entry->hz != preferred_rate && m.hz > entry->hz)) {
      entry->hz = m.hz;
    }
  }
  std::stable_sort(sizes.begin(), sizes.end(),
                   [](const DisplayMode& a, const DisplayMode& b) { return area(a) > area(b); });
  std::vector<DisplayMode> offered;
  for (const auto& m : sizes) {
    if (m.w < 800 || m.h < 600) continue;
    if (limit && (m.w > limit->w || m.h > limit->h)) continue;
    offered.push_back(m);
  }
  return offered;
}
