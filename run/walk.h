#pragma once

#include "archive/catalogue.h"
#include "context/run_context.h"
#include "view/view_session.h"

// What the walk does with each archive it finds: an object with what it
// keeps from one archive to the next.
class archive_consumer {
 public:
  virtual ~archive_consumer() = default;
  // Reads the archive's pictures from its catalogue: converts, lists or
  // checks them.
  virtual outcome consume(run_context* ctx, const archive_catalogue& catalogue) = 0;
  // A file no layout reads (the listing lists it).
  virtual void unsupported(run_context*, const archive_catalogue&) {}
  // The listing prints no console line per archive, lists a file no layout
  // reads as unsupported and one that cannot be opened with why, and tells
  // errors on standard error alone.
  virtual bool listing() const { return false; }
  // An archive at `path` that cannot be opened, `why`: the listing lists it
  // and goes on (only a listing is asked).
  virtual void not_opened(run_context*, const char* /*path*/, const char* /*why*/) {}
  // The consumer that shows each file's console line and damage itself once
  // every file is read: the walk shows neither (and hands it the files no
  // layout reads too, through unsupported).
  virtual bool shows_lines_later() const { return false; }
};

// Walks the regular files that match `pattern` (DOS wildcards in its last
// part), in ascending byte order of their names, and hands each archive's
// catalogue to `consumer`, after its console line (its name as the path split
// cuts it, or the unsupported-format text). Damage is told once the
// archive's line is ended. A pattern that matches nothing is told on
// standard error, and so is each name it matches that is no file (a dangling
// link, a link loop, a FIFO, a device; not a folder), skipped and noted as
// damage is. Stops where the consumer stops or fails (`catalogue` then holds
// the archive still open, for the run's end), where an archive cannot be
// opened and where a path is too long for the host (nothing open then). A
// listing goes on past an archive that cannot be opened (told at once, and
// listed with why), and gives fail once it has listed every file.
outcome walk_archives(run_context* ctx, const char* pattern, archive_consumer& consumer,
                      archive_catalogue* catalogue);

// Viewer mode over the same files in the same order, which the keys move
// among both ways: the list of matching paths handed to a viewer session
// (view/view_session.h), which enters each file as walk_archives does. Comes
// back as the session ends, past the last file or where the user stops or an
// error fails it; view_in_progress(session) is the archive still open then.
outcome walk_for_viewer(run_context* ctx, const char* pattern, view_session* session);
