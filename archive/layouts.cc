#include "archive/layouts.h"

// Placeholders until the layouts land.
void layout_bg(const char*) {}
void layout_hito(const char*) {}
void layout_item(const char*) {}
void layout_single_tim(const char*) {}
void layout_tim_pair(const char*) {}
void layout_memo(const char*) {}
void layout_plychg(const char*) {}
void layout_saveload(const char*) {}
void layout_slide1(const char*) {}
void layout_suiri(const char*) {}
void layout_tel(const char*) {}
