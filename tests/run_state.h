#pragma once
// The seams the product keeps for its tests and fuzz targets, in one place.
// The run's own state is a run_context, which a test makes fresh; what this
// header resets is the state of the layers below it, each declared beside the
// code it reaches into:
//
//   cache_stream_reset                              the read stream's state (EMS pool untouched)
//   ems_substitute_reset, ems_substitute_pages_in_use, ems_substitute_handles_in_use
//                                                   size, empty and look into the EMS pool
//   console_set_sink, console_set_encoding, console_reset
//                                                   catch what the console prints, force an encoding
//   dos_set_create_hook                             where the BMP files go (memory instead of disk)
//   keys_reset                                      forget what standard input was
//   presenter_install                               a scripted presenter in place of a window
//   pc98_configure, trace_keep, trace_entries, trace_size, trace_unhandled
//                                                   choose the emulated machine, read what was done to it

#include "context/run_context.h"
#include "platform/host/console.h"
#include "platform/host/dos_file.h"
#include "platform/ml_ems.h"
#include "platform/ml_keys.h"
#include "platform/pc98/machine.h"
#include "platform/pc98/trace.h"
#include "platform/present/presenter.h"
#include "stream/cache_stream.h"

// Puts the state below the run back as a fresh process has it: the stream
// and its EMS pool, the console, the key input, the presenter and the
// emulated machine. Every test fixture and fuzz input starts from here.
void run_state_reset();
