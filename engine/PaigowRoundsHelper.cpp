#include "engine/PaigowRoundsHelper.h"
