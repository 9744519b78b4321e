#pragma once

// Makes the process safe to run, before it opens anything: descriptors 0, 1
// and 2 open (on /dev/null where they were closed), so that no archive or
// picture takes the place of a standard stream; what standard input is, learnt
// while it is still the caller's; and a file-size limit met as a write that
// fails rather than as the end of the process.
void host_guard_process();
