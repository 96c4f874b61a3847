// A large picture is drawn in horizontal stripes at once: the thread that draws it takes one
// stripe after another, and a few helper threads of the display's own take the others meanwhile.
// The helpers sleep while no picture is drawn and never push a busy thread off its core: where
// the cores are taken (the grab thread, the encoders), the drawing thread draws the stripes a
// helper did not start. Every stripe writes pixels of its own, so the picture is the same pixels
// however many threads drew it.
#pragma once

#include <functional>

namespace dorvdisplay {

// Pictures of fewer pixels are drawn by one thread: waking helpers costs more than they save
// there (a grid cell's picture, 742x417, measures no faster striped).
constexpr long kLeastStripedPixels = 512L * 1024;

// The most stripes a picture is drawn in: the picture's write soon fills the memory's bandwidth,
// more threads only add wake-ups.
constexpr int kMostStripes = 4;

// How many stripes a picture of `pixels` pixels is drawn in: 1 below kLeastStripedPixels or
// where the process may use fewer than four CPUs (affinity and cgroup quota), else half the
// CPUs it may use, at most kMostStripes; what setPictureStripes set, where it set a count.
int pictureStripes(long pixels);

// Tests and measurements: every picture that can be striped drawn in `count` stripes whatever
// its size (1: by one thread); 0 returns to pictureStripes's own choice. Helpers are started as
// the count needs them, whatever the CPUs.
void setPictureStripes(int count);

// Runs part(0), ..., part(count - 1), each once, on the calling thread and the helpers, and
// returns when all have returned. The parts must touch disjoint data. Where another picture
// holds the helpers, the calling thread runs every part itself.
void runStripes(int count, const std::function<void(int)>& part);

}  // namespace dorvdisplay
