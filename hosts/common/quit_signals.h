// SIGTERM, SIGINT and SIGHUP ask the program to end: every host on the machine ends the run on
// them as closing the window does, giving the display or the terminal back, with status 0. They
// are taken as input, not in handlers: blocked in every thread and read from a descriptor that a
// host waits on beside its other input.
#pragma once

namespace hosts {

// Readable once one of them has arrived. The first call blocks them in the calling thread, so it
// must come before any other thread starts, for every later thread to inherit the block. One
// ignored from the start (as under nohup, or SIGINT in a background job) stays ignored. -1 when
// the system gives no such descriptor.
int QuitSignalDescriptor();

// Whether one has arrived since the last call; never waits.
bool QuitSignalArrived();

}  // namespace hosts
