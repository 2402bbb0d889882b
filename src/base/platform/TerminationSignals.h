#pragma once

#include <functional>

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a kill, Ctrl+C) into a call on the event loop, so
// the program can end as if the manager closed it and save what it holds.
void OnTerminationSignal(std::function<void()> handler);
