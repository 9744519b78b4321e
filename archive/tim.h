#pragma once
#include <cstdio>

// Reads the TIM image that starts at the stream's position and emits one
// picture per colour table. `first_index` numbers the first picture; -1 names
// a TIM of at most one table after the archive alone and numbers the pictures
// of a TIM of several tables from 0. Records that are not 4- or 8-bit TIMs with
// colour tables, or whose size is outside the frame buffer, emit nothing.
// Leaves the stream anywhere.
void read_tim_set(FILE* stream, int first_index);
