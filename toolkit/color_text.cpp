#include "color_text.h"
