#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/dos_dir.h"
#include "put/archive_check.h"

// Which file of the picture folder is which picture's: the name the
// converter gives the picture (NAME.bmp) or NAME.png, without regard to
// letter case, as patterns and folders are matched. The folder is read once;
// what no picture takes is told.

struct picture_folder {
  std::string dir;                  // DOS form, no trailing separator ("" the root)
  std::vector<folder_entry> entries;
  std::vector<bool> taken;          // by a picture of an archive of the run
  std::unordered_map<std::string, std::vector<size_t>> by_name;  // lower-case name: entries
};

// Makes `folder` of the folder `dir`'s entries (dos_list_folder's order).
void index_folder(picture_folder& folder, std::string dir, std::vector<folder_entry> entries);

// The offer of each picture named in `pictures` ("MEMO05.bmp"): the entry
// of its name, with the others where several are there (another case, both
// .bmp and .png). Marks the entries taken.
std::vector<picture_offer> offer_pictures(picture_folder& folder, const std::vector<std::string>& pictures);

// What an archive of the run holds, for the files that name none of its
// pictures.
struct archive_names {
  std::string archive;                // its file name, as shown
  std::string prefix;                 // what its pictures' names begin with ("MEMO", "TITLE")
  std::vector<std::string> pictures;  // "MEMO05.bmp", ...
};

// The prefix of the names of an archive's pictures: its base name (as the
// path split cuts it) where its one picture takes the whole of it, else the
// first six characters.
std::string picture_prefix(const char* base_name, bool lone_picture);

// Every entry no picture took that looks like a picture file (a .bmp or
// .png name, or a picture's name with another ending); folders and hidden
// names are passed over. One whose name begins as an archive's picture
// names do is a problem, with the picture it may mean where one is near
// ("no picture of that name in MEMO.DAT (MEMO05.bmp?)"); the names of the
// others, which belong to no archive of the run, go to `foreign`.
void tell_files_not_taken(const picture_folder& folder, const std::vector<archive_names>& archives,
                          std::vector<put_problem>& problems, std::vector<std::string>& foreign);
