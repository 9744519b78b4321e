#include "context/texts.h"

const char text_banner[] = "<<< VELKARO(PS) .DAT ﾛｰﾀﾞｰ Ver.0.10 by TARVIK >>>\n";

const char text_usage[] =
    "Usage : datvista [option] filename [outdir]\n"
    "\n"
    "☆パラメータ\n"
    "\n"
    "  filename : .dat のファイル名 (wildcard 使用可)\n"
    "  outdir   : .bmp の出力先ディレクトリ名 (省略時カレント)\n"
    "  option   : -k キー入力待ちをしない\n"
    "             -b キー入力待ち時 BEEP を鳴らさない\n"
    "             -c コンバータとして動作     (※ option は複数指定不可)\n"
    "\n"
    "☆キー操作\n"
    "\n"
    "  [ESC]    : 強制終了\n"
    "  [S]      : 表示中の画像を BMP で保存   (キー入力待ち時のみ)\n";

const char text_usage_english[] =
    "\n"
    "In English:\n"
    "  filename : the name of the .dat files (wildcards allowed; quote it for the shell)\n"
    "  outdir   : the folder the .bmp files go to (the current folder when left out)\n"
    "  option   : -k do not wait for a key\n"
    "             -b no beep while waiting for a key\n"
    "             -c work as a converter     (one option at most)\n"
    "  [ESC]    : stop the run\n"
    "  [S]      : save the picture shown as BMP   (while waiting for a key)\n";

const char text_host_keys[] =
    "\n"
    "Keys at a picture (viewer mode):\n"
    "  Right, Down, Space, Enter, n, other keys   the next picture\n"
    "  Left, Up, Backspace, p                     the picture before, also across archives\n"
    "  Home or g, End or G                        the archive's first, last picture\n"
    "  a number, then g, G or Enter               that picture of the archive (from 1, as the title counts)\n"
    "  Page Down                                  the next archive's first picture\n"
    "  Page Up                                    this archive's first picture, or the previous archive's\n"
    "  S, s                                       save the picture shown as BMP, then the next picture\n"
    "  ESC, q                                     end the run\n"
    "  F11                                        full screen and back (in a window)\n"
    "  mouse wheel down, left button              the next picture (in a window)\n"
    "  mouse wheel up, right button               the picture before (in a window)\n";

// Not one of the original texts: --help points to the manual page, which
// says the rest.
const char text_help_manual[] = "The whole manual: man datvista";

const char text_outdir_not_found[] = "\n出力先ﾃﾞｨﾚｸﾄﾘ が見つかりません.";
const char text_unsupported[] = "\t未対応のフォーマットです.";
const char text_cannot_create[] = "\nﾌｧｲﾙが作れません.";
const char text_cannot_write[] = "\nﾌｧｲﾙが書けません.";
const char text_aborted[] = "\n中断します.";
const char text_cannot_open_input[] = "\n入力ﾌｧｲﾙが参照できません.";
// Not one of the original texts: the host's paths can be longer than any
// buffer a DOS program would hold, and such a path is refused, never cut.
const char text_path_too_long[] = "\nﾊﾟｽ名が長すぎます.";
// Not one of the original texts: the host's own commands, which --help names
// after the usage text.
const char text_host_commands[] =
    "\nAlso:\n"
    "  datvista --list [--json] PATTERN        list the pictures of the archives\n"
    "  datvista --export PATTERN OUTDIR        write them as PNGs for editing, and OUTDIR/index.html\n"
    "  datvista --put PATTERN PICTURES OUTDIR  put edited pictures back into copies of the archives";
