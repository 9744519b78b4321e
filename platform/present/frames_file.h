#pragma once
#include <cstddef>

#include "platform/host/dos_path.h"

// The files the frames presenter makes in its folder, which may be shared
// with others: each is first made under a fresh name that cannot have been
// there (O_EXCL, O_NOFOLLOW: never a file or link planted in advance), then
// renamed to its own name (a link planted under that name is replaced, not
// followed). Every such file still under its temporary name is known by slot,
// so that a signal that ends the process removes it first.

constexpr int temp_slots = 40;
constexpr size_t temp_path_room = host_path_max + 64;

// Makes a new file in `dir`, named after `name` (".NAME.RANDOM.part"), held
// in `slot`: its descriptor, or -1 with errno set. Signals are held off
// while it is made, so that none finds it unregistered. Made from one thread
// only; the others may commit and discard.
int temp_create(int slot, const char* dir, const char* name);

// Renames the slot's file to `path`; false with errno set (the file then
// stays held: discard it).
bool temp_commit(int slot, const char* path);

// Removes the slot's file, if it has one.
void temp_discard(int slot);

// A hand-over that a signal must not cut in two (frames.tsv's line written,
// then its frame renamed into place): a signal that ends the process waits
// for one begun, and none begins once it came (false: do nothing). One
// thread at a time.
bool hand_over_begin();
void hand_over_end();

// Signals that end the process, held off on the calling thread until
// signals_release.
void signals_hold();
void signals_release();
