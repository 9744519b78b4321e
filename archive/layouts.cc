#include "archive/layouts.h"

#include <cerrno>

#include "archive/clut.h"
#include "archive/entry_numbers.h"
#include "archive/tim.h"
#include "archive/tim_offsets.h"
#include "globals/out_name.h"
#include "platform/caption.h"
#include "globals/quit.h"
#include "globals/texts.h"
#include "output/emit.h"
#include "platform/dos_file.h"
#include "stream/cache_stream.h"

static FILE* open_archive(const char* path) {
  FILE* stream = cache_open(path, "rb-");
  if (!stream) quit_with_error(text_cannot_open_input, path, dos_error_text(errno));
  return stream;
}

// The archive the screen shows now, and how many pictures it gives.
static void name_archive(int pictures) { caption_archive(in_name, in_ext, pictures); }

// Raw records lie back to back: each read starts where the previous one ended.

// Records of a colour table and one picture in its colours: 16 colours for
// 4-bit pictures, 256 for 8-bit ones.
static void layout_picture_records(const char* path, int records, int colours, int w, int h) {
  FILE* stream = open_archive(path);
  name_archive(records);
  for (int i = 0; i < records; ++i) {
    read_clut(stream, colours);
    make_out_name(i);
    if (colours == 16) {
      emit_picture_4bpp(stream, w, h);
    } else {
      emit_picture_8bpp(stream, w, h);
    }
  }
  cache_close(stream);
}

void layout_bg(const char* path) { layout_picture_records(path, 184, 256, 640, 144); }

void layout_hito(const char* path) {
  FILE* stream = open_archive(path);
  name_archive(2 * 390);
  for (int i = 0; i < 390; ++i) {
    // Both pictures of a record share its colours.
    read_clut(stream, 256);
    make_out_name(2 * i);
    emit_picture_8bpp(stream, 320, 144);
    make_out_name(2 * i + 1);
    emit_picture_8bpp(stream, 256, 128);
  }
  cache_close(stream);
}

void layout_item(const char* path) { layout_picture_records(path, 28, 16, 112, 56); }

void layout_single_tim(const char* path) {
  FILE* stream = open_archive(path);
  tim_header tim;
  name_archive(read_tim_header(stream, &tim) ? tim_picture_count(tim) : 0);
  cache_seek(stream, 0, 0);
  read_tim_set(stream, -1);
  cache_close(stream);
}

// Entry i's first picture is number i; the numbers of the extra pictures of a
// TIM with several colour tables depend on what the later entries hold, so
// every entry's header is read first.
static void layout_tim_table(const char* path, const tim_table& table) {
  FILE* stream = open_archive(path);
  int pictures[max_tim_entries] = {};
  for (int i = 0; i < table.entries; ++i) {
    tim_header tim;
    if (cache_seek(stream, table.offsets[i], 0) == 0 && read_tim_header(stream, &tim))
      pictures[i] = tim_picture_count(tim);
  }
  entry_numbering plan;
  plan_entry_numbers(pictures, table.entries, &plan);
  int total = 0;
  for (int i = 0; i < table.entries; ++i) total += pictures[i];
  name_archive(total);
  for (int i = 0; i < table.entries; ++i) {
    cache_seek(stream, table.offsets[i], 0);
    read_tim_set_at_entry(stream, &plan, i);
  }
  cache_close(stream);
}

void layout_tim_pair(const char* path) { layout_tim_table(path, tim_pair_table); }
void layout_memo(const char* path) { layout_tim_table(path, memo_table); }
void layout_plychg(const char* path) { layout_tim_table(path, plychg_table); }
void layout_saveload(const char* path) { layout_tim_table(path, saveload_table); }
void layout_slide1(const char* path) { layout_tim_table(path, slide1_table); }
void layout_suiri(const char* path) { layout_tim_table(path, suiri_table); }
void layout_tel(const char* path) { layout_tim_table(path, tel_table); }
