#pragma once


// What the program sets up for its own process before any window or office exists.

// A write on a connection whose other end died (the office killed during a call) must come back
// as an error of that call, not end the program by SIGPIPE without a word.
void IgnoreBrokenPipe();

// Ends the process at once, with nothing more run (no destructor, no waiting loop): for a program
// whose work is all stored.
[[noreturn]] void EndProcessNow();

// The order rows read at the start (100,000 of them on a server) come as millions of small
// pieces: the heap grows by large steps instead of 128 KiB at a time, which took a tenth of that
// read.
void GrowHeapInLargeSteps();

// The windows are Russian and show Russian dates and numbers whatever the machine's locale (an
// American locale made a Russian order window show 12/17/26): Russian becomes the process's
// default locale, which the widgets follow.
void UseRussianFormats();
