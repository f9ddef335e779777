// Transfer progress on a progress bar, for the HTTP client's work events: the bar shows the
// part received when the size is known and a busy sweep when it is not. Each call paints the
// bar at once, because no timer ticks and no repaint waits its turn while a transfer holds the
// GUI thread.
#pragma once

#include <cstdint>

#include "platform/vcl/comctrls.h"

// OnWorkBegin: Max becomes the announced size; 0 (none announced) starts the busy sweep.
void ShowWorkBegin(vcl::TProgressBar& bar, std::int64_t total);
// OnWork: Position becomes the count so far.
void ShowWork(vcl::TProgressBar& bar, std::int64_t count);
// OnWorkEnd: a busy sweep stops and shows what arrived as a full bar.
void ShowWorkEnd(vcl::TProgressBar& bar);
