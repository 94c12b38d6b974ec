#include "engine/NiuNiuRoundsHelper.h"
