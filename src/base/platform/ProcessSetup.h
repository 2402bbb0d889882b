#pragma once


// What the program sets up for its own process before any window or office exists.

// A write on a connection whose other end died (the office killed during a call) must come back
// as an error of that call, not end the program by SIGPIPE without a word.
void IgnoreBrokenPipe();

// The windows are Russian and show Russian dates and numbers whatever the machine's locale (an
// American locale made a Russian order window show 12/17/26): Russian becomes the process's
// default locale, which the widgets follow.
void UseRussianFormats();
