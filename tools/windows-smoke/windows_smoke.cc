// Calls one function of each library the Windows build links statically and
// checks an answer only a working library gives; prints OK when all do.
// Opens no window and no file.
#include <SDL.h>
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The CRC-32 check value: the CRC of the nine digits.
constexpr char check_text[] = "123456789";
constexpr std::uint32_t check_crc = 0xCBF43926u;

bool zlib_works() {
  return crc32(0, reinterpret_cast<const Bytef*>(check_text), 9) == check_crc;
}

bool libdeflate_works() { return libdeflate_crc32(0, check_text, 9) == check_crc; }

// The library linked is the one whose header was compiled against.
bool libpng_works() { return png_access_version_number() == PNG_LIBPNG_VER; }

// The same version linked as compiled, with the Windows video driver in it.
bool sdl2_works() {
  SDL_version compiled;
  SDL_VERSION(&compiled);
  SDL_version linked;
  SDL_GetVersion(&linked);
  if (std::memcmp(&compiled, &linked, sizeof compiled) != 0) return false;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    if (std::strcmp(SDL_GetVideoDriver(i), "windows") == 0) return true;
  }
  return false;
}

// std::thread, from the posix thread model's winpthread, linked in.
bool threads_work() {
  int answer = 0;
  std::thread worker([&answer] { answer = 42; });
  worker.join();
  return answer == 42;
}

}  // namespace

int main() {
  const struct {
    const char* name;
    bool works;
  } checks[] = {{"zlib", zlib_works()},
                {"libdeflate", libdeflate_works()},
                {"libpng", libpng_works()},
                {"SDL2", sdl2_works()},
                {"std::thread", threads_work()}};
  bool all = true;
  for (const auto& check : checks) {
    if (!check.works) {
      std::fprintf(stderr, "windows_smoke: %s gives a wrong answer\n", check.name);
      all = false;
    }
  }
  if (!all) return 1;
  std::puts("OK");
  return 0;
}
