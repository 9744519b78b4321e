#pragma once
#include <cstdint>

// The PC-98 hardware as the screen code reaches it directly: byte ports and
// real-mode memory (segment:offset). On the host these go to the emulated
// machine (platform/pc98); an access no device answers reads 0xFF.

void hw_port_write(uint16_t port, uint8_t value);
uint8_t hw_port_read(uint16_t port);

// A 16-bit little-endian write to segment:offset.
void hw_poke16(uint16_t segment, uint16_t offset, uint16_t value);

// Copies `bytes` between program memory and the real-mode range that starts
// at segment:offset, one way or the other.
void hw_copy_to_real(uint16_t segment, uint16_t offset, const void* from, uint32_t bytes);
void hw_copy_from_real(void* to, uint16_t segment, uint16_t offset, uint32_t bytes);
