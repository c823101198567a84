// The terminal, when a standard stream goes to one: whether a status line
// may be drawn there and how wide it is. It knows nothing of what is drawn.
#pragma once

namespace corvelle {

// True when standard error goes to a terminal that understands carriage
// return and "erase to end of line" (a TERM other than "dumb"). False for a
// file, a pipe, or when the system cannot tell.
bool StandardErrorIsSmartTerminal();

// The width in columns of the terminal that standard error goes to, or 0
// when it is no terminal or does not tell its size.
int StandardErrorColumns();

}  // namespace corvelle
