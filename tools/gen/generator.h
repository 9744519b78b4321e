#pragma once

// Synthetic archives for every base name of the layout table (filled in by the
// generator's own change).
