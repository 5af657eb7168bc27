/*
 * Sleeps until a steady-clock deadline, looping in case sleep_until wakes early.
 */
#include "pause.h"

#include <chrono>
#include <thread>

void steadyPause(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_until(until);
}
