#include "engine/TexasRoundsHelper.h"
