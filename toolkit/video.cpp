#include "video.h"
