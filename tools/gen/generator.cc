#include "tools/gen/generator.h"
