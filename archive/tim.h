#pragma once
#include <cstdint>
#include <cstdio>

#include "stream/cache_stream.h"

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
bool read_tim_header(cache_stream& via, FILE* stream, tim_header* tim);

// Pictures a TIM yields: its first table always, later ones as far as both the
// declared count and the colour block reach.
int tim_picture_count(const tim_header& tim);

// Where colour table `table` of the TIM begins.
int64_t tim_table_at(const tim_header& tim, int table);

// The first byte past the TIM's pixels: how far a reader of it reads.
int64_t tim_end(const tim_header& tim);
