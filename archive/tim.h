#pragma once
#include <cstdint>
#include <cstdio>

// Reads the TIM image that starts at the stream's position and emits one
// picture per colour table. `first_index` numbers the first picture; -1 names
// a TIM of at most one table after the archive alone and numbers the pictures
// of a TIM of several tables from 0. Records that are not 4- or 8-bit TIMs with
// colour tables, or whose size is outside the frame buffer, emit nothing.
// Leaves the stream anywhere.
void read_tim_set(FILE* stream, int first_index);

// As read_tim_set, for the TIM of entry `entry` of a layout whose entries
// carry fixed numbers: its pictures are numbered as `plan` says.
struct entry_numbering;
void read_tim_set_at_entry(FILE* stream, entry_numbering* plan, int entry);

// What the header of a supported TIM says.
struct tim_header {
  int64_t start;             // position of the TIM's first byte
  int colours;               // 16 (4-bit pixels) or 256 (8-bit pixels)
  uint16_t declared_tables;  // the table count as stored; 0 is taken as 1
  uint32_t held_tables;      // tables that the colour block's length holds
  int width;                 // in pixels
  int height;                // in rows
  int64_t pixels_at;         // first pixel byte
};

// Frame buffer limits of a TIM image, in 16-bit units and rows.
constexpr int tim_max_units = 1024;
constexpr int tim_max_rows = 512;

// Reads the header of the TIM at the stream's position; false (and *tim
// undefined) unless it is a 4- or 8-bit TIM with colour tables whose size lies
// inside the frame buffer. Bytes past the archive's end read as zero.
bool read_tim_header(FILE* stream, tim_header* tim);

// Pictures a TIM yields: its first table always, later ones as far as both the
// declared count and the colour block reach.
int tim_picture_count(const tim_header& tim);
