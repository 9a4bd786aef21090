#include "popup.h"
