#pragma once
#include <cstdio>

// Widest picture the row buffers take: a TIM can describe 1024 16-bit units,
// 4096 pixels at 4 bits.
constexpr int max_picture_width = 4096;

// Most source rows a picture may have: its line-doubled height still fits the
// 16-bit numbers that heights are.
constexpr int max_picture_height = 16383;

// One picture of w x h pixels whose rows stand top to bottom at the stream's
// position (4-bit: two pixels a byte, left pixel in the low nibble; 8-bit: one
// palette index a byte). palette and out_path are set beforehand. In converter
// mode the picture is saved at once; in viewer mode it is shown line-doubled,
// waited for, and saved on [S]. The stream is left just past the pixels.
// A picture larger than the limits above is passed over unseen and unsaved.
void emit_picture_4bpp(FILE* stream, int w, int h);
void emit_picture_8bpp(FILE* stream, int w, int h);

// The picture just emitted, whose first pixel byte is at the stream's
// position, in the colours now in palette (already on the screen, where the
// pixels were not drawn again): saved at once in converter mode, else waited
// for and saved on [S]. The stream is left anywhere.
void emit_recoloured_4bpp(FILE* stream, int w, int h);
void emit_recoloured_8bpp(FILE* stream, int w, int h);
