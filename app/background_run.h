#pragma once

#include <functional>

// Runs `work` on a thread of its own and waits for it in a local event loop,
// so that the windows repaint, their timers fire and `tick` runs every
// `tick_ms` meanwhile; returns once `work` has returned, and throws what it
// threw. The caller sees a blocking call, whose effects come in the same
// order as before.
void run_off_gui_thread(const std::function<void()>& work, const std::function<void()>& tick = {},
                        int tick_ms = 100);
