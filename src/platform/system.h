// The few facts the program asks of the running system.
#pragma once

#include <cstdint>
#include <string>

namespace corvelle {

// Logical dots per inch of the screen, which a resolution of 0 stands for.
int ScreenDpi();

// The process's current directory (absolute). Read, never changed.
std::string CurrentDirectory();

// The number of processors this process may run on (at least 1).
int AvailableCores();

// The absolute path of the running program's own file, links resolved; ""
// when the system cannot tell.
std::string ExecutablePath();

// Makes a write past the process's file-size limit (ulimit -f) fail with
// EFBIG, reported like any other write error, instead of the system ending
// the program halfway through a file. Called once at start.
void ReportFileSizeLimitAsError();

// A moment (nanoseconds since the epoch) in the local time zone, written
// as Exif writes dates: "YYYY:MM:DD HH:MM:SS".
std::string LocalTimeText(std::int64_t nanoseconds);

}  // namespace corvelle
