#pragma once
#include <cstddef>
#include <cstdint>

// The framing of a PNG file, shared by the frames the presenter writes and
// the pictures the program exports: the signature, big-endian fields, and
// chunks laid out in place (length, type, data, CRC).

constexpr uint8_t png_signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// A chunk's length, type and CRC around its data.
constexpr size_t png_chunk_overhead = 12;

void png_put_be32(uint8_t* at, uint32_t value);

// Fills in the length, type and CRC of the chunk at `at` whose `length` data
// bytes are already in place after its 8-byte head; where the next one goes.
uint8_t* png_close_chunk(uint8_t* at, const char type[4], size_t length);

// The 13 data bytes of an IHDR chunk: `bits` a sample, `colour_type` (2
// red, green, blue; 3 indexes), deflate, adaptive filters, no interlace.
void png_header_fields(uint8_t* at, uint32_t width, uint32_t height, uint8_t bits, uint8_t colour_type);
