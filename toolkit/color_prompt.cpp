#include "color_prompt.h"
