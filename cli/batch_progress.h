// The progress of a long batch: one line on standard error, redrawn in place.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

// While a batch of more than a few hundred images runs, and only when standard error is a
// terminal, shows "N of M images, R per second" (without "of M" when the paths come from
// standard input and their number is not known ahead), at most ten times a second; the line
// is erased when the batch ends and before any other text goes to the same terminal, and
// drawn again after the next image.
class BatchProgress {
 public:
  // total: the number of images of the batch, when it is known before the batch starts.
  explicit BatchProgress(std::optional<std::size_t> total);
  ~BatchProgress();  // erases the line
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  void image_done();

 private:
  void draw(std::chrono::steady_clock::time_point now);

  std::optional<std::size_t> total_;
  std::size_t done_ = 0;
  bool enabled_ = false;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};

// Called before text goes to standard output or standard error: erases the progress line
// when one is shown on the terminal the text goes to.
void before_standard_output();
void before_error_output();
