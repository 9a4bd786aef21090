#include "field_view.h"
