// How long the renderer takes for each built-in manual and for 1 MiB documents made to hurt
// it, as the median of many runs: the time per KiB against the Spanish manual's ("ratio"), and
// the time per KiB of the same kind of document twice as long against it ("x2 size", from the
// fastest runs: about 1 when the time grows with the length, 2 when it grows with its square;
// smaller documents would fit the processor's caches and make a fair comparison impossible). Built natively and for Windows;
// tools/bench-manual runs both. Not a test: it prints figures, and marks a document whose time
// per KiB is more than twice the manual's, or that grows faster than its length.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "embedded_files.h"
#include "base/app_info.h"
#include "manual/manual_document.h"

namespace {

// Keeps the compiler from dropping a render whose result is unused.
std::size_t sink = 0;

struct Timing {
  double median_us;
  double fastest_us;  // the least disturbed by whatever else the machine runs
};

// The runs' times in microseconds; runs repeat until about half a second has passed.
Timing time_renders(const std::string& document) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  const Clock::time_point start = Clock::now();
  while (times.size() < 5 || (times.size() < 2000 && Clock::now() - start < std::chrono::milliseconds(500))) {
    const Clock::time_point before = Clock::now();
    sink += render_manual(document, APP_VERSION).page.html.size();
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
  }
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return {times[times.size() / 2], *std::min_element(times.begin(), times.end())};
}

std::string repeat(std::string_view piece, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + piece.size());
  while (text.size() < bytes) text += piece;
  return text;
}

std::string deeper_and_deeper(std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += std::string(i % 400, ' ') + (i % 3 ? "- a\n" : "1. b\n");
  return text;
}

// A document of about the given size made to hurt the renderer.
using Maker = std::function<std::string(std::size_t bytes)>;

const std::vector<std::pair<std::string, Maker>> PATHOLOGICAL = {
    {"stars", [](std::size_t n) { return std::string(n, '*'); }},
    {"star space", [](std::size_t n) { return repeat("* ", n); }},
    {"opening brackets", [](std::size_t n) { return std::string(n, '['); }},
    {"links never closed", [](std::size_t n) { return repeat("[a](", n); }},
    {"links closed at the end", [](std::size_t n) { return repeat("[a](x", n) + ")"; }},
    {"links", [](std::size_t n) { return repeat("[a](#b) ", n); }},
    {"back-quotes", [](std::size_t n) { return std::string(n, '`'); }},
    {"one long line", [](std::size_t n) { return std::string(n, 'a'); }},
    {"quotes", [](std::size_t n) { return std::string(n, '"'); }},
    {"table bars", [](std::size_t n) { return repeat("|\n", n); }},
    {"cells", [](std::size_t n) { return std::string("|").append(repeat("a|", n)); }},
    {"notes in notes", [](std::size_t n) { return repeat("> ", n); }},
    {"deeper and deeper", deeper_and_deeper},
    {"list kinds alternating", [](std::size_t n) { return repeat("1. a\n- b\n", n); }},
    {"equal headings", [](std::size_t n) { return repeat("## a\n", n); }},
    {"comment openers", [](std::size_t n) { return repeat("<!--\n", n); }},
    {"continuation lines", [](std::size_t n) { return std::string("- a\n").append(repeat("  b\n", n)); }},
    {"all of these in turn", [](std::size_t n) {
       std::string text;
       while (text.size() < n) {
         text += std::string(4096, '*') + "\n" + std::string(4096, '[') + "\n" + repeat("[a](", 4096) + "\n" +
                 std::string(4096, '`') + "\n" + repeat("|\n", 4096) + "\n" + repeat("## a\n", 4096) + "\n" +
                 repeat("1. a\n- b\n", 4096) + "\n" + deeper_and_deeper(4096) + "\n";
       }
       return text;
     }},
};

double kib_of(const std::string& document) { return document.size() / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  // An argument picks the documents whose name contains it; the manuals always run, being the
  // measure of the others.
  const std::string_view only = argc > 1 ? argv[1] : "";
  constexpr std::size_t MIB = 1 << 20;

  std::printf("%-28s %8s %12s %10s %8s %8s\n", "document", "KiB", "median us", "us/KiB", "ratio", "x2 size");
  const double reference = time_renders(std::string(MANUAL_ES)).median_us / kib_of(std::string(MANUAL_ES));
  for (const auto& [name, manual] : {std::pair{"manual_es", MANUAL_ES}, std::pair{"manual_en", MANUAL_EN}}) {
    const std::string document(manual);
    const double us = time_renders(document).median_us;
    std::printf("%-28s %8.1f %12.1f %10.2f %8.2f\n", name, kib_of(document), us, us / kib_of(document),
                us / kib_of(document) / reference);
  }
  std::vector<std::pair<std::string, Maker>> documents = {
      {"manual_es to 1 MiB", [](std::size_t n) { return repeat(std::string(MANUAL_ES) + "\n", n); }}};
  documents.insert(documents.end(), PATHOLOGICAL.begin(), PATHOLOGICAL.end());
  for (const auto& [name, make] : documents) {
    if (name.find(only) == std::string::npos) continue;
    const std::string document = make(MIB);
    const Timing timing = time_renders(document);
    const double us = timing.median_us;
    const double kib = kib_of(document);
    const double ratio = us / kib / reference;
    // The growth compares the fastest runs: medians swing with the machine's other load.
    const std::string twice = make(2 * MIB);
    const double growth = time_renders(twice).fastest_us / kib_of(twice) / (timing.fastest_us / kib);
    std::printf("%-28s %8.1f %12.1f %10.2f %8.2f %8.2f%s%s\n", name.c_str(), kib, us, us / kib, ratio, growth,
                ratio > 2 ? "  over 2x the manual" : "", growth > 1.6 ? "  grows faster than its length" : "");
  }
  return sink == 0;
}
