#pragma once
// The seams the product keeps for its tests and fuzz targets, in one place.
// A run stands on services (run_services: the host, the console, the
// presenter, the read stream, the trace), which a test makes itself; these
// are the ones every test starts from, fresh for each test:
//
//   test_io()                    the system host, a console, no presenter, the read stream
//   test_services()              the same as a run's services, for a run_context
//   catch_console(fn)            what the console prints goes to fn instead
//   ems_substitute_start         size the EMS board; ems_substitute_*_in_use look into it
//   pc98_configure, trace_keep, trace_entries, trace_size, trace_unhandled
//                                choose the emulated machine, read what was done to it
//
// Where a real file is not the point, a test hands down a host of its own
// over test_io().system: tests/forwarding_host.h (override a call or two),
// tests/memory_files_host.h (files made whole kept in memory).

#include <memory>

#include "context/run_context.h"
#include "platform/host/console.h"
#include "platform/host/system_host.h"
#include "platform/ml_ems.h"
#include "platform/pc98/machine.h"
#include "platform/pc98/trace.h"
#include "platform/present/presenter.h"
#include "stream/cache_stream.h"

struct test_io_parts {
  system_host system;
  console out{system};
  no_presenter none{system};
  cache_stream stream{system};
};

// The services of the test running now.
test_io_parts& test_io();
run_services test_services();

// What the console prints goes to `sink` (null: standard output again); the
// console's encoding is UTF-8 unless a test sets it.
void catch_console(void (*sink)(const char* data, size_t size));

// Puts the state below the run back as a fresh process has it: new services
// (the host, console, presenter, stream), the EMS board at its default size
// and empty, and the emulated machine. Every test fixture and fuzz input
// starts from here.
void run_state_reset();
