#pragma once

#include "archive/catalogue.h"
#include "context/run_context.h"
#include "export/gallery_page.h"
#include "output/picture_writer.h"

// datvista --export: every picture of the catalogue written into the output
// folder by `writer` (the PNG for editing: png_writer), named as the converter
// names its BMP with the writer's extension, unseen and without waiting for
// keys; the archive and its pictures noted in `seen` for the gallery.
outcome export_archive(run_context* ctx, const archive_catalogue& catalogue, picture_writer* writer, gallery* seen);

// The gallery of `seen` written as index.html in the output folder, whole or
// not at all.
outcome write_gallery(run_context* ctx, const gallery& seen);
