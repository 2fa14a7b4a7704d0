// The progress line of a batch, drawn with a carriage return and erased with spaces, which
// every terminal and console window understands.
#include "cli/batch_progress.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/host_file.h"

namespace {

constexpr std::size_t kMostImagesWithoutProgress = 300;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// What is on the terminal now: the width of the progress line shown (0 when none).
struct ShownLine {
  std::size_t width = 0;
  bool output_is_terminal = false;  // standard output shows on a terminal too
};
ShownLine shown;

void erase_line() {
  if (shown.width == 0) return;
  std::string blank = "\r" + std::string(shown.width, ' ') + "\r";
  std::fputs(blank.c_str(), stderr);
  shown.width = 0;
}

}  // namespace

BatchProgress::BatchProgress(std::optional<std::size_t> total)
    : total_(total), start_(std::chrono::steady_clock::now()) {
  bool long_batch = !total_ || *total_ > kMostImagesWithoutProgress;
  enabled_ = long_batch && is_terminal(stderr);
  if (enabled_) shown.output_is_terminal = is_terminal(stdout);
}

BatchProgress::~BatchProgress() {
  if (!enabled_) return;
  std::fflush(stdout);
  erase_line();
}

void BatchProgress::image_done() {
  ++done_;
  if (!enabled_ || (!total_ && done_ <= kMostImagesWithoutProgress)) return;
  auto now = std::chrono::steady_clock::now();
  // A line erased for other text is drawn again at once, below that text.
  if (drawn_ && shown.width != 0 && now - last_draw_ < kRedrawInterval) return;
  draw(now);
}

void BatchProgress::draw(std::chrono::steady_clock::time_point now) {
  double seconds = std::chrono::duration<double>(now - start_).count();
  unsigned long long rate =
      seconds > 0 ? static_cast<unsigned long long>(static_cast<double>(done_) / seconds) : 0;
  char text[96];
  if (total_) {
    std::snprintf(text, sizeof text, "%zu of %zu images, %llu per second", done_, *total_, rate);
  } else {
    std::snprintf(text, sizeof text, "%zu images, %llu per second", done_, rate);
  }
  std::string line = std::string("\r") + text;
  std::size_t width = line.size() - 1;
  // A shorter line than the one before covers the rest of it with spaces.
  if (width < shown.width) line.append(shown.width - width, ' ');
  std::fflush(stdout);  // what the batch printed comes before the line
  std::fputs(line.c_str(), stderr);
  shown.width = std::max(width, shown.width);
  drawn_ = true;
  last_draw_ = now;
}

void before_standard_output() {
  if (shown.width != 0 && shown.output_is_terminal) erase_line();
}

void before_error_output() { erase_line(); }
