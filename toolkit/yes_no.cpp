#include "yes_no.h"
