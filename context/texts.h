#pragma once

// Every console text of the program, as UTF-8; the console layer writes them
// in the locale's encoding. Messages that end a run begin with a line end so
// that they stand on a line of their own after the archive's name.
extern const char text_banner[];
extern const char text_usage[];
// Not one of the original texts: the usage text's lines in English, and the
// keys the viewer takes on the host, which --help prints after the usage text.
extern const char text_usage_english[];
extern const char text_host_keys[];
extern const char text_host_commands[];  // the line --help adds after the usage text
extern const char text_help_manual[];    // the line --help ends with, pointing to the manual
extern const char text_outdir_not_found[];
extern const char text_unsupported[];
extern const char text_cannot_create[];
extern const char text_cannot_write[];
extern const char text_aborted[];
extern const char text_cannot_open_input[];
extern const char text_path_too_long[];
