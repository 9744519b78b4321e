#pragma once

// Key codes as the console input gives them.
constexpr int key_escape = 27;  // [ESC]: ends the run at any pause
constexpr int key_special = 0;  // a terminal's or window's key that types no character
