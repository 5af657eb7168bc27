#pragma once

#include <functional>

// Sends pause the user-interface thread (1 ms between datagrams, 10 ms in parameter reads).
// Every pause goes through one of these, so tests can record pauses instead of waiting.
using PauseFunction = std::function<void(int milliseconds)>;

// Sleeps on a steady clock.
void steadyPause(int milliseconds);
