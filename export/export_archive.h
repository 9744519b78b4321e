#pragma once

#include "archive/catalogue.h"
#include "context/run_context.h"
#include "export/gallery_page.h"

// datvista --export: every picture of the catalogue written into the output
// folder as a PNG for editing (output/picture_writer.h's png_writer, named as
// the converter names its BMP, ".png" for ".bmp"), unseen and without waiting
// for keys; the archive and its pictures noted in `seen` for the gallery.
outcome export_archive(run_context* ctx, const archive_catalogue& catalogue, gallery* seen);

// The gallery of `seen` written as index.html in the output folder, whole or
// not at all.
outcome write_gallery(run_context* ctx, const gallery& seen);
