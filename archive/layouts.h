#pragma once

// The archive layouts, chosen by base name. Each opens its archive with "rb-",
// emits its pictures in their fixed order and closes it; an archive that
// cannot be opened ends the run.
void layout_bg(const char* path);
void layout_hito(const char* path);
void layout_item(const char* path);
void layout_single_tim(const char* path);
void layout_tim_pair(const char* path);
void layout_memo(const char* path);
void layout_plychg(const char* path);
void layout_saveload(const char* path);
void layout_slide1(const char* path);
void layout_suiri(const char* path);
void layout_tel(const char* path);
