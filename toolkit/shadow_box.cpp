#include "shadow_box.h"
